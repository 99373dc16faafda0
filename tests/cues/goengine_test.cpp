#include "gotest.h"

using namespace zel;
using namespace zel::test;

namespace {

using GoEngineTest = GoTest;

// Every module and bookkeeping call of a GO, in order, with each condition
// switched on and off.
TEST_F(GoEngineTest, FiresTheModulesInTheirFixedOrderThenDoesTheBookkeeping) {
    struct Case {
        const char* name;
        std::function<void(CueRecord&)> events;
        std::function<void()> flags;
        QStringList expected;
    };
    auto all = [](CueRecord& c) {
        c.wavRow = 1, c.mediaEvent = 1, c.midiEvent = 1, c.seqRow = 1, c.mscEvent = 1, c.serialEvent = 1;
    };
    const auto tail = [](bool sound) {
        return QStringList{"clist.updatecuestatus", "extTrig.updateTriglist", "WavPlayer.Preload"} + refreshed(sound);
    };
    const std::vector<Case> cases{
        {"every kind of event, every option on", all,
         [this] {
             fakes.of<ISoundEngine>().available = true, processValues().opLogOn = true;
             settings().netmaster = true, settings().cancelAuto = true;
         },
         QStringList{"DSplayer.killauto", "DSplayer.cuePlay(1)", "WavPlayer.CueWave(1)", "MIDIControl.CueMIDI(1)",
                     "midiSeq.cuePlay(1)", "MSC.CueMSC(1)", "serial.cueSerial(1)", "clist.updatecuestatus",
                     "extTrig.updateTriglist", "WavPlayer.Preload", "network.advance(Q1.00)"} +
             refreshed(true) + QStringList{"operationsLog.opEvent(<GO> 1.00  Cue 1)"}},
        {"no sound device: no wave players", all, [] {},
         QStringList{"WavPlayer.CueWave(1)", "MIDIControl.CueMIDI(1)", "midiSeq.cuePlay(1)", "MSC.CueMSC(1)", "serial.cueSerial(1)"} +
             tail(false)},
        {"only the kinds the cue carries", [](CueRecord& c) { c.midiEvent = 3, c.serialEvent = 2; },
         [this] { fakes.of<ISoundEngine>().available = true; },
         QStringList{"MIDIControl.CueMIDI(1)", "serial.cueSerial(1)"} + tail(true)},
        {"no events", [](CueRecord&) {}, [this] { fakes.of<ISoundEngine>().available = true; }, tail(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buildShow(3, [&](int i, CueRecord& r) {
            if (i == 1) c.events(r);
        });
        c.flags();
        engine->cueadvance();
        EXPECT_EQ(calls(), c.expected);
        const CuePositions& p = cuePositions();
        EXPECT_EQ(p.currentCue, 1);
        EXPECT_EQ(p.currentRow, 2);
        EXPECT_EQ(p.selectedCue, 1);
        EXPECT_FALSE(p.goBusy);
        EXPECT_EQ(history(), (std::vector<int16_t>{0, 0}));
        EXPECT_EQ(list.markers.value(1), "");
        EXPECT_EQ(list.markers.value(2), ">");
        EXPECT_EQ(list.selectedRow, 2);
        EXPECT_EQ(list.cueNumberBox, "1.00");
        EXPECT_TRUE(list.redraw);
        EXPECT_EQ(list.linkTimeBox, "0");
    }
}

// A failing module shows the box and every later step still runs; each
// failing step shows its own box.
TEST_F(GoEngineTest, AFailingModuleShowsTheBoxAndTheRestStillFire) {
    expectSkipped(2);
    buildShow(2, [](int, CueRecord& c) { c.mediaEvent = 1, c.midiEvent = 1, c.mscEvent = 1, c.serialEvent = 1; });
    processValues().opLogOn = true;
    fakes.fake(WindowId::MIDIControl).failOn << "CueMIDI";
    fakes.fake(WindowId::extTrig).failOn << "updateTriglist";
    prompter().whileOpen = [&](const PromptRecord& r) { calls() << "box: " + r.text; };
    calls().clear();

    engine->cueadvance();

    EXPECT_EQ(calls(),
              (QStringList{"WavPlayer.CueWave(1)", "box: Send Next Cue: Module Failed. ", "MSC.CueMSC(1)", "serial.cueSerial(1)",
                           "clist.updatecuestatus", "box: Send Next Cue: Module Failed. ", "WavPlayer.Preload"} +
               refreshed(false) + QStringList{"operationsLog.opEvent(<GO> 1.00  Cue 1)"}));
    ASSERT_EQ(prompter().boxes().size(), 2u);
    EXPECT_EQ(prompter().boxes()[0].title, "Cuelist");
    EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(prompter().boxes()[0].buttons, MsgButtons::OK);
    EXPECT_EQ(cuePositions().currentCue, 1);
    EXPECT_FALSE(cuePositions().goBusy);
}

// A show opened (or created, or closed) while a module's box is open ends
// the GO there: the later modules, the cue's link and the bookkeeping would
// otherwise fire and book the new show's cues from the old show's choice.
TEST_F(GoEngineTest, AShowReplacedInsideAModulesBoxEndsTheGoThere) {
    expectSkipped(1);
    buildShow(3, [](int i, CueRecord& c) {
        c.midiEvent = 1, c.mscEvent = 1, c.serialEvent = 1;
        if (i == 1) c.linkTime = 2;
    });
    fakes.fake(WindowId::MIDIControl).failOn << "CueMIDI";
    prompter().whileOpen = [&](const PromptRecord& r) {
        calls() << "box: " + r.text;
        engine->abandonShow();
    };
    calls().clear();

    engine->cueadvance();

    EXPECT_EQ(calls(), (QStringList{"box: Send Next Cue: Module Failed. "}));
    EXPECT_EQ(engine->countdown().linkTarget(), 0);
    EXPECT_FALSE(cuePositions().goBusy);

    // The next GO runs whole again.
    prompter().whileOpen = nullptr;
    fakes.fake(WindowId::MIDIControl).failOn.clear();
    calls().clear();
    engine->cueadvance();
    EXPECT_TRUE(calls().contains("MSC.CueMSC(2)"));
    EXPECT_TRUE(calls().contains("clist.updatecuestatus"));
}

// The natural choice: link target or next cue, jump-over cues skipped.
TEST_F(GoEngineTest, ChoosesTheLinkTargetOrTheNextCueSkippingJumpOverCues) {
    struct Case {
        const char* name;
        int from;
        std::function<void(int, CueRecord&)> edit;
        bool fireNext;
        int fired;
    };
    const std::vector<Case> cases{
        {"next cue", 1, {}, false, 2},
        {"untimed link goes to its target", 1, [](int i, CueRecord& c) { if (i == 1) c.linkTo = 4; }, false, 4},
        {"timed link without target: next cue", 1, [](int i, CueRecord& c) { if (i == 1) c.linkTime = 3; }, false, 2},
        {"timed link, fireNext off: target", 1,
         [](int i, CueRecord& c) { if (i == 1) c.linkTo = 4, c.linkTime = 3; }, false, 4},
        {"timed link, fireNext on: next cue", 1,
         [](int i, CueRecord& c) { if (i == 1) c.linkTo = 4, c.linkTime = 3; }, true, 2},
        {"from the header, first cue a jump-over cue", 0, [](int i, CueRecord& c) { c.jumpOver = i == 1; }, false, 2},
        {"two jump-over cues skipped", 1, [](int i, CueRecord& c) { c.jumpOver = i == 2 || i == 3; }, false, 4},
        {"a jump-over link target is skipped too", 1,
         [](int i, CueRecord& c) { if (i == 1) c.linkTo = 3; c.jumpOver = i == 3; }, false, 4},
        {"last cue reached by skipping fires", 3, [](int i, CueRecord& c) { c.jumpOver = i == 4; }, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buildShow(5, c.edit);
        settings().fireNext = c.fireNext;
        standOn(c.from);
        engine->cueadvance();
        EXPECT_EQ(cuePositions().currentCue, c.fired);
        EXPECT_EQ(cuePositions().currentRow, c.fired + 1);
        EXPECT_EQ(history(), (std::vector<int16_t>{0, static_cast<int16_t>(c.from)}));
        EXPECT_EQ(list.markers.value(c.from + 1), "");
        EXPECT_EQ(list.markers.value(c.fired + 1), ">");
    }
}

// Standby, goto and trigger cue override the natural choice in that order,
// the last one winning; the target fires as it is, even a jump-over cue.
// Every GO clears all three and adds exactly one history entry.
TEST_F(GoEngineTest, PendingJumpsOverrideTheChoiceTheLastOneWinning) {
    struct Case {
        const char* name;
        int standby, gotoCue, trigger;  // 0 = not pending
        int fired;
    };
    const std::vector<Case> cases{
        {"standby", 5, 0, 0, 5},
        {"goto beats standby", 5, 3, 0, 3},
        {"trigger beats both", 5, 3, 4, 4},
        {"goto to a jump-over cue", 0, 2, 0, 2},
        {"standby on the current cue fires it again", 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buildShow(5, [](int i, CueRecord& r) { r.jumpOver = i == 2; });
        standOn(1);
        CuePositions& p = cuePositions();
        p.standbySet = c.standby != 0, p.standbyCue = static_cast<int16_t>(c.standby);
        p.gotoPending = c.gotoCue != 0, p.gotoCueIndex = static_cast<int16_t>(c.gotoCue);
        p.triggerCue = static_cast<int16_t>(c.trigger);
        engine->cueadvance();
        EXPECT_EQ(p.currentCue, c.fired);
        EXPECT_EQ(p.selectedCue, c.fired);
        EXPECT_FALSE(p.standbySet);
        EXPECT_FALSE(p.gotoPending);
        EXPECT_EQ(p.triggerCue, 0);
        EXPECT_EQ(history(), (std::vector<int16_t>{0, 1}));
    }
}

// At the end of the show GO moves nothing and fires nothing but still logs
// the current cue; with only jump-over cues left it does nothing at all. A
// pending jump still fires from there.
TEST_F(GoEngineTest, AtTheEndOfTheShowGoOnlyLogs) {
    struct Case {
        const char* name;
        int from;
        std::function<void(int, CueRecord&)> edit;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"last cue", 5, {}, {"operationsLog.opEvent(<GO> 5.00  Cue 5)"}},
        // Its natural choice is "no cue" (999): the end of the show, never a
        // marker on a row that does not exist.
        {"last cue with a timed link target and fireNext on", 5,
         [](int i, CueRecord& c) { if (i == 5) c.linkTo = 2, c.linkTime = 4; }, {"operationsLog.opEvent(<GO> 5.00  Cue 5)"}},
        {"only jump-over cues left", 3, [](int i, CueRecord& c) { c.jumpOver = i >= 4; }, {}},
        {"the last cue is a jump-over cue", 4, [](int i, CueRecord& c) { c.jumpOver = i == 5; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buildShow(5, c.edit);
        settings().fireNext = true;
        processValues().opLogOn = true;
        settings().netmaster = true;
        standOn(c.from);
        const FakeCueList before = list;
        calls().clear();
        engine->cueadvance();
        EXPECT_EQ(calls(), c.expected);
        EXPECT_EQ(cuePositions().currentCue, c.from);
        EXPECT_EQ(cuePositions().currentRow, c.from + 1);
        EXPECT_FALSE(cuePositions().goBusy);
        EXPECT_EQ(history(), (std::vector<int16_t>{0}));
        EXPECT_EQ(list.markers, before.markers);
        EXPECT_EQ(list.selectedRow, before.selectedRow);

        // A goto pending there still fires.
        cuePositions().gotoPending = true, cuePositions().gotoCueIndex = 2;
        engine->cueadvance();
        EXPECT_EQ(cuePositions().currentCue, 2);
        EXPECT_EQ(history(), (std::vector<int16_t>{0, static_cast<int16_t>(c.from)}));
    }
}

// With "Highlight Next Cue" the row of the next playable cue is highlighted
// and it becomes the selected cue: the list shows it, then the module
// windows, then the status; at the end the current row.
TEST_F(GoEngineTest, HighlightsTheNextPlayableCue) {
    struct Case {
        const char* name;
        int from;
        std::function<void(int, CueRecord&)> edit;
        int fired, highlighted;
    };
    const std::vector<Case> cases{
        {"next cue", 0, {}, 1, 2},
        {"jump-over cue skipped", 0, [](int i, CueRecord& c) { c.jumpOver = i == 2; }, 1, 3},
        {"link target, even when timed", 0, [](int i, CueRecord& c) { if (i == 1) c.linkTo = 4, c.linkTime = 9; }, 1, 4},
        {"last cue fired: itself", 3, {}, 4, 4},
        {"only jump-over cues after it: itself", 2, [](int i, CueRecord& c) { c.jumpOver = i == 4; }, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buildShow(4, c.edit);
        settings().showNextCue = true;
        standOn(c.from);
        calls().clear();
        engine->cueadvance();
        EXPECT_EQ(cuePositions().currentCue, c.fired);
        EXPECT_EQ(list.selectedRow, c.highlighted + 1);
        EXPECT_EQ(cuePositions().selectedCue, c.highlighted);
        const QStringList& log = calls();
        const qsizetype at = log.indexOf(QStringLiteral("clist.showSelected(%1)").arg(c.highlighted));
        ASSERT_GE(at, 0);
        EXPECT_EQ(log.mid(at + 1), refreshed(false) + QStringList{"clist.updatecuestatus"});
        EXPECT_EQ(log.count("Comments.UpdateComments"), 1);
    }
}

// Each GO asks the list to keep the row of the cue it fired in sight (how
// far below it the list scrolls is the window's own; see the window's GO).
TEST_F(GoEngineTest, KeepsTheCurrentRowInSight) {
    buildShow(30);
    standOn(9);
    engine->cueadvance();
    EXPECT_EQ(list.sightRows, (QList<int>{11}));
}

// A GO arriving while one runs (here from inside the failure box) waits for
// the running GO to end, which fires all its modules for its own cue.
TEST_F(GoEngineTest, AGoArrivingDuringAGoRunsRightAfterIt) {
    expectSkipped(1);
    buildShow(3, [](int, CueRecord& c) { c.midiEvent = 1, c.mscEvent = 1; });
    processValues().opLogOn = true;
    RecordingFake& midi = fakes.fake(WindowId::MIDIControl);
    midi.failOn << "CueMIDI";
    prompter().whileOpen = [&](const PromptRecord&) {
        midi.failOn.clear();
        calls() << "box";
        engine->cueadvance();
        calls() << "box closed";
    };
    calls().clear();

    engine->cueadvance();

    EXPECT_EQ(calls(), (QStringList{"box", "box closed", "MSC.CueMSC(1)", "clist.updatecuestatus",
                                    "extTrig.updateTriglist", "WavPlayer.Preload"} +
                        refreshed(false) +
                        QStringList{"operationsLog.opEvent(<GO> 1.00  Cue 1)", "MIDIControl.CueMIDI(2)", "MSC.CueMSC(2)",
                                    "clist.updatecuestatus", "extTrig.updateTriglist", "WavPlayer.Preload"} +
                        refreshed(false) + QStringList{"operationsLog.opEvent(<GO> 2.00  Cue 2)"}));
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_EQ(history(), (std::vector<int16_t>{0, 0, 1}));
    EXPECT_FALSE(engine->goRunning());
}

// A manual GO onto the cue the countdown would fire ends the count, whatever
// cancelGo says; a GO elsewhere ends it only with cancelGo on.
TEST_F(GoEngineTest, AGoCancelsTheCountWhenItLandsOnItsTargetOrWithCancelGo) {
    struct Case {
        const char* name;
        bool cancelGo;
        int gotoCue;  // 0: the natural choice (cue 2, the target)
        bool running;
    };
    const std::vector<Case> cases{
        {"onto the target, cancelGo off", false, 0, false},
        {"elsewhere, cancelGo off: runs on", false, 4, true},
        {"elsewhere, cancelGo on", true, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buildShow(5, [](int i, CueRecord& r) { if (i == 1) r.linkTime = 10; });
        settings().cancelGo = c.cancelGo;
        engine->cueadvance();  // cue 1 counts down to cue 2
        ASSERT_TRUE(engine->countdown().running());
        time().advance(1000);
        cuePositions().gotoPending = c.gotoCue != 0, cuePositions().gotoCueIndex = static_cast<int16_t>(c.gotoCue);
        engine->cueadvance();
        EXPECT_EQ(engine->countdown().running(), c.running);
        EXPECT_EQ(list.linkButtons, c.running);
        EXPECT_EQ(engine->countdown().linkTarget(), c.running ? 2 : 0);
        // A count left running keeps the box; its target fires at zero.
        if (c.running) {
            EXPECT_NE(list.linkTimeBox, "0");
            time().advance(9000);
            EXPECT_EQ(cuePositions().currentCue, 2);
        }
    }
}

}  // namespace
