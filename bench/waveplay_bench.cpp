// GO to the first sample of a cue that plays 16 streamed wave files on the
// offline backend. Each iteration is one cue pass (16 loads, each reading
// the first second of its file, and the starts) and the render of the first
// block after it; the block must already hold all sixteen players from its
// first frame, or the benchmark fails.
#include "wavebench.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace wavebench;

void BM_GoToFirstSample16Streamed(benchmark::State& state) {
    Setup s;
    if (!s.device || !s.player) {
        state.SkipWithError("no engine");
        return;
    }
    const float expected = 100.0f * (kPlayers * (kPlayers + 1) / 2) / 32768.0f;
    for (auto _ : state) {
        s.player->cuePlay(zel::cuePositions().selectedCue);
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
