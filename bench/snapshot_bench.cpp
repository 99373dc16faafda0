// RESTORE of a snapshot of sixteen streamed players taken mid-file: the
// handler (sixteen set-ups, each loading one second from the stored place,
// and the starts) and the render of the first block after it, which must
// hold all sixteen players from its first frame or the benchmark fails.
#include "audio/engine/snapshotlist.h"
#include "wavebench.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

using namespace wavebench;

void renderMs(Setup& s, int ms) {
    // The stream tick after every block keeps the files flowing.
    for (int i = 0; i < ms * 48 / zel::sound::Mixer::kBlockFrames; ++i) {
        s.device->render(zel::sound::Mixer::kBlockFrames);
        s.player->DSTick();
    }
}

void BM_Restore16StreamedMidFile(benchmark::State& state) {
    Setup s(true);
    if (!s.device || !s.player) {
        state.SkipWithError("no engine");
        return;
    }
    s.player->cuePlay(zel::cuePositions().selectedCue);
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
