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

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

using namespace zel;
using zel::test::appendCue;
using zel::test::cue;

namespace {

using ClistGoTest = zel::test::ZelTest;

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
    EXPECT_TRUE(calls().contains("MIDIControl.CueMIDI"));
    EXPECT_EQ(w->linktime->text(), "3s");
    EXPECT_EQ(w->linkprog->maximum(), 30);
    EXPECT_TRUE(w->linkUp->isEnabled() && w->linkDown->isEnabled());

    time().advance(1000);
    EXPECT_EQ(w->engine().getLinkTime(), 2000);
    EXPECT_EQ(w->linkprog->value(), 10);
    w->linkUp->click();
    EXPECT_EQ(w->engine().getLinkTime(), 3000);
    EXPECT_EQ(w->row(2)->text(cues::colTime), "4s");

    time().advance(3000);
    EXPECT_EQ(cuePositions().currentCue, c2);
    EXPECT_EQ(w->row(3)->text(cues::colMarker), ">");
    EXPECT_FALSE(w->linkUp->isEnabled());
    EXPECT_EQ(w->engine().getLinkTime(), 0);
}

}  // namespace
