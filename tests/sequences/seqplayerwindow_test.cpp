// The sequence players window: the looks of a row for the selected cue, and
// what the operator's choices store into the cue.
#include "api/imidiseq.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "fakes/expandedview.h"
#include "fakes/seqedit.h"
#include "sequences/library.h"
#include "sequences/midiseq.h"
#include "sequences/seqbuilder.h"
#include "sequences/seqplayerwindow.h"
#include "sequences/seqplayerwindowview.h"
#include "support/zeltest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using test::appendCue;
using test::cue;

SeqAssignment seq(int16_t k, int16_t action = kActionPlay, int16_t port = 0) {
    SeqAssignment a;
    a.sequence = k;
    a.action = action;
    a.port = port;
    return a;
}

class SeqPlayerWindowTest : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        c1 = appendCue(s, "1.00");
        c2 = appendCue(s, "12.50");
        k = test::addSequence(s, "a.zms", {{0, 0x90, 60, 100}, {32600, 0x80, 60, 0}});
        cuePositions().selectedCue = c1;
    }
    SeqPlayerPanel& panel() { return playerPanel(); }
    MidiSeqEngine& engine() { return dynamic_cast<MidiSeqEngine&>(win<ImidiSeq>()); }
    Show& s = show();
    int16_t c1 = 0, c2 = 0, k = 0;
};

PlayerRow look(RowLook l, QString name, int16_t action, bool actionOn, int16_t port, bool portOn, bool seqOn,
               QString button, bool buttonOn, QString time, TimeColour colour) {
    return {l, std::move(name), action, actionOn, port, portOn, seqOn, std::move(button), buttonOn, std::move(time),
            colour};
}

TEST_F(SeqPlayerWindowTest, EachRowTakesTheLookOfWhatTheSelectedCueAssigns) {
    assign(s, c1, 1, seq(k, kActionPlay, 1));
    assign(s, c1, 2, seq(k, kActionLoop));
    assign(s, c1, 3, seq(0, kActionStop, 1));
    panel().updateSeqView();
    EXPECT_EQ(panel().caption(), "MIDI Sequence Players - Cue 1.00");
    const PlayerRow unassigned = look(RowLook::Unassigned, "", 0, true, 0, true, true, "Edit", false, kIdleTime,
                                      TimeColour::Idle);
    // 32.6 s shows as 33 s.
    EXPECT_EQ(panel().row(1), look(RowLook::AssignedPlay, "a.zms", kActionPlay, true, 1, true, true, "Edit", true,
                                   "00:00 / 00:33", TimeColour::Assigned));
    EXPECT_EQ(panel().row(2).action, kActionLoop);
    EXPECT_EQ(panel().row(3), look(RowLook::AssignedStop, kStopName, kActionStop, true, 1, false, false, "Edit", false,
                                   kIdleTime, TimeColour::Idle));
    EXPECT_EQ(panel().row(4), unassigned);

    // Player 2 plays on while a cue without assignments is selected.
    engine().startSeqPlayer(2, cue(s, c1).seqRow);
    cuePositions().selectedCue = c2;
    panel().updateSeqView();
    EXPECT_EQ(panel().row(1), unassigned);
    EXPECT_EQ(panel().row(3), unassigned);
    const PlayerRow& playing = panel().row(2);
    EXPECT_EQ(playing.look, RowLook::Playing);
    EXPECT_EQ(playing.name, "a.zms [Loop]");
    EXPECT_EQ(playing.button, "Stop");
    EXPECT_TRUE(playing.buttonEnabled);
    EXPECT_FALSE(playing.portEnabled);
    EXPECT_FALSE(playing.actionEnabled);
    EXPECT_EQ(playing.timeColour, TimeColour::Playing);

    // "Stop" stops it; the row then shows the selected cue's assignment.
    panel().editOrStop(2);
    EXPECT_FALSE(engine().playerState(2).playing);
    EXPECT_EQ(panel().row(2), unassigned);
}

TEST_F(SeqPlayerWindowTest, TheLengthIsShownInWholeSecondsHalvesToEven) {
    const struct {
        int32_t ms;
        const char* text;
    } cases[] = {{0, "00:00 / 00:00"}, {90500, "00:00 / 01:30"}, {91500, "00:00 / 01:32"}, {3599400, "00:00 / 59:59"}};
    for (const auto& c : cases) EXPECT_EQ(assignedTimeText(c.ms), c.text) << c.ms;
}

