/*
 * Checks the two halves of recalling a snapshot on the engine: snapshotCuePosition takes a
 * snapshot's index and moves the show to its cue, while snapshotCueData takes a cue's slot and
 * fires its modules. The fixture builds five cues with events in each module's list. The tests
 * then compare the recorded calls, in order, with the shared cue positions and the list's boxes.
 */
#include "gotest.h"

using namespace zel;
using namespace zel::test;

namespace {

class SnapshotTest : public GoTest {
protected:
    void SetUp() override {
        GoTest::SetUp();
        // Only cue 3 has a link, to cue 5 after 10 seconds, so a running count must come from it.
        buildShow(5, [](int i, CueRecord& c) {
            c.wavRow = 1, c.mediaEvent = 1, c.midiEvent = 1, c.seqRow = 1, c.mscEvent = 1, c.serialEvent = 1;
            if (i == 3) c.linkTo = 5, c.linkTime = 10;
        });
        fakes.of<ISoundEngine>().available = true;
        processValues().opLogOn = true;
        settings().netmaster = true;
    }
    // The snapshot's index.
    int16_t addSnapshot(int cue, float linkTimeMs) {
        Snapshot s;
        s.cue = static_cast<int16_t>(cue);
        // A snapshot keeps its time left in milliseconds, whereas a cue's link time is in seconds:
        // 4000 here against 10 in cue 3.
        s.linkTime = linkTimeMs;
        show().snapshots.push_back(s);
        return static_cast<int16_t>(show().snapshots.size() - 1);
    }
};

// Positioning does the bookkeeping of a GO without firing a module, clears
// every pending jump and resumes the count with the time that was left.
TEST_F(SnapshotTest, PositioningMovesTheListAndResumesTheCount) {
    const int16_t n = addSnapshot(3, 4000);
    standOn(1);
    CuePositions& p = cuePositions();
    // Each pending jump points at cue 2, so arriving at cue 3 shows that the snapshot wins over
    // all of them.
    p.standbySet = true, p.standbyCue = 2, p.gotoPending = true, p.gotoCueIndex = 2, p.triggerCue = 2;
    calls().clear();

    engine->snapshotCuePosition(n);

    EXPECT_EQ(calls(), (QStringList{"clist.updatecuestatus", "extTrig.updateTriglist", "WavPlayer.Preload",
                                    "network.advance(Q3.00)"} +
                        refreshed(true) + QStringList{"operationsLog.opEvent(<SNAPSHOT> 3.00  Cue 3)"}));
    EXPECT_EQ(p.currentCue, 3);
    // The header takes row 1, so slot 3 sits in row 4, and the marker moves there from row 2, the
    // row of cue 1.
    EXPECT_EQ(p.currentRow, 4);
    EXPECT_EQ(p.selectedCue, 3);
    EXPECT_FALSE(p.standbySet || p.gotoPending || p.triggerCue != 0);
    EXPECT_FALSE(p.goBusy);
    EXPECT_EQ(history(), (std::vector<int16_t>{0, 1}));
    EXPECT_EQ(list.markers.value(2), "");
    EXPECT_EQ(list.markers.value(4), ">");
    EXPECT_EQ(list.cueNumberBox, "3.00");

    // The count runs on the 4000 ms left, though the box first shows the cue's full 10s. After 80
    // ms it reads 3.92; 3919 ms later one millisecond remains, and the next one follows the link
    // to cue 5.
    EXPECT_EQ(engine->countdown().duration(), 4000);
    EXPECT_EQ(list.barMax, 100);
    EXPECT_EQ(list.linkTimeBox, "10s");
    time().advance(80);
    EXPECT_EQ(list.linkTimeBox, "3.92");
    time().advance(3919);
    EXPECT_EQ(p.currentCue, 3);
    time().advance(1);
    EXPECT_EQ(p.currentCue, 5);
}

TEST_F(SnapshotTest, PositioningWithoutTimeLeftStopsTheCount) {
    const int16_t n = addSnapshot(3, 0);
    engine->cueadvance();  // nothing counting yet: cue 1 has no link
    // The trigger makes the next advance go to cue 3 instead of cue 2, which starts the count that
    // positioning must then stop.
    cuePositions().triggerCue = 3;
    engine->cueadvance();  // cue 3 counts down
    ASSERT_TRUE(engine->countdown().running());
    engine->snapshotCuePosition(n);
    EXPECT_FALSE(engine->countdown().running());
    EXPECT_FALSE(list.linkButtons);
    EXPECT_EQ(list.linkTimeBox, "0");
}

TEST_F(SnapshotTest, AFailingStepShowsTheSnapshotBoxAndPositioningGoesOn) {
    expectSkipped(1);
    const int16_t n = addSnapshot(2, 0);
    // The trigger list update comes early in positioning, so the new current cue and the log
    // entry, written last, prove that the later steps still ran.
    fakes.fake(WindowId::extTrig).failOn << "updateTriglist";
    engine->snapshotCuePosition(n);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "Snapshot: Update Failed. ");
    EXPECT_EQ(prompter().boxes()[0].title, "Snapshot List");
    EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_TRUE(calls().contains("operationsLog.opEvent(<SNAPSHOT> 2.00  Cue 2)"));
}

// The data of a snapshot's cue: every module but the wave players, for that
// cue; the selected cue stays where it was, also after a failure.
TEST_F(SnapshotTest, CueDataFiresEveryModuleButTheWavePlayers) {
    expectSkipped(1);
    cuePositions().selectedCue = 4;
    calls().clear();
    engine->snapshotCueData(2);
    EXPECT_EQ(calls(), (QStringList{"WavPlayer.CueWave(2)", "MIDIControl.CueMIDI(2)", "midiSeq.cuePlay(2)",
                                    "MSC.CueMSC(2)", "serial.cueSerial(2)"}));
    EXPECT_EQ(cuePositions().selectedCue, 4);

    // Unlike positioning, firing ends at the first failure: MSC and serial are not reached, and no
    // box is shown.
    fakes.fake(WindowId::midiSeq).failOn << "cuePlay";
    calls().clear();
    engine->snapshotCueData(2);
    EXPECT_EQ(calls(), (QStringList{"WavPlayer.CueWave(2)", "MIDIControl.CueMIDI(2)"}));
    EXPECT_EQ(cuePositions().selectedCue, 4);
    EXPECT_TRUE(prompter().boxes().empty());
}

}  // namespace
