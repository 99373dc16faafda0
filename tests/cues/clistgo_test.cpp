// GO through the cue list window itself: the engine drives the real rows,
// boxes and link controls.
#include "core/positions.h"
#include "core/settings.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuerows.h"
#include "cues/engine/goengine.h"
#include "cues/showbuilder.h"
#include "fakes/midicontrol.h"
#include "support/zeltest.h"

#include <QApplication>
#include <QTest>
#include <cmath>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

using namespace zel;
using zel::test::appendCue;
using zel::test::cue;

namespace {

using ClistGoTest = zel::test::ZelTest;

// Follows one link from GO to its automatic successor and checks at each stage that the engine,
// the rows and the link controls agree.
TEST_F(ClistGoTest, GoMovesTheMarkerFiresTheModulesAndCountsTheLink) {
    Show& s = show();
    const int16_t c1 = appendCue(s, "1.00", "House to half");
    const int16_t c2 = appendCue(s, "2.00", "Preset");
    appendCue(s, "3.00", "Blackout");
    cue(s, c1).midiEvent = 1;
    cue(s, c1).linkTo = c2;
    cue(s, c1).linkTime = 3;
    settings().colTime = 1;
    fakes.use<IMIDIControl>();
    clist* w = cueList();
    ASSERT_NE(w, nullptr);
    calls().clear();

    w->engine().cueadvance();

    EXPECT_EQ(cuePositions().currentCue, c1);
    EXPECT_EQ(w->row(1)->text(cues::colMarker), "");
    EXPECT_EQ(w->row(2)->text(cues::colMarker), ">");
    EXPECT_EQ(w->cuelistlv->currentItem(), w->row(2));
    EXPECT_EQ(w->currentcue->text(), "1.00");
    EXPECT_EQ(w->SelectedCue->text(), "1.00");
    EXPECT_TRUE(calls().contains("MIDIControl.CueMIDI(1)"));
    EXPECT_EQ(w->linktime->text(), "3s");
    // Three seconds make 30 steps of a tenth each.
    EXPECT_EQ(w->linkprog->maximum(), 30);
    EXPECT_TRUE(w->linkUp->isEnabled() && w->linkDown->isEnabled());

    // The test clock moves, not real time: 3000 - 1000 leaves 2000 ms, and the bar stands at 10 of
    // 30.
    time().advance(1000);
    EXPECT_EQ(w->engine().getLinkTime(), 2000);
    EXPECT_EQ(w->linkprog->value(), 10);
    // One click adds a second in two places: the running count goes from 2000 to 3000 ms, and the
    // cue's own link time from 3 to 4 s.
    w->linkUp->click();
    EXPECT_EQ(w->engine().getLinkTime(), 3000);
    EXPECT_EQ(w->row(2)->text(cues::colTime), "4s");

    // The remaining time runs out and the link fires 2.00. That cue has no link, so the buttons go
    // off and no time is left.
    time().advance(3000);
    EXPECT_EQ(cuePositions().currentCue, c2);
    EXPECT_EQ(w->row(3)->text(cues::colMarker), ">");
    EXPECT_FALSE(w->linkUp->isEnabled());
    EXPECT_EQ(w->engine().getLinkTime(), 0);
}

// A GO keeps the row it fired about half a window above the list's bottom
// edge: the rows the window holds at 25 twips a row per point of the list's
// font, less the boxes' 2505 twips; at the end of the list the last row.
TEST_F(ClistGoTest, GoKeepsTheCurrentRowHalfAWindowAboveTheBottom) {
    Show& s = show();
    // Index n holds the slot of cue n.00; index 0 stays unused.
    std::vector<int16_t> slot(61);
    for (int i = 1; i <= 60; ++i) slot[static_cast<std::size_t>(i)] = appendCue(s, QString::number(i) + ".00", "Cue");
    clist* w = cueList();
    ASSERT_NE(w, nullptr);
    reg().showWindow(WindowId::clist);
    QApplication::processEvents();
    QTreeWidget* lv = w->cuelistlv;
    const int points = static_cast<int>(std::nearbyint(lv->font().pointSizeF()));
    // Integer division twice: a height of 7950 twips with a 9 point font gives 5445 / 225 = 24
    // rows, and half of that is 12.
    const int half = (w->outerSizeTwips().height() - 2505) / (25 * points) / 2;
    ASSERT_GT(half, 2);
    // The last row that lies wholly inside the viewport; a row cut off at the edge does not count.
    const auto lowestShown = [&] {
        int lowest = 0;
        for (int r = 1; r <= w->rowCount(); ++r)
            if (lv->viewport()->rect().contains(lv->visualItemRect(w->row(r)))) lowest = r;
        return lowest;
    };
    const auto at = [&](int n) { return slot[static_cast<std::size_t>(n)]; };
    const auto rowOf = [&](int n) { return static_cast<int>(cue(s, at(n)).listRow); };
    // If the target row were already visible, the check after the GO would pass without any
    // scrolling.
    ASSERT_LT(lowestShown(), rowOf(30) + half);

    // Stands on 29.00 first, so that the space bar, sent to the focused list, fires 30.00.
    w->engine().fireCue(at(29), FireHow::goTo);
    lv->setFocus();
    QTest::keyClick(lv, Qt::Key_Space);
    ASSERT_EQ(cuePositions().currentCue, at(30));
    EXPECT_EQ(lowestShown(), rowOf(30) + half);

    w->engine().fireCue(at(60), FireHow::goTo);
    // No rows follow the last cue, so it ends up as the lowest row itself.
    EXPECT_EQ(lowestShown(), rowOf(60));
}

}  // namespace
