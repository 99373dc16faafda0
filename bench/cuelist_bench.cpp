// Rebuilding the cue list of a 900-cue show: the whole-list build runs after
// every structural change, so it must stay well inside a frame or two.
#include "core/positions.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "platform/platform.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Replaces the global show with cues numbered from 1, chained through prevCue and nextCue. Slot 0
// heads the chain, so with last at 0 the first cue is linked from it.
void fillShow(int cues) {
    zel::Show& s = zel::show();
    s = zel::Show{};
    int16_t last = 0;
    for (int i = 1; i <= cues; ++i) {
        const int16_t slot = zel::takeCueSlot(s);
        zel::CueRecord& c = s.cueList[static_cast<std::size_t>(slot)];
        c = zel::CueRecord{};
        c.cueNumber = QString::number(i) + QStringLiteral(".00");
        c.description = QStringLiteral("Cue description number %1").arg(i);
        c.page = QString::number(i / 4);
        // Every fifth cue gets a timed link: cue 5 has 2.5, cue 6 has 0.
        c.linkTime = (i % 5 == 0) ? 2.5f : 0.0f;
        c.prevCue = last;
        // Each cue ends the chain until the next pass overwrites this with its own slot, so the
        // last one stays the end.
        c.nextCue = zel::kEndOfChain;
        s.cueList[static_cast<std::size_t>(last)].nextCue = slot;
        last = slot;
    }
}

void BM_UpdateCuelist(benchmark::State& state) {
    fillShow(static_cast<int>(state.range(0)));
    zel::registry().setFactory(zel::WindowId::clist, [] {
        auto list = std::make_unique<zel::clist>(nullptr);
        zel::adoptCueList(list.get());
        return list;
    });
    auto* w = zel::registry().get<zel::clist>(zel::WindowId::clist);
    w->show();
    // The first showing and its paint are done here, outside the timed loop.
    QApplication::processEvents();
    for (auto _ : state) {
        w->UpdateCuelist();
        QApplication::processEvents();  // the repaint that follows the build
    }
    // One row per cue and one for the head of the chain: 900 cues give 901.
    if (w->rowCount() != state.range(0) + 1) state.SkipWithError("wrong row count");
    // Google Benchmark may call this function again for another trial, which sets its factory
    // anew.
    zel::registry().reset();
}
BENCHMARK(BM_UpdateCuelist)->Arg(900)->Unit(benchmark::kMillisecond);

}  // namespace