// The action list's rules, step by step on one player, with the expanded
// view told of each row gained, changed or lost.
TEST_F(SeqPlayerWindowTest, ChoosingAnActionStoresByTheRules) {
    fakes.use<IExpandedView>();
    settings().expandedView = true;
    panel().updateSeqView();

    // Stop on a cue without a row: a row is taken, Stop with no sequence.
    panel().actionChosen(1, kActionStop);
    ASSERT_NE(cue(s, c1).seqRow, 0);
    EXPECT_EQ(s.cueSeqPlayers(1, cue(s, c1).seqRow), seq(0, kActionStop));
    EXPECT_EQ(panel().row(1).look, RowLook::AssignedStop);
    // Loop on the Stop: the Stop goes, the row is given back, the row shows Play.
    panel().actionChosen(1, kActionLoop);
    EXPECT_EQ(cue(s, c1).seqRow, 0);
    EXPECT_EQ(panel().row(1).action, kActionPlay);
    EXPECT_EQ(calls(), (QStringList{"clist.addexpanded", "clist.delexpanded"}));
    calls().clear();

    // Loop and port B on a player of a cue without a row: kept in the lists
    // until a sequence comes, which takes them.
    panel().actionChosen(2, kActionLoop);
    panel().portChosen(2, 1);
    EXPECT_EQ(cue(s, c1).seqRow, 0);
    panel().addSeqToPlyr(2, k);
    const int16_t row = cue(s, c1).seqRow;
    EXPECT_EQ(s.cueSeqPlayers(2, row), seq(k, kActionLoop, 1));
    // Port and action of an assigned player: the port is stored only with
    // the next assignment, the action at once.
    panel().portChosen(2, 0);
    panel().actionChosen(2, kActionPlay);
    EXPECT_EQ(s.cueSeqPlayers(2, row), seq(k, kActionPlay, 1));
    panel().addSeqToPlyr(2, k);
    EXPECT_EQ(s.cueSeqPlayers(2, row), seq(k, kActionPlay, 0));
    EXPECT_EQ(calls(), (QStringList{"clist.addexpanded", "clist.editexpanded"}));
    calls().clear();

    // A Stop on a player without a sequence adds an event row; stored once.
    panel().actionChosen(3, kActionStop);
    panel().setPlayerAction(3);
    EXPECT_EQ(s.cueSeqPlayers(3, row), seq(0, kActionStop));
    EXPECT_EQ(calls(), QStringList{"clist.addexpanded"});
}

TEST_F(SeqPlayerWindowTest, SeqAndEditReachTheManagerAndTheEditor) {
    fakes.use<ISeqEdit>();
    // The header cue takes no sequence.
    cuePositions().selectedCue = 0;
    panel().seqAdd(1);
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_EQ(prompter().lastBox()->text, kHeaderCueRefusal);
    EXPECT_FALSE(registry().windowShown(WindowId::seqManager));

    cuePositions().selectedCue = c2;
    panel().seqAdd(3);
    EXPECT_TRUE(registry().windowShown(WindowId::seqManager));

    // Edit opens the sequence the cue assigns; without one it asks nothing.
    panel().editOrStop(1);
    assign(s, c2, 1, seq(k));
    panel().editOrStop(1);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("SeqEdit.editMIDI(%1)").arg(k)});
}

// The window draws the rows and its lists' choices reach the rules; its
// close only hides it, so a sequence plays on.
TEST_F(SeqPlayerWindowTest, TheWindowDrawsTheRowsAndHidesOnClose) {
    assign(s, c1, 1, seq(k, kActionPlay, 1));
    registry().showWindow(WindowId::midiSeq);
    auto* w = registry().get<SeqPlayerWindow>(WindowId::midiSeq);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "MIDI Sequence Players - Cue 1.00");
    EXPECT_EQ(w->row(1).seqName->text(), "a.zms");
    EXPECT_EQ(w->row(1).seqPort->currentText(), "B");
    EXPECT_TRUE(w->row(1).seqEditBut->isEnabled());
    EXPECT_FALSE(w->row(2).seqEditBut->isEnabled());
    w->row(2).seqAction->activated(kActionStop);
    EXPECT_EQ(s.cueSeqPlayers(2, cue(s, c1).seqRow).action, kActionStop);
    EXPECT_FALSE(w->row(2).seqAdd->isEnabled());
    EXPECT_EQ(w->row(2).seqName->text(), kStopName);

    engine().startSeqPlayer(1, cue(s, c1).seqRow);
    EXPECT_EQ(w->row(1).seqEditBut->text(), "Stop");
    w->close();
    EXPECT_TRUE(registry().windowLoaded(WindowId::midiSeq));
    EXPECT_FALSE(registry().windowShown(WindowId::midiSeq));
    EXPECT_TRUE(engine().playerState(1).playing);
    engine().stopAllSeq();
}

}  // namespace
}  // namespace zel::sequences
