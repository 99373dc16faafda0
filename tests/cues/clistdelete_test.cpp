// The cue list window's delete and drag commands on the real rows.
#include "core/positions.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuemove.h"
#include "cues/engine/cuerows.h"
#include "cues/showbuilder.h"
#include "fakes/all.h"
#include "support/zeltest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace zel;
using zel::test::appendCue;
using zel::test::cue;

namespace {

// Slots are handed out from 1 in the order of appending, so literal slots in the tests match the
// position in load()'s list. The row is one higher because of the header: slot 2 is on row 3.
class ClistEditTest : public zel::test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        useModuleFakes(fakes);
    }
    // The cues go in before the window is opened, so its first build lists them. Clearing the
    // calls last leaves only what the tested command causes.
    clist* load(std::initializer_list<const char*> numbers) {
        for (const char* n : numbers) appendCue(show(), n, QStringLiteral("Cue ") + n);
        clist* w = cueListWindow();
        calls().clear();
        return w;
    }
    // Reads one column from top to bottom, header row included, so a comparison checks the order
    // and the number of rows together.
    QStringList column(clist* w, int col) {
        QStringList out;
        for (int r = 1; r <= w->rowCount(); ++r) out << w->row(r)->text(col);
        return out;
    }
};

TEST_F(ClistEditTest, DeleteAsksThenRebuildsAndSelectsTheCueBefore) {
    clist* w = load({"1.00", "2.00", "3.00"});
    // With a MIDI event on the cue, the delete has to call the MIDI module. The other event fields
    // stay unset, so no other module is asked to free an event.
    cue(show(), 2).midiEvent = 4;
    w->cuelistlv->setCurrentItem(w->row(3));

    // A No must leave both the rows and the modules untouched.
    prompter().msgAnswers = {MsgAnswer::No};
    w->DeleteCue_Click();
    EXPECT_EQ(prompter().lastBox()->text, "Are you sure you want to delete cue 2.00?");
    EXPECT_EQ(prompter().lastBox()->buttons, MsgButtons::YesNo);
    EXPECT_EQ(w->rowCount(), 4);
    EXPECT_TRUE(calls().isEmpty());

    prompter().msgAnswers = {MsgAnswer::Yes};
    w->DeleteCue_Click();
    EXPECT_EQ(column(w, cues::colCueNo), (QStringList{"0.00", "1.00", "3.00"}));
    // The selection falls back to the cue before the deleted one: slot 1, shown on row 2.
    EXPECT_EQ(cuePositions().selectedCue, 1);
    EXPECT_EQ(w->cuelistlv->currentItem(), w->row(2));
    EXPECT_EQ(w->SelectedCue->text(), "1.00");
    // The whole list is compared, so the order counts: first the cue's event is freed, then its
    // assignments are dropped, and the module views are refreshed last.
    EXPECT_EQ(calls(),
              (QStringList{"MIDIControl.DeleteAll", "hotscene.deletecueassign(2)", "extTrig.deletecueassign(2)",
                           "MIDIControl.UpdateMIDI", "WavPlayer.SelWave", "Comments.UpdateComments", "MSC.updatemsc",
                           "DSplayer.updatedsplayer", "midiSeq.updateSeqView", "serial.updateSerial"}));
}

TEST_F(ClistEditTest, TheDeleteButtonAsksAboutTheSelectedCue) {
    clist* w = load({"1.00", "2.00"});
    w->cuelistlv->setCurrentItem(w->row(2));
    prompter().msgAnswers = {MsgAnswer::No};
    // Goes through the real button, which proves that the click is connected to the delete. Row 2
    // is cue 1.00.
    QTest::mouseClick(w->DeleteCue, Qt::LeftButton);
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_EQ(prompter().lastBox()->text, "Are you sure you want to delete cue 1.00?");
    EXPECT_EQ(w->rowCount(), 3);
}

