// GO to the first sample of a cue that plays 16 streamed wave files on the
// offline backend. Each iteration is one cue pass (16 loads, each reading
// the first second of its file, and the starts) and the render of the first
// block after it; the block must already hold all sixteen players from its
// first frame, or the benchmark fails.
#include "audio/engine/register.h"
#include "audio/engine/dsplayer.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/sound/mixer.h"
#include "platform/sound/offlinesound.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kPlayers = 16;
constexpr int kFrames = 48000 * 3;  // 3 s of 16-bit stereo at 48 kHz: streamed
constexpr int kBytesPerSecond = 48000 * 4;

void put16(QByteArray& b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray& b, int v) {
    put16(b, v & 0xffff);
    put16(b, (v >> 16) & 0xffff);
}

// Player p's file holds the constant 100 * p on both channels.
QString writeFile(const QTemporaryDir& dir, int p) {
    QByteArray b("RIFF");
    put32(b, 36 + kFrames * 4);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, 1), put16(b, 2), put32(b, 48000), put32(b, kBytesPerSecond), put16(b, 4), put16(b, 16);
    b.append("data");
    put32(b, kFrames * 4);
    for (int f = 0; f < kFrames * 2; ++f) put16(b, 100 * p);
    const QString path = dir.filePath(QStringLiteral("p%1.wav").arg(p));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(b);
    return path;
}

struct Setup {
    QTemporaryDir dir;
    zel::WaveEngine* player = nullptr;
    zel::sound::OfflineDevice* device = nullptr;

    Setup() {
        zel::registry().reset();
        zel::registerAudioEngine(zel::registry());
        zel::show() = zel::Show{};
        zel::platform().setSound(std::make_unique<zel::sound::OfflineSystem>());
        zel::ZelDSound::initDirectSound();
        device = dynamic_cast<zel::sound::OfflineDevice*>(zel::ZelDSound::state().dsDevices.at(1).get());
        player = dynamic_cast<zel::WaveEngine*>(&zel::win<zel::IDSplayer>());
        zel::CueRecord c;
        c.cueNumber = QStringLiteral("1.00");
        c.wavRow = zel::takeWavRow();
        zel::show().cueList.push_back(c);
        zel::cuePositions().selectedCue = static_cast<int16_t>(zel::show().cueList.size() - 1);
        for (int p = 1; p <= kPlayers; ++p) {
            zel::WavEvent& e = zel::show().wavEvents(p, c.wavRow);
            e.path = writeFile(dir, p);
            e.title = QStringLiteral("p%1.wav").arg(p);
        }
    }
    ~Setup() {
        player->stopallplayers();
        zel::ZelDSound::releaseSoundRoot();
        zel::registry().reset();
    }
};

void BM_GoToFirstSample16Streamed(benchmark::State& state) {
    Setup s;
    if (!s.device || !s.player) {
        state.SkipWithError("no engine");
        return;
    }
    const float expected = 100.0f * (kPlayers * (kPlayers + 1) / 2) / 32768.0f;
    for (auto _ : state) {
        s.player->cuePlay();
        const std::vector<float> block = s.device->render(zel::sound::Mixer::kBlockFrames);
        if (std::fabs(block[0] - expected) > 1e-6f || std::fabs(block[1] - expected) > 1e-6f) {
            state.SkipWithError("the first block after the GO does not hold all sixteen players");
            break;
        }
    }
    state.counters["diskReadsPerGO"] = kPlayers;
    state.counters["diskBytesPerGO"] = double(kPlayers) * kBytesPerSecond;
}
BENCHMARK(BM_GoToFirstSample16Streamed)->Unit(benchmark::kMillisecond);

// The disk part of that GO alone: sixteen loads, each reading one second.
// Between passes the device renders a block, untimed, as a running device
// does: only then does it hand back the buffers the loads released. Without
// it every load would take fresh memory from the system (page faults on the
// buffer's first fill), which no GO pays and which measured twice the GO.
void BM_GoDiskReads16Streamed(benchmark::State& state) {
    Setup s;
    const int16_t row = zel::show().cueList.back().wavRow;
    for (auto _ : state) {
        for (int16_t p = 1; p <= kPlayers; ++p) {
            int16_t buss = 1;
            zel::ZelDSound::loadWaveToBuffer(zel::show().wavEvents(p, row).path, p, buss, 0);
        }
        state.PauseTiming();
        s.device->render(zel::sound::Mixer::kBlockFrames);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPlayers * kBytesPerSecond);
}
BENCHMARK(BM_GoDiskReads16Streamed)->Unit(benchmark::kMillisecond);

}  // namespace
