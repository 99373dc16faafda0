// A GO from the cue list window to the audio side, with the real wave engine
// on the offline backend: a cue that starts sixteen streamed wave files.
// Split: cueadvance (the wave players' loads and starts, then every other
// module and the list's own bookkeeping) and the wait after it until the
// players' commands are handed to the device (the next turn of the event
// loop). Where the device takes them from there is the sound bench's split.
#include "wavebench.h"

#include "cues/clist.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

void BM_GoThroughTheListToTheDevice(benchmark::State& state) {
    wavebench::Setup s;
    if (!s.device || !s.player) {
        state.SkipWithError("no engine");
        return;
    }
    // The setup's cue is the only one in the running order.
    zel::Show& show = zel::show();
    const auto cue = static_cast<int16_t>(show.cueList.size() - 1);
    show.cueList[0].nextCue = cue;
    show.cueList[static_cast<std::size_t>(cue)].prevCue = 0;
    show.cueList[static_cast<std::size_t>(cue)].nextCue = zel::kEndOfChain;
    zel::registry().setFactory(zel::WindowId::clist, [] {
        auto list = std::make_unique<zel::clist>(nullptr);
        zel::adoptCueList(list.get());
        return list;
    });
    auto* list = zel::registry().get<zel::clist>(zel::WindowId::clist);
    list->UpdateCuelist();
    list->show();
    QApplication::processEvents();

    std::vector<double> advance, handOver;
    for (auto _ : state) {
        zel::cuePositions() = zel::CuePositions{};
        const auto t0 = Clock::now();
        list->engine().cueadvance();
        const auto t1 = Clock::now();
        QApplication::processEvents();  // the next turn of the event loop
        const auto committed = Clock::time_point(std::chrono::nanoseconds(s.device->trace().committed));
        advance.push_back(msBetween(t0, t1));
        handOver.push_back(msBetween(t1, committed));
        state.PauseTiming();
        s.player->stopallplayers();
        QApplication::processEvents();
        s.device->render(zel::sound::Mixer::kBlockFrames);
        state.ResumeTiming();
    }
    if (s.device->trace().committed == 0) state.SkipWithError("no command reached the device");
    state.counters["split1_cueadvance_ms"] = median(advance);
    state.counters["split2_to_handover_ms"] = median(handOver);
}
BENCHMARK(BM_GoThroughTheListToTheDevice)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
