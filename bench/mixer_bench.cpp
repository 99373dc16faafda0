// The live mixer's refresh with all sixteen players active, its window
// open: the UI-thread time of one updateMixer (engine and the strips'
// widgets). The wave player engine calls it on every start, stop, pause and
// resume while the mixer is shown; it must stay within 2 ms.
#include "audio/engine/waveengine.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/register.h"
#include "audio/engine/zeldsound.h"
#include "audio/mixing/dsmixerview.h"
#include "audio/mixing/mixerengine.h"
#include "audio/mixing/register.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/sound/offlinesound.h"
#include "benchprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Appends the low 16 bits of v, low byte first, as RIFF fields require. put32 calls it for the low
// half and then the high half, so 48000 (0xBB80) is written as 80 BB 00 00.
void put16(QByteArray& b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray& b, int v) {
    put16(b, v & 0xffff);
    put16(b, (v >> 16) & 0xffff);
}

// Writes one second of silent 16-bit stereo at 48 kHz. The path is good only while dir lives,
// because QTemporaryDir deletes its contents when destroyed.
QString writeFile(const QTemporaryDir& dir) {
    constexpr int kFrames = 48000;
    QByteArray b("RIFF");
    // The RIFF size leaves out its own eight leading bytes: 36 of remaining header plus 192000 of
    // samples gives 192036.
    put32(b, 36 + kFrames * 4);
    b.append("WAVEfmt ");
    put32(b, 16);
    // In order: PCM, two channels, frame rate, bytes per second, bytes per frame, bits per sample.
    // Changing one means changing those derived from it and the kFrames * 4 sizes.
    put16(b, 1), put16(b, 2), put32(b, 48000), put32(b, 48000 * 4), put16(b, 4), put16(b, 16);
    b.append("data");
    put32(b, kFrames * 4);
    b.append(QByteArray(kFrames * 4, '\0'));
    const QString path = dir.filePath(QStringLiteral("m.wav"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(b);
    return path;
}

void BM_UpdateMixer16Active(benchmark::State& state) {
    QTemporaryDir dir;
    bench::Process process([](zel::WindowRegistry& reg) {
        zel::registerAudioEngine(reg);
        zel::registerAudioMixing(reg);
    });
    zel::platform().setSound(std::make_unique<zel::sound::OfflineSystem>());
    zel::ZelDSound::initDirectSound();
    auto* player = dynamic_cast<zel::WaveEngine*>(&zel::win<zel::IDSplayer>());
    zel::CueRecord c;
    c.cueNumber = QStringLiteral("1.00");
    c.wavRow = zel::takeWavRow();
    zel::show().cueList.push_back(c);
    // The cue was just appended, so its index is the last one; cuePlay below takes this index.
    zel::cuePositions().selectedCue = static_cast<int16_t>(zel::show().cueList.size() - 1);
    const QString path = writeFile(dir);
    for (int p = 1; p <= 16; ++p) {
        zel::WavEvent& e = zel::show().wavEvents.edit(p, c.wavRow);
        e.path = path;
        e.title = QStringLiteral("m.wav");
        // Each strip gets its own values: player 1 has level 5 and pan -70, player 16 has 80 and
        // 80.
        e.level = static_cast<int16_t>(p * 5);
        e.pan = static_cast<int16_t>(p * 10 - 80);
    }
    player->cuePlay(zel::cuePositions().selectedCue);
    zel::registry().showWindow(zel::WindowId::DSMixer);
    auto& mixer = dynamic_cast<zel::MixerEngine&>(zel::win<zel::IDSMixer>());
    // Players count from 1. One left inactive would make the timed refresh something other than
    // the sixteen-player case.
    for (int p = 1; p <= 16; ++p)
        if (!zel::wavePlayers().playerActive[std::size_t(p)]) {
            state.SkipWithError("a player did not start");
            return;
        }
    bool paused = false;
    for (auto _ : state) {
        // Every strip changes: the players alternate between paused and playing.
        state.PauseTiming();
        // Set directly in the shared player state and outside the timing, so the measurement
        // covers updateMixer alone.
        paused = !paused;
        for (int p = 1; p <= 16; ++p) zel::wavePlayers().playerStatus[std::size_t(p)].paused = paused;
        state.ResumeTiming();
        mixer.updateMixer();
    }
    player->stopallplayers();
    zel::ZelDSound::releaseSoundRoot();
}
BENCHMARK(BM_UpdateMixer16Active)->Unit(benchmark::kMicrosecond);

}  // namespace
