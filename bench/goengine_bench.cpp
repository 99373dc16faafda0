// GO on a 900-cue show with every module a recording fake: the engine must
// never be the slow part of a GO. Each iteration is one whole cueadvance
// (the figure includes the bookkeeping after the last module call).
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuelistdisplay.h"
#include "cues/engine/goengine.h"
#include "fakes/all.h"
#include "platform/platform.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCues = 900;

// Cues 1..900 in running order, each with events for every module; every
// tenth has a timed link, every seventh is a jump-over cue.
void fillShow() {
    zel::Show& s = zel::show();
    s = zel::Show{};
    s.cueList.resize(kCues + 1);
    s.cueList[0].listRow = 1;
    s.cueList[0].nextCue = 1;
    for (int i = 1; i <= kCues; ++i) {
        zel::CueRecord& c = s.cueList[static_cast<std::size_t>(i)];
        c.cueNumber = QString::number(i) + QStringLiteral(".00");
        c.description = QStringLiteral("Cue description number %1").arg(i);
        c.prevCue = static_cast<int16_t>(i - 1);
        c.nextCue = i < kCues ? static_cast<int16_t>(i + 1) : zel::kEndOfChain;
        c.listRow = static_cast<int16_t>(i + 1);
        c.wavRow = c.mediaEvent = c.midiEvent = c.seqRow = c.mscEvent = c.serialEvent = 1;
        c.linkTime = i % 10 == 0 ? 2.5f : 0.0f;
        c.jumpOver = i % 7 == 0;
    }
    zel::processValues().opLogOn = true;
    zel::settings().netmaster = true;
    zel::settings().showNextCue = true;
    zel::settings().cancelAuto = true;
}

// Back to the top once the show has run through; the call records are dropped.
void rewindIfAtEnd(zel::test::Fakes& fakes) {
    zel::CuePositions& p = zel::cuePositions();
    if (zel::show().cueList[static_cast<std::size_t>(p.currentCue)].nextCue != zel::kEndOfChain) return;
    p = zel::CuePositions{};
    zel::resetCueHistory();
    fakes.calls().clear();
}

// A list that draws nothing: the engine and the fakes alone.
class NoList : public zel::WindowlessDisplay {
public:
    int rowCount() const override { return kCues + 1; }
};

void BM_CueadvanceEngine(benchmark::State& state) {
    fillShow();
    zel::test::Fakes fakes;
    zel::test::useModuleFakes(fakes);
    fakes.of<zel::ISoundEngine>().available = true;
    NoList list;
    zel::GoEngine engine(list);
    for (auto _ : state) {
        rewindIfAtEnd(fakes);
        engine.cueadvance();
    }
    if (fakes.calls().isEmpty()) state.SkipWithError("no module was called");
    zel::registry().reset();
}
BENCHMARK(BM_CueadvanceEngine)->Unit(benchmark::kMicrosecond);

// The same GO through the cue list window with its 901 rows shown.
void BM_CueadvanceClist(benchmark::State& state) {
    fillShow();
    zel::test::Fakes fakes;
    zel::test::useModuleFakes(fakes);
    fakes.of<zel::ISoundEngine>().available = true;
    zel::registry().setFactory(zel::WindowId::clist, [] {
        auto list = std::make_unique<zel::clist>(nullptr);
        zel::adoptCueList(list.get());
        return list;
    });
    auto* w = zel::registry().get<zel::clist>(zel::WindowId::clist);
    w->show();
    QApplication::processEvents();
    for (auto _ : state) {
        rewindIfAtEnd(fakes);
        w->engine().cueadvance();
    }
    if (w->rowCount() != kCues + 1) state.SkipWithError("wrong row count");
    if (fakes.calls().isEmpty()) state.SkipWithError("no module was called");
    zel::registry().reset();
}
BENCHMARK(BM_CueadvanceClist)->Unit(benchmark::kMicrosecond);

}  // namespace
