// A GO from the cue list window to the audio side, with the real wave engine
// on the offline backend: a cue that starts sixteen streamed wave files.
// Every other module is a quiet stand-in. Split: from the GO to the players'
// commands handed to the device (the wave players' loads and starts; the
// pass hands them over as it ends), and the rest of the GO after that (every
// other module and the list's own bookkeeping). Where the device takes them
// from there is the sound bench's split.
// The same GO from its key: a Space press delivered to the focused list of
// the active window as the window system's key reaches it (its shortcut
// override first, then the press through the application's filters and the
// list's key handling), released after. Its split adds the way from the
// press to the GO engine (split0); set against the direct GO, the rest of
// the difference is what the key's way costs after the GO has started.
//
// Both cases run with the memory setting the program makes at its start
// (keepFreedMemory): the players' loads take fresh buffers at every GO, and
// without it the case that ran second took about 720 page faults per GO
// (the freed buffers of the first handed back to the kernel), 12-15 ms
// before the hand-over instead of 0.8. page_faults_per_go shows that none is
// left in the figures.
#include "benchstats.h"
#include "wavebench.h"

#include "cues/cuelistwindow.h"
#include "cues/engine/goengine.h"
#include "platform/platform.h"
#include "platform/realtime.h"
#include "platform/virtualtime.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = bench::Clock;
using bench::median;
using bench::msBetween;

// The page faults this thread has taken so far: new memory from the kernel.
long pageFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

// When the latest GO reached the engine.
Clock::time_point goArrived;

// Each GO through the shown list, timed from `fire` on: before and after the
// hand-over to the device.
template <class Fire, class After>
void goRoute(benchmark::State& state, Fire fire, After after) {
    // The program keeps the memory it frees (main() does this first): the
    // players' loads take fresh buffers at every GO. The sanitizers'
    // allocator (the test suite's short run) takes no such setting:
    // kept_freed_memory says which it was.
    const bool kept = zel::keepFreedMemory();
    state.counters["kept_freed_memory"] = kept ? 1 : 0;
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
    // As the operator has it: the window active, the list with the focus.
    list->show();
    QApplication::setActiveWindow(list);
    list->cuelistlv->setFocus();
    QApplication::processEvents();
    zel::GoEngine::onGoArrived = [] { goArrived = Clock::now(); };
    struct Unhook {
        ~Unhook() { zel::GoEngine::onGoArrived = nullptr; }
    } unhook;

    std::vector<double> toEngine, toHandOver, rest, faults;
    bool handedInside = true;
    for (auto _ : state) {
        zel::cuePositions() = zel::CuePositions{};
        const std::int64_t before = s.device->trace().committed;
        goArrived = {};
        const long faultsBefore = pageFaults();
        const auto t0 = Clock::now();
        fire(*list);
        const auto t1 = Clock::now();
        faults.push_back(double(pageFaults() - faultsBefore));
        const std::int64_t at = s.device->trace().committed;
        // steady_clock is the monotonic clock the trace reads.
        const auto committed = Clock::time_point(std::chrono::nanoseconds(at));
        if (at == before || committed < t0 || committed > t1 || goArrived < t0 || goArrived > committed)
            handedInside = false;
        toEngine.push_back(msBetween(t0, goArrived));
        toHandOver.push_back(msBetween(t0, committed));
        rest.push_back(msBetween(committed, t1));
        state.PauseTiming();
        after(*list);
        s.player->stopallplayers();
        QApplication::processEvents();
        s.device->render(zel::sound::Mixer::kBlockFrames);
        state.ResumeTiming();
    }
    if (!handedInside)
        state.SkipWithError("a GO did not reach the engine and hand its commands to the device before it returned");
    state.counters["split0_to_engine_go_ms"] = median(toEngine);
    state.counters["split1_to_handover_ms"] = median(toHandOver);
    state.counters["split2_rest_of_go_ms"] = median(rest);
    state.counters["page_faults_per_go"] = median(faults);
}

void BM_GoThroughTheListToTheDevice(benchmark::State& state) {
    goRoute(state, [](zel::clist& list) { list.engine().cueadvance(); }, [](zel::clist&) {});
}
BENCHMARK(BM_GoThroughTheListToTheDevice)->Unit(benchmark::kMillisecond)->Iterations(bench::rounds(100));

void BM_GoKeyThroughTheListToTheDevice(benchmark::State& state) {
    goRoute(
        state, [](zel::clist& list) { QTest::keyPress(list.cuelistlv, Qt::Key_Space); },
        [](zel::clist& list) {
            QTest::keyRelease(list.cuelistlv, Qt::Key_Space);
            // The list refuses a GO key within 100 ms of the last one (on
            // the benchmarks' virtual clock).
            dynamic_cast<zel::VirtualTime&>(zel::platform().timers()).advance(110);
        });
}
BENCHMARK(BM_GoKeyThroughTheListToTheDevice)->Unit(benchmark::kMillisecond)->Iterations(bench::rounds(100));

}  // namespace
