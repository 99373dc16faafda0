// A GO from the cue list window to the audio side, with the real wave engine
// on the offline backend: a cue that starts sixteen streamed wave files.
// Every other module is a quiet stand-in. Split: from the GO to the players'
// commands handed to the device (the wave players' loads and starts; the
// pass hands them over as it ends), and the rest of the GO after that (every
// other module and the list's own bookkeeping). Where the device takes them
// from there is the sound bench's split.
#include "wavebench.h"

#include "cues/cuelistwindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
    wavebench::Setup s(false, [](zel::WindowRegistry& reg) {
        reg.setFactory(zel::WindowId::clist, [] {
            auto list = std::make_unique<zel::clist>(nullptr);
            zel::adoptCueList(list.get());
            return list;
        });
    });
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
    auto* list = zel::registry().get<zel::clist>(zel::WindowId::clist);
    list->UpdateCuelist();
    list->show();
    QApplication::processEvents();

    std::vector<double> toHandOver, rest;
    bool handedInside = true;
    for (auto _ : state) {
        zel::cuePositions() = zel::CuePositions{};
        const std::int64_t before = s.device->trace().committed;
        const auto t0 = Clock::now();
        list->engine().cueadvance();
        const auto t1 = Clock::now();
        const std::int64_t at = s.device->trace().committed;
        // steady_clock is the monotonic clock the trace reads.
        const auto committed = Clock::time_point(std::chrono::nanoseconds(at));
        if (at == before || committed < t0 || committed > t1) handedInside = false;
        toHandOver.push_back(msBetween(t0, committed));
        rest.push_back(msBetween(committed, t1));
        state.PauseTiming();
        s.player->stopallplayers();
        QApplication::processEvents();
        s.device->render(zel::sound::Mixer::kBlockFrames);
        state.ResumeTiming();
    }
    if (!handedInside) state.SkipWithError("a GO did not hand its commands to the device before it returned");
    state.counters["split1_to_handover_ms"] = median(toHandOver);
    state.counters["split2_rest_of_go_ms"] = median(rest);
}
BENCHMARK(BM_GoThroughTheListToTheDevice)->Unit(benchmark::kMillisecond)->Iterations(bench::rounds(100));

}  // namespace
