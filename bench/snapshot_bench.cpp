// RESTORE of a snapshot of sixteen streamed players taken mid-file: the
// handler (sixteen set-ups, each loading one second from the stored place,
// and the starts) and the render of the first block after it, which must
// hold all sixteen players from its first frame or the benchmark fails.
#include "audio/engine/register.h"
#include "audio/engine/dsplayer.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/snapshotlist.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/sound/mixer.h"
#include "platform/sound/offlinesound.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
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
        zel::cuePositions().currentCue = zel::cuePositions().selectedCue;
        for (int p = 1; p <= kPlayers; ++p) {
            zel::WavEvent& e = zel::show().wavEvents(p, c.wavRow);
            e.path = writeFile(dir, p);
            e.title = QStringLiteral("p%1.wav").arg(p);
            e.multiSync = p % 2 == 0;
        }
    }
    ~Setup() {
        player->stopallplayers();
        zel::ZelDSound::releaseSoundRoot();
        zel::registry().reset();
    }
};

void renderMs(Setup& s, int ms) {
    for (int i = 0; i < ms * 48 / zel::sound::Mixer::kBlockFrames; ++i) s.device->render(zel::sound::Mixer::kBlockFrames);
}

void BM_Restore16StreamedMidFile(benchmark::State& state) {
    Setup s;
    if (!s.device || !s.player) {
        state.SkipWithError("no engine");
        return;
    }
    s.player->cuePlay();
    renderMs(s, 1200);
    zel::show().snapshots.assign(1, zel::Snapshot{});
    s.player->fillSnapshot(0);
    const int16_t n = zel::snapshots::storeSnapshot();
    const float expected = 100.0f * (kPlayers * (kPlayers + 1) / 2) / 32768.0f;
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.player->stopallplayers();
        s.device->render(zel::sound::Mixer::kBlockFrames);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        zel::snapshots::restoreSnapshot(n, {false, false, false});
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        const std::vector<float> block = s.device->render(zel::sound::Mixer::kBlockFrames);
        if (std::fabs(block[0] - expected) > 1e-6f || std::fabs(block[1] - expected) > 1e-6f) {
            state.SkipWithError("the first block after RESTORE does not hold all sixteen players");
            break;
        }
    }
    state.counters["worstHandlerMs"] = worstMs;
}
BENCHMARK(BM_Restore16StreamedMidFile)->Unit(benchmark::kMillisecond);

}  // namespace
