// The expanded cue list of a 900-cue show with events in every module: the
// full build after every structural change, an edit hook on one cue (an
// editor's Apply) and a walk hook from the first cue (a row gained and lost,
// rewriting every row below).
#include "api/iexpandedview.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuelistengine.h"
#include "cues/expanded/eventbuilder.h"
#include "cues/expanded/register.h"
#include "benchprocess.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace zel;

constexpr int kRowsPerCue = 18;  // the cue row and its 17 event rows

// The process as the expanded list starts in it.
void registerList(WindowRegistry& reg) {
    // The engine with the window as its view, as the program registers them.
    reg.setComponent(WindowId::clist, [] { return std::make_shared<CueListEngine>(); });
    reg.setFactory(WindowId::clist, [] {
        auto list = std::make_unique<clist>(dynamic_cast<CueListEngine*>(registry().component(WindowId::clist)));
        adoptCueList(list.get());
        return list;
    });
    registerExpandedView(reg);
}

// Per cue: trigger, media, 4 wave, 4 MIDI, 3 show-control, 2 sequence, 2 serial rows.
std::vector<int16_t> fillShow(int cues) {
    Show& s = show();
    s = Show{};
    std::vector<int16_t> cueSlots;
    int16_t last = 0;
    for (int i = 1; i <= cues; ++i) {
        const int16_t c = takeCueSlot(s);
        CueRecord& r = s.cueList[static_cast<std::size_t>(c)];
        r = CueRecord{};
        r.cueNumber = QString::number(i) + QStringLiteral(".00");
        r.description = QStringLiteral("Cue description number %1").arg(i);
        r.prevCue = last;
        r.nextCue = kEndOfChain;
        s.cueList[static_cast<std::size_t>(last)].nextCue = c;
        last = c;
        cueSlots.push_back(c);
        test::cue(s, c).trigType = 1;
        test::cue(s, c).mediaEvent = takeMediaEventSlot(s);
        s.mediaEvents[static_cast<std::size_t>(test::cue(s, c).mediaEvent)].title = QStringLiteral("film.mp4");
        for (int p = 1; p <= 4; ++p) test::wave(s, c, p).title = QStringLiteral("track%1.wav").arg(p);
        for (int m = 0; m < 4; ++m) test::midi(s, c, QStringLiteral("Note On"), 60 + m);
        test::msc(s, c, 0, 1, 1).qNumber = QString::number(i);
        test::msc(s, c, 1, 1, 1);
        test::msc(s, c, 2, 0, 0).message = QStringLiteral("ab");
        test::cue(s, c).seqRow = takeSeqRow(s);
        s.cueSeqPlayers(1, test::cue(s, c).seqRow).action = 1;
        s.cueSeqPlayers(2, test::cue(s, c).seqRow).action = 1;
        test::serialEvent(s, c, 0);
        test::serialEvent(s, c, 1);
    }
    return cueSlots;
}

// The list of the show fillShow made, expanded and shown.
clist* shownList() {
    settings().expandedView = true;
    auto* w = registry().get<clist>(WindowId::clist);
    w->show();
    QApplication::processEvents();
    return w;
}

void BM_ExpandedBuild(benchmark::State& state) {
    bench::Process process(registerList);
    const int cues = static_cast<int>(state.range(0));
    fillShow(cues);
    clist* w = shownList();
    for (auto _ : state) {
        w->UpdateCuelist();
        QApplication::processEvents();  // the repaint that follows the build
    }
    if (w->rowCount() != cues * kRowsPerCue + 1) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_ExpandedBuild)->Arg(900)->Unit(benchmark::kMillisecond);

void BM_ExpandedEditHook(benchmark::State& state) {
    bench::Process process(registerList);
    const std::vector<int16_t> cueSlots = fillShow(static_cast<int>(state.range(0)));
    clist* w = shownList();
    const int16_t middle = cueSlots[cueSlots.size() / 2];
    for (auto _ : state) win<IExpandedView>().editSpecifiedCue(middle);
    QApplication::processEvents();
    if (w->rowCount() != static_cast<int>(cueSlots.size()) * kRowsPerCue + 1) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_ExpandedEditHook)->Arg(900)->Unit(benchmark::kMicrosecond);

// One iteration: a serial event added to the first cue and removed again.
void BM_ExpandedWalkHooksFromFirstCue(benchmark::State& state) {
    bench::Process process(registerList);
    const std::vector<int16_t> cueSlots = fillShow(static_cast<int>(state.range(0)));
    clist* w = shownList();
    const int16_t first = cueSlots.front();
    cuePositions().selectedCue = first;
    SerialEventGroup& g = show().serialEvents[static_cast<std::size_t>(test::cue(show(), first).serialEvent)];
    for (auto _ : state) {
        g.data.push_back(QStringLiteral("x"));
        g.port.push_back(0);
        win<IExpandedView>().addexpanded();
        g.data.pop_back();
        g.port.pop_back();
        win<IExpandedView>().delexpanded();
    }
    QApplication::processEvents();
    if (w->rowCount() != static_cast<int>(cueSlots.size()) * kRowsPerCue + 1) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_ExpandedWalkHooksFromFirstCue)->Arg(900)->Unit(benchmark::kMillisecond);

}  // namespace
