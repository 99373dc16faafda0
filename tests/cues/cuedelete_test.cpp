// Deleting a cue: every table that names it, the module calls in order, and
// the references that would let a later GO reach the freed slot.
#include "core/settings.h"
#include "core/toolwindow.h"
#include "cues/engine/cuedelete.h"
#include "gotest.h"

using namespace zel;
using namespace zel::test;
using zel::cues::EventKind;

namespace {

// Calls the delete directly on the show data and compares the recorded module calls, with no cue
// list window in between.
class CueDeleteTest : public GoTest {
protected:
    void SetUp() override {
        GoTest::SetUp();
        // The hot button window is requested up front, and the calls are cleared afterwards so
        // that the request leaves no trace in the lists compared later.
        reg().window(WindowId::hotscene);
        calls().clear();
    }
    // Cues 1..4; cue 2 carries an event of every kind, a timecode trigger,
    // both MIDI triggers and an act of its own, cue 4 links to it.
    void richShow() {
        buildShow(4, [](int i, CueRecord& c) {
            c.act = QStringLiteral("Act 1");
            if (i == 4) c.linkTo = 2, c.linkTime = 5;
        });
        CueRecord& c = cue(2);
        // Each kind gets a different number, so a call such as killcue(7) shows which field it was
        // taken from.
        c.mediaEvent = 3, c.midiEvent = 4, c.wavRow = 5, c.mscEvent = 6, c.seqRow = 7, c.serialEvent = 8;
        c.trigType = 3, c.mtcHours = 1, c.mtcMins = 2, c.mtcSecs = 3, c.mtcFrames = 14;
        c.trigNote = 60, c.trigPC = 10, c.dataOnly = true, c.colour = 255, c.jumpOver = true;
        c.notes = QStringLiteral("notes"), c.page = QStringLiteral("7"), c.act = QStringLiteral("Act 2");
        // The key joins hours, minutes, seconds and frames with two digits each: 1, 2, 3 and 14
        // give "01020314".
        show().tcDict.add(QStringLiteral("01020314"), 2);
        // Both triggers share one table, indexed by the trigger value: entry 60 for the note,
        // entry 10 for the program change.
        show().midiTrigMap[60].noteCue = 2;
        show().midiTrigMap[10].pcCue = 2;
        show().actNames.add(QStringLiteral("Act 2"), QStringLiteral("Act 2"));
        // Cue 2 is in the history twice. Without it {0, 1, 0} remains, and since cue 1 then
        // becomes current, its entry goes too, leaving {0, 0}.
        show().cueHistory = {0, 2, 1, 2, 0};
        standOn(2);
        cuePositions().selectedCue = 2;
    }
    // The caller supplies the neighbours, read from the record while it still holds them; the
    // delete joins these two to close the gap.
    void deleteCue(int16_t slot) {
        const CueRecord& c = cue(slot);
        cues::deleteCueData(slot, c.prevCue, c.nextCue, &engine->countdown());
    }
};

TEST_F(CueDeleteTest, EveryTableLetsGoOfTheCueAndTheModulesFreeItsEventsInOrder) {
    richShow();
    // The count leads to the cue being deleted, so it must stop, or it would later fire whatever
    // then uses the slot.
    engine->countdown().start(2, 1, 5000, 50);
    Snapshot snap;
    snap.cue = 2, snap.linkTime = 4000;
    show().snapshots.push_back(snap);
    // A copy, because the delete overwrites the record itself.
    const CueRecord before = cue(2);

    deleteCue(2);

    EXPECT_EQ(calls(), (QStringList{"WavPlayer.Clear_click", "MIDIControl.DeleteAll", "DSplayer.killcue(5)",
                                    "MSC.DeleteAll", "midiSeq.killcue(7)", "serial.killcue(8)",
                                    "hotscene.deletecueassign(2)", "extTrig.deletecueassign(2)"}));
    // The expected record starts from the defaults. A freed slot carries 997 as its number and
    // next cue, while the trigger kind, the jump-over flag and the list row survive the delete.
    CueRecord freed;
    freed.cueNumber = "997", freed.nextCue = 997, freed.act = "0";
    freed.trigType = before.trigType, freed.jumpOver = true, freed.listRow = before.listRow;
    EXPECT_EQ(cue(2), freed);
    EXPECT_EQ(cue(1).nextCue, 3);
    EXPECT_EQ(cue(3).prevCue, 1);
    EXPECT_EQ(show().tcDict.count(), 0);
    EXPECT_EQ(show().midiTrigMap[60].noteCue, 0);
    EXPECT_EQ(show().midiTrigMap[10].pcCue, 0);
    EXPECT_FALSE(show().actNames.exists("Act 2"));
    EXPECT_EQ(cue(4).linkTo, 0);
    EXPECT_EQ(cue(4).linkTime, 0);
    // Both entries of cue 2 go; as it was current, cue 1 becomes current
    // and the newest entry is dropped.
    EXPECT_EQ(show().cueHistory, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(cuePositions().currentCue, 1);
    // The slot goes to the back of the free list, which is where the next added cue takes it from.
    EXPECT_EQ(show().freeCues.back(), 2);
    EXPECT_FALSE(engine->countdown().running());
    EXPECT_EQ(engine->countdown().linkTarget(), 0);
    // The snapshot itself stays; only its reference to the cue and the remaining link time are set
    // to zero.
    EXPECT_EQ(show().snapshots.back().cue, 0);
    EXPECT_EQ(show().snapshots.back().linkTime, 0);
    EXPECT_TRUE(prompter().boxes().empty());
    // The next added cue takes the freed slot.
    EXPECT_EQ(takeCueSlot(), 2);
}

TEST_F(CueDeleteTest, APlainCueLeavesWhatOthersHold) {
    buildShow(4, [](int i, CueRecord& c) { c.act = i == 3 ? QStringLiteral("Act 1") : QStringLiteral("Act 2"); });
    // Cue 3: the last cue of "Act 1", a timecode whose key another cue holds.
    cue(3).trigType = 3, cue(3).mtcHours = 1;
    // The key equals cue 3's timecode, but the entry belongs to slot 1. The delete must therefore
    // compare the owner and not just the key.
    show().tcDict.add(QStringLiteral("01000000"), 1);
    show().actNames.add(QStringLiteral("Act 2"), QStringLiteral("Act 2"));
    show().cueHistory = {0, 1, 2, 0};
    standOn(2);
    // A count from cue 2 to cue 4 does not involve cue 3, so it has to keep running.
    engine->countdown().start(4, 2, 5000, 50);
    cuePositions().selectedCue = 3;

    deleteCue(3);

    // Without events on the cue no event module is called, but the hot button and trigger list
    // windows are still told.
    EXPECT_EQ(calls(), (QStringList{"hotscene.deletecueassign(3)", "extTrig.deletecueassign(3)"}));
    EXPECT_EQ(cue(2).nextCue, 4);
    EXPECT_EQ(cue(4).prevCue, 2);
    EXPECT_TRUE(show().tcDict.exists("01000000"));
    // "Act 1" stays although its last cue is gone, whereas "Act 2" disappeared in the same
    // situation in the test before.
    EXPECT_TRUE(show().actNames.exists("Act 1"));
    EXPECT_TRUE(show().actNames.exists("Act 2"));
    EXPECT_EQ(show().cueHistory, (std::vector<int16_t>{0, 1, 2, 0}));
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_TRUE(engine->countdown().running());
}

// Hot buttons and trigger lists are in the show file: whatever reuses the
// slot must not be fired by them, whether or not their windows were opened.
TEST_F(CueDeleteTest, HotButtonsAndTriggerListsLetGoOfTheCueInTheShowData) {
    struct Case {
        const char* name;
        int16_t deleted, before, after;  // `after` as region ends move to it
    };
    // The last cue has no successor, so a region that ended on it moves back to cue 3, the same
    // cue its start moves to.
    const Case cases[] = {{"a middle cue", 2, 1, 3}, {"the last cue", 4, 3, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from an empty show, or the entries changed by the first would leak into
        // the second.
        show() = Show{};
        buildShow(4);
        const QString slot = QString::number(k.deleted);
        HotButton fires;
        fires.caption = "Go", fires.cue = slot, fires.shortcut = "G", fires.bold = true, fires.italic = true;
        fires.backColour = 255, fires.fontName = "Arial", fires.fontSize = 12, fires.dataOnly = true;
        show().hotButtons(1, 0) = fires;
        show().hotButtons(5, 19) = fires;
        show().hotButtons(2, 3).cue = "1";
        // This entry fires cue 1 and merely has its region on the deleted cue. It must survive
        // with both ends moved.
        const TrigListEntry other{"Other", 1, false, k.deleted, k.deleted, true, false, 0};
        show().trigList1 = {{}, {"A", k.deleted, false, 0, 0, false, false, 0},
                            {"B", k.deleted, true, 0, 0, false, false, 0}, other};
        // The value -3 names no cue slot, so the entry stays and only its region end changes.
        show().trigList3 = {{}, {"GO", -3, false, 1, k.deleted, true, true, 0}};
        // The list has four entries, 0 to 3. Removing A and B leaves two, and the position drops
        // from 4 to 2.
        show().trigListPos[1] = 4;  // past its end
        cuePositions().selectedCue = k.deleted;

        deleteCue(k.deleted);

        HotButton unassigned;
        unassigned.caption = "Unassigned", unassigned.backColour = kHotButtonColour;
        unassigned.fontName = "MS Sans Serif", unassigned.fontSize = 8, unassigned.dataOnly = true;
        EXPECT_EQ(show().hotButtons(1, 0), unassigned);
        EXPECT_EQ(show().hotButtons(5, 19), unassigned);
        EXPECT_EQ(show().hotButtons(2, 3).cue, "1");
        TrigListEntry moved = other;
        // The start moves to the cue before and the end to the cue after: deleting cue 2 turns 2
        // to 2 into 1 to 3.
        moved.regionStart = k.before, moved.regionEnd = k.after;
        EXPECT_EQ(show().trigList1, (std::vector<TrigListEntry>{{}, moved}));
        EXPECT_EQ(show().trigListPos[1], 2);  // still past the end
        EXPECT_EQ(show().trigList3[1].regionStart, 1);
        EXPECT_EQ(show().trigList3[1].regionEnd, k.after);
        EXPECT_TRUE(prompter().boxes().empty());
    }
}

TEST_F(CueDeleteTest, TheLastCueAndAnActStillUsedElsewhere) {
    buildShow(3, [](int, CueRecord& c) { c.act = QStringLiteral("Act 2"); });
    show().actNames.add(QStringLiteral("Act 2"), QStringLiteral("Act 2"));
    cuePositions().selectedCue = 3;
    deleteCue(3);
    // With its successor gone, cue 2 becomes the end of the chain. The act name stays because cues
    // 1 and 2 still use it.
    EXPECT_EQ(cue(2).nextCue, kEndOfChain);
    EXPECT_TRUE(show().actNames.exists("Act 2"));
}

TEST_F(CueDeleteTest, AFailingModuleIsReportedAndTheDeleteGoesOn) {
    expectSkipped(1);
    richShow();
    // The failure comes early in the module calls, so the later serial call and the freed slot
    // prove that the delete carries on past it.
    fakes.fake(WindowId::MIDIControl).failOn = {"DeleteAll"};
    deleteCue(2);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, "Delete Cue");
    EXPECT_TRUE(prompter().boxes()[0].text.contains("Failure in Cue delete"));
    EXPECT_TRUE(calls().contains("serial.killcue(8)"));
    EXPECT_EQ(cue(2).cueNumber, "997");
    EXPECT_EQ(show().freeCues.back(), 2);
}

TEST_F(CueDeleteTest, DeleteEventGoesToTheModuleOfTheRowsKind) {
    reg().window(WindowId::hotscene);
    struct Case {
        EventKind kind;
        int number;
        QStringList calls;
    };
    const Case cases[] = {
        {EventKind::Midi, 1, {"MIDIControl.DeleteMIDIEvent(1,3)"}},
        {EventKind::ShowControl, 2, {"MSC.DeleteMSCEvent(2,3)"}},
        {EventKind::Media, 0, {"WavPlayer.Clear_click"}},
        {EventKind::Wave, 2, {"DSplayer.dslistselect(2)", "DSplayer.Clear_click"}},
        {EventKind::Sequence, 3, {"midiSeq.cueDelete(3)"}},
        {EventKind::Serial, 2, {"serial.deleteQEvent(2,3)"}},
        {EventKind::None, 0, {}},
    };
    // The calls are cleared for each kind, so every case sees only its own. A wave event takes two
    // steps, because the clear acts on the row selected just before.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        calls().clear();
        cues::deleteEvent(3, c.kind, c.number);
        EXPECT_EQ(calls(), c.calls);
    }
    EXPECT_TRUE(prompter().boxes().empty());
    // For a trigger row the user gets a box explaining how to remove it by hand.
    cues::deleteEvent(3, EventKind::Trigger, 0);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, "Remove Trigger");
    EXPECT_EQ(prompter().boxes()[0].text, "To remove trigger, double click on cue and select 'Manual'");
}

}  // namespace