TEST_F(ClistEditTest, DeletingTheCurrentCueMovesTheMarkerToTheCueBefore) {
    clist* w = load({"1.00", "2.00", "3.00"});
    // Two GOs lead from the header to 1.00 and on to 2.00, so the cue deleted next is the one
    // standing on stage.
    w->engine().cueadvance();
    w->engine().cueadvance();
    ASSERT_EQ(cuePositions().currentCue, 2);
    w->cuelistlv->setCurrentItem(w->row(3));
    prompter().msgAnswers = {MsgAnswer::Yes};
    w->DeleteCue_Click();
    EXPECT_EQ(cuePositions().currentCue, 1);
    // The row has to move together with the cue, from 3 to 2, or the marker would end up beside
    // 3.00.
    EXPECT_EQ(cuePositions().currentRow, 2);
    EXPECT_EQ(column(w, cues::colMarker), (QStringList{"", ">", ""}));
    EXPECT_EQ(w->currentcue->text(), "1.00");
}

TEST_F(ClistEditTest, TheHeaderAndEventRowsAreNotDeleted) {
    clist* w = load({"1.00"});
    w->cuelistlv->setCurrentItem(w->row(1));
    w->DeleteCue_Click();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Cannot delete Default Header Cue!");
    EXPECT_EQ(prompter().lastBox()->title, "Delete Cue");
    // A bare appended row belongs to no cue and so stands in for an event row. The box count stays
    // at 1, which means no question and no refusal for it.
    QTreeWidgetItem* event = w->appendRow();
    w->cuelistlv->setCurrentItem(event);
    w->DeleteCue_Click();
    EXPECT_EQ(prompter().boxes().size(), 1u);
}

TEST_F(ClistEditTest, ADragSwapsRowsAndTheDropNumbersTheCue) {
    clist* w = load({"1.00", "2.00", "3.00", "6.00"});
    w->cuelistlv->setCurrentItem(w->row(3));  // 2.00
    // A drag runs in a fixed order: start on the selected row, select the row under the pointer,
    // swap with instantmove, then complete.
    ASSERT_TRUE(w->OLEStartDrag());
    w->cuelistlv->setCurrentItem(w->row(4));  // over 3.00
    w->instantmove();
    EXPECT_EQ(column(w, cues::colCueNo), (QStringList{"0.00", "1.00", "3.00", "2.00", "6.00"}));
    w->OLECompleteDrag();
    // Dropped between 3.00 and 6.00, the cue becomes 4.00. The swap before it changed only the
    // order, not the number.
    EXPECT_EQ(column(w, cues::colCueNo), (QStringList{"0.00", "1.00", "3.00", "4.00", "6.00"}));
    // The key follows the new number, while the row of 3.00 keeps its own key.
    EXPECT_EQ(w->rowByKey("Q4.00"), w->row(4));
    EXPECT_EQ(w->rowByKey("Q3.00"), w->row(3));
    EXPECT_FALSE(cues::dragState().dragActive);
    EXPECT_TRUE(calls().contains("extTrig.refreshTrigList"));
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(ClistEditTest, ADropWithoutRoomRevertsWithItsBox) {
    // Cue numbers have two decimals, so nothing fits between 3.00 and 3.01. Dragging 9.00 up one
    // row asks for exactly that place.
    clist* w = load({"3.00", "3.01", "9.00"});
    w->cuelistlv->setCurrentItem(w->row(4));
    ASSERT_TRUE(w->OLEStartDrag());
    w->cuelistlv->setCurrentItem(w->row(3));
    w->instantmove();
    w->OLECompleteDrag();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Cannot Insert Cue at this point!");
    EXPECT_EQ(prompter().lastBox()->title, "Move Cue");
    // The failed drop undoes the swap as well, so the order from before the drag is back.
    EXPECT_EQ(column(w, cues::colCueNo), (QStringList{"0.00", "3.00", "3.01", "9.00"}));
}

TEST_F(ClistEditTest, HeaderAndEventRowsStartNoDrag) {
    clist* w = load({"1.00"});
    w->cuelistlv->setCurrentItem(w->row(1));
    EXPECT_FALSE(w->OLEStartDrag());
    EXPECT_FALSE(cues::dragState().dragActive);
    // With no drag active, a pointer over the list is turned down.
    EXPECT_FALSE(w->OLEDragOver(QPoint(5, 5)));
}

}  // namespace
