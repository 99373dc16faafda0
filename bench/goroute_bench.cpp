// A GO from the cue list window to the audio side, with the real wave engine
// on the offline backend: a cue that starts sixteen streamed wave files.
// Every other module is a quiet stand-in. Split: from the GO to the players'
// commands handed to the device (the wave players' loads and starts; the
// pass hands them over as it ends), and the rest of the GO after that (every
// other module and the list's own bookkeeping). Where the device takes them
// from there is the sound bench's split.
// The same GO from its key: a Space press handed to the list as the window
// system's key event reaches it (through the application's filters and the
// list's key handling) and released after; from the press to the hand-over,
// and the rest. Set against the GO's own split, the difference is what the
// key's way costs before the GO starts.
#include "wavebench.h"

#include "cues/cuelistwindow.h"
#include "platform/platform.h"
#include "platform/virtualtime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>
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

// Each GO through the shown list, timed from `fire` on: before and after the
// hand-over to the device.
template <class Fire, class After>
void goRoute(benchmark::State& state, Fire fire, After after) {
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
        fire(*list);
        const auto t1 = Clock::now();
        const std::int64_t at = s.device->trace().committed;
        // steady_clock is the monotonic clock the trace reads.
        const auto committed = Clock::time_point(std::chrono::nanoseconds(at));
        if (at == before || committed < t0 || committed > t1) handedInside = false;
        toHandOver.push_back(msBetween(t0, committed));
        rest.push_back(msBetween(committed, t1));
        state.PauseTiming();
        after(*list);
        s.player->stopallplayers();
        QApplication::processEvents();
        s.device->render(zel::sound::Mixer::kBlockFrames);
        state.ResumeTiming();
    }
    if (!handedInside) state.SkipWithError("a GO did not hand its commands to the device before it returned");
    state.counters["split1_to_handover_ms"] = median(toHandOver);
    state.counters["split2_rest_of_go_ms"] = median(rest);
}

void BM_GoThroughTheListToTheDevice(benchmark::State& state) {
    goRoute(state, [](zel::clist& list) { list.engine().cueadvance(); }, [](zel::clist&) {});
}
BENCHMARK(BM_GoThroughTheListToTheDevice)->Unit(benchmark::kMillisecond)->Iterations(bench::rounds(100));

void BM_GoKeyThroughTheListToTheDevice(benchmark::State& state) {
    const auto key = [](zel::clist& list, QEvent::Type type) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(list.cuelistlv, &e);
    };
    goRoute(
        state, [&](zel::clist& list) { key(list, QEvent::KeyPress); },
        [&](zel::clist& list) {
            key(list, QEvent::KeyRelease);
            // The list refuses a GO key within 100 ms of the last one (on
            // the benchmarks' virtual clock).
            dynamic_cast<zel::VirtualTime&>(zel::platform().timers()).advance(110);
        });
}
BENCHMARK(BM_GoKeyThroughTheListToTheDevice)->Unit(benchmark::kMillisecond)->Iterations(bench::rounds(100));

}  // namespace
