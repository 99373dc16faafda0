// Send only, send current, previous cue, standby, next act and restart on
// the real cue list window.
#include "cues/engine/goengine.h"
#include "operatortest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace zel;
using zel::test::OperatorTest;

namespace {

using NavigationTest = OperatorTest;

// A GO appends the cue it leaves to the history and a back pops the last entry to find where to
// return. Three GOs from the header give 0, 0, 1, 2 while the show stands on cue 3, so the first
// back lands on cue 2 and leaves 0, 0, 1.
TEST_F(NavigationTest, BackWalksTheHistoryToTheHeaderAndUndoesTheCueLeft) {
    load(3, [](int i, CueRecord& c) {
        if (i == 2) c.mediaEvent = 1;
    });
    fakes.of<ISoundEngine>().available = true;
    processValues().opLogOn = true;
    settings().netmaster = true;
    for (int i = 0; i < 3; ++i) list->engine().cueadvance();
    ASSERT_EQ(history(), (std::vector<int16_t>{0, 0, 1, 2}));

    calls().clear();
    list->engine().cueback();
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_EQ(cuePositions().selectedCue, 2);
    EXPECT_EQ(cuePositions().currentRow, 3);
    // Index 0 is the header's row 1, so the mark at index 2 is row 3, cue 2. The row a back leaves
    // gets a single space, while rows left by a GO hold an empty text; the comparison tells the
    // two apart.
    EXPECT_EQ(markers(), (QStringList{"", "", ">", " "}));
    EXPECT_EQ(list->cuelistlv->currentItem(), list->row(3));
    EXPECT_EQ(list->currentcue->text(), "2.00");
    EXPECT_EQ(list->SelectedCue->text(), "2.00");
    EXPECT_EQ(history(), (std::vector<int16_t>{0, 0, 1}));
    // The order matters: the events and the network message of cue 2 go out first, then the
    // players stop, then the module views refresh, and the log entry comes last. DSplayer.backcue
    // gets 3, the cue being left, not the one returned to. Cue 2 has a media event, yet no
    // WavPlayer.CueWave appears: a back preloads the wave without playing it. The MIDI and MSC
    // calls go out although the test sets no such event on the cue.
    EXPECT_EQ(calls(), (QStringList{"MIDIControl.CueMIDI(2)", "MSC.CueMSC(2)", "network.advance(Q2.00)",
                                    "DSplayer.updatedsplayer", "WavPlayer.stopwave", "WavPlayer.SelWave",
                                    "WavPlayer.Preload", "DSplayer.backcue(3)", "Comments.UpdateComments",
                                    "WavPlayer.SelWave", "MIDIControl.UpdateMIDI", "DSplayer.updatedsplayer",
                                    "MSC.updatemsc", "midiSeq.updateSeqView", "serial.updateSerial",
                                    "operationsLog.opEvent(<PREV> 2.00  Cue 2)"}));
    EXPECT_FALSE(cuePositions().goBusy);

    // From cue 2 these two pop 1 and then 0, so the history shrinks from 0, 0, 1 to the lone 0
    // that stays at the bottom. By then a back has left rows 2, 3 and 4, hence the three spaces.
    list->engine().cueback();
    list->engine().cueback();
    EXPECT_EQ(cuePositions().currentCue, 0);
    EXPECT_EQ(markers(), (QStringList{">", " ", " ", " "}));
    EXPECT_EQ(history(), (std::vector<int16_t>{0}));

    // On the header: nothing to pop, but the header's events and GO message still go out.
    calls().clear();
    list->engine().cueback();
    EXPECT_EQ(cuePositions().currentCue, 0);
    EXPECT_EQ(calls().mid(0, 3), (QStringList{"MIDIControl.CueMIDI(0)", "MSC.CueMSC(0)", "network.advance(Q0.00)"}));
    EXPECT_EQ(calls().last(), "operationsLog.opEvent(<PREV> 0.00  ...)");
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(NavigationTest, BackStopsARunningLinkCountdown) {
    load(3, [](int i, CueRecord& c) {
        // With no link target set, the count aims at the next cue, here cue 2, four seconds after
        // cue 1 fires.
        if (i == 1) c.linkTime = 4;
    });
    list->engine().cueadvance();
    ASSERT_TRUE(list->goEngine().countdown().running());
    list->engine().cueback();
    EXPECT_FALSE(list->goEngine().countdown().running());
    // Leaving by a back also resets the link controls: the buttons go dead and the box reads zero.
    // A restart differs in this, as it leaves the buttons as they were.
    EXPECT_FALSE(list->linkUp->isEnabled());
    EXPECT_EQ(list->linktime->text(), "0");
    // Five seconds is past the end of the four-second link, so a count that had survived the back
    // would have moved the show to cue 2 by now.
    time().advance(5000);
    EXPECT_EQ(cuePositions().currentCue, 0);
}

// A back that fails half-way is reported and must leave the list answering
// row clicks: the busy flag is cleared on the way out.
TEST_F(NavigationTest, AFailedBackIsReportedAndRowClicksStillRefreshTheModules) {
    expectSkipped(1);
    load(3);
    list->engine().cueadvance();
    list->engine().cueadvance();
    // CueMSC comes after the position has moved and after CueMIDI, but before the network message,
    // so the failure strikes in the middle of the back. That is why the show already stands on cue
    // 1 when the box appears.
    fakes.fake(WindowId::MSC).failOn = {"CueMSC"};
    calls().clear();
    list->engine().cueback();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, "Cue Return");
    EXPECT_EQ(prompter().boxes()[0].text,
              "An error has occurred!\r\nModule: clist cueback\r\nError: Return to Previous cue Failed");
    EXPECT_EQ(cuePositions().currentCue, 1) << "what was done before the failure stays done";
    EXPECT_FALSE(cuePositions().goBusy);

    calls().clear();
    // Row 4 is cue 3, since the header takes row 1. The click has to reach both the number box and
    // the modules.
    list->cuelistlv_ItemClick(list->row(4));
    EXPECT_EQ(list->SelectedCue->text(), "3.00");
    EXPECT_TRUE(calls().contains("Comments.UpdateComments"));
}

TEST_F(NavigationTest, SendOnlyFiresACueAndLeavesTheShowWhereItIs) {
    expectSkipped(1);  // the round whose MIDI module fails
    struct Case {
        bool dsAvailable;
        const char* failing;  // MIDIControl call that fails, or ""
        QStringList calls;
    };
    // The calls run in the order sound, MIDI, network. Without a sound engine the first drops out.
    // When MIDI fails, its call leaves no entry in the log and the network message after it is not
    // sent, so just the sound call remains; the failure is counted as skipped and opens no box.
    const Case cases[] = {
        {false, "", {"MIDIControl.CueMIDI(3)", "network.advanceDataOnly(Q3.00)"}},
        {true, "", {"DSplayer.cuePlay(3)", "MIDIControl.CueMIDI(3)", "network.advanceDataOnly(Q3.00)"}},
        {true, "CueMIDI", {"DSplayer.cuePlay(3)"}},
    };
    load(3, [](int i, CueRecord& c) {
        if (i == 3) c.midiEvent = 1, c.wavRow = 1;
    });
    settings().netmaster = true;
    list->engine().cueadvance();
    // Selects cue 1, the current cue, so that sending cue 3 would show up as a change if it moved
    // the selection, the marks or the history.
    list->cuelistlv_ItemClick(list->row(2));
    const QStringList before = markers();
    const auto historyBefore = history();
    for (const Case& c : cases) {
        fakes.of<ISoundEngine>().available = c.dsAvailable;
        fakes.fake(WindowId::MIDIControl).failOn = {c.failing};
        calls().clear();
        list->engine().sendOnly(3);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(cuePositions().selectedCue, 1);
        EXPECT_EQ(cuePositions().currentCue, 1);
        EXPECT_EQ(markers(), before);
        EXPECT_EQ(history(), historyBefore);
        EXPECT_EQ(list->SelectedCue->text(), "1.00");
    }
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(NavigationTest, SendCurrentFiresTheSelectedCueAgainAndLogsIt) {
    load(3, [](int i, CueRecord& c) {
        if (i == 2) c.mediaEvent = 1, c.mscEvent = 1;
    });
    processValues().opLogOn = true;
    settings().netmaster = true;
    list->engine().cueadvance();
    // Row 3 is cue 2 while the show stays on cue 1. With selected and current cue apart, the calls
    // below prove which of the two is sent.
    list->cuelistlv_ItemClick(list->row(3));
    calls().clear();
    list->engine().SendCurrent();
    // Just the events set on cue 2 fire, media and MSC, with no MIDI call. No network message goes
    // out even though netmaster is on, unlike a send only or a back.
    EXPECT_EQ(calls(), (QStringList{"WavPlayer.CueWave(2)", "MSC.CueMSC(2)", "Comments.UpdateComments",
                                    "WavPlayer.Preload", "operationsLog.opEvent(<SEND> 2.00  Cue 2)"}));
    EXPECT_EQ(cuePositions().currentCue, 1);
}

TEST_F(NavigationTest, StandbyTogglesMoveTheMarkAndTheNextGoFollowsIt) {
    load(4);
    list->engine().cueadvance();  // current 1, row 2
    struct Step {
        int row;  // clicked, then standby toggled
        QStringList markers;
        bool set;
    };
    // The steps build on each other, because the marks carry over. On the current cue "!" covers
    // the ">" and the second toggle brings it back. There is one standby at a time: setting it on
    // row 5 blanks row 4 with a space instead of leaving two marks.
    const Step steps[] = {
        {2, {"", "!", "", "", ""}, true},    // on the current cue
        {2, {"", ">", "", "", ""}, false},   // again: off
        {4, {"", ">", "", "!", ""}, true},   // on cue 3
        {5, {"", ">", "", " ", "!"}, true},  // moved to cue 4
    };
    for (const Step& s : steps) {
        list->cuelistlv_ItemClick(list->row(s.row));
        list->engine().Standbycue();
        EXPECT_EQ(markers(), s.markers) << "row " << s.row;
        EXPECT_EQ(cuePositions().standbySet, s.set);
    }
    EXPECT_EQ(list->statusPanels[2]->text(), "Next Cue: 4.00, Page: 0");
    // The running order alone would go from cue 1 to cue 2. The standby takes this GO to cue 4 and
    // is used up by it.
    list->engine().cueadvance();
    EXPECT_EQ(cuePositions().currentCue, 4);
    EXPECT_FALSE(cuePositions().standbySet);
}

TEST_F(NavigationTest, NextActGoesToTheFirstCueOfTheNextActJumpOverCuesIncluded) {
    // Indexed by cue number, so entry 0 stands for the header. The acts begin at cues 1, 3 and 5,
    // and cue 3 is also the jump-over cue that a plain GO would pass by.
    const char* acts[] = {"", "Act 1", "Act 1", "Act 2", "Act 2", "Act 3"};
    load(5, [&](int i, CueRecord& c) {
        c.act = acts[i];
        c.jumpOver = i == 3;
    });
    processValues().opLogOn = true;
    list->engine().cueadvance();
    list->engine().nextAct();
    EXPECT_EQ(cuePositions().currentCue, 3);
    EXPECT_EQ(history(), (std::vector<int16_t>{0, 0, 1}));
    list->engine().nextAct();
    EXPECT_EQ(cuePositions().currentCue, 5);
    calls().clear();
    // No later act exists after cue 5, so nothing happens at all: with the operations log switched
    // on, even a log entry would show in the call list.
    list->engine().nextAct();  // the last act
    EXPECT_EQ(cuePositions().currentCue, 5);
    EXPECT_EQ(calls(), QStringList{});
    EXPECT_FALSE(cuePositions().gotoPending);
}

// The module calls that fire a cue's events, in order, with the cue each fired.
QStringList firings(const QStringList& calls) {
    static const QStringList kFire{"DSplayer.cuePlay", "WavPlayer.CueWave", "MIDIControl.CueMIDI",
                                   "midiSeq.cuePlay",  "MSC.CueMSC",        "serial.cueSerial"};
    QStringList fired;
    // Compares the part before the bracket, so "MSC.CueMSC(3)" matches as "MSC.CueMSC", but keeps
    // the whole entry with its cue number. View refreshes, preloads and network messages fall out.
    for (const QString& c : calls)
        if (kFire.contains(c.section(QLatin1Char('('), 0, 0))) fired << c;
    return fired;
}

// Standing on cue 1 with a standby on cue 4, the list fires cue 3, a
// jump-over cue with MIDI and show-control events, each way.
TEST_F(NavigationTest, FireCueGoesToForcesOrSendsTheCueAndLeavesNoJumpPending) {
    struct Case {
        FireHow how;
        int16_t cue;
        int16_t current;  // current and selected cue afterwards
        bool standbyLeft;
        std::vector<int16_t> history;
        QStringList fired;
    };
    const QStringList events{"MIDIControl.CueMIDI(3)", "MSC.CueMSC(3)"};
    // A goto and a trigger both move the show to cue 3 and use up the standby on cue 4. Data only
    // fires the same events but leaves position, history and standby alone. A trigger of cue 0
    // forces nothing, so the GO follows the standby to cue 4, which has no events to fire.
    const Case cases[] = {
        {FireHow::goTo, 3, 3, false, {0, 0, 1}, events},
        {FireHow::trigger, 3, 3, false, {0, 0, 1}, events},
        {FireHow::dataOnly, 3, 1, true, {0, 0}, events},
        {FireHow::trigger, 0, 4, false, {0, 0, 1}, {}},  // no forced target: the standby's GO
    };
    load(4, [](int i, CueRecord& c) {
        if (i == 3) c.midiEvent = 1, c.mscEvent = 1, c.jumpOver = true;
    });
    showCueList();  // as restart leaves it
    QCoreApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(c.how) << " cue " << c.cue);
        // Starts each round from the header with a fresh history and no standby, so that no case
        // inherits what the one before it left.
        list->engine().RestartShow();
        list->engine().cueadvance();
        list->cuelistlv_ItemClick(list->row(5));
        list->engine().Standbycue();
        // Setting the standby moved the selection to cue 4. Going back to row 2 puts it on cue 1,
        // which the data-only case expects to find still selected afterwards.
        list->cuelistlv_ItemClick(list->row(2));
        calls().clear();

        list->engine().fireCue(c.cue, c.how);

        const CuePositions& p = cuePositions();
        EXPECT_EQ(p.currentCue, c.current);
        EXPECT_EQ(p.selectedCue, c.current);
        EXPECT_EQ(marker(cueAt(c.current).listRow), ">");
        EXPECT_EQ(list->currentcue->text(), QStringLiteral("%1.00").arg(c.current));
        EXPECT_EQ(history(), c.history);
        EXPECT_EQ(firings(calls()), c.fired);
        EXPECT_EQ(p.standbySet, c.standbyLeft);
        EXPECT_FALSE(p.gotoPending);
        EXPECT_EQ(p.triggerCue, 0);
        EXPECT_FALSE(p.goBusy);
    }
}

// A cue fired while a GO's module box is open waits for that GO to end;
// the first waiting GO takes a trigger's cue before a goto's, else the cue
// asked for last, and the next one follows the running order from there.
TEST_F(NavigationTest, CuesFiredInsideABoxWaitForTheGoAndTheForcedTargetWins) {
    struct Ask {
        FireHow how;
        int16_t cue;
    };
    struct Case {
        std::vector<Ask> asks;
        std::vector<int16_t> landed;  // the cues the GOs went to, in order
    };
    // The box belongs to the GO to cue 1, so each list starts with 1. In the first two cases the
    // trigger's cue 2 wins whichever was asked first, the goto to 4 is dropped and the second
    // waiting GO runs on to 3. In the third the later goto replaces the earlier one. In the last,
    // data only adds no GO, so a single one waits.
    const Case cases[] = {
        {{{FireHow::goTo, 4}, {FireHow::trigger, 2}}, {1, 2, 3}},
        {{{FireHow::trigger, 2}, {FireHow::goTo, 4}}, {1, 2, 3}},
        {{{FireHow::goTo, 4}, {FireHow::goTo, 2}}, {1, 2, 3}},
        {{{FireHow::dataOnly, 4}, {FireHow::goTo, 3}}, {1, 3}},
    };
    load(5);
    showCueList();  // as restart leaves it
    QCoreApplication::processEvents();
    int skips = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // A restart preloads the wave player too. With the failure still on it would open a box
        // and run the handler of the previous round, whose captured list no longer exists.
        fakes.fake(WindowId::WavPlayer).failOn = {};
        list->engine().RestartShow();
        fakes.fake(WindowId::WavPlayer).failOn = {"Preload"};  // every GO shows its module box
        std::vector<int16_t> landed;
        prompter().whileOpen = [&](const PromptRecord&) {
            landed.push_back(cuePositions().currentCue);
            // Asks from the first box alone. The waiting GOs open boxes as well, and asking again
            // from those would queue further GOs without end.
            if (landed.size() > 1) return;
            for (const Ask& a : c.asks) list->engine().fireCue(a.cue, a.how);
            // Nothing ran inside the box: the GO that shows it still stands on its cue.
            EXPECT_EQ(cuePositions().currentCue, 1);
        };
        list->engine().cueadvance();
        // Each GO fails one step, its preload, so the rounds add 3, 3, 3 and 2: eleven skips to
        // expect in all.
        skips += static_cast<int>(landed.size());
        EXPECT_EQ(landed, c.landed);
        EXPECT_FALSE(cuePositions().gotoPending);
        EXPECT_EQ(cuePositions().triggerCue, 0);
    }
    // The handler refers to variables local to the loop, so it must be gone before a later box
    // could call it.
    prompter().whileOpen = nullptr;
    expectSkipped(skips);
}

// While a show is being opened nothing fires and no jump is left for the
// new show's first GO.
TEST_F(NavigationTest, FireCueWhileAShowOpensFiresNothingAndLeavesNothingPending) {
    load(3, [](int i, CueRecord& c) {
        if (i == 2) c.midiEvent = 1;
    });
    list->engine().cueadvance();
    cuePositions().showOpening = true;
    // A copy of the whole struct, so the comparison also catches a pending goto or trigger cue
    // left behind.
    const CuePositions before = cuePositions();
    calls().clear();
    for (FireHow how : {FireHow::goTo, FireHow::trigger, FireHow::dataOnly}) list->engine().fireCue(2, how);
    EXPECT_EQ(cuePositions(), before);
    EXPECT_EQ(firings(calls()), QStringList{});
    cuePositions().showOpening = false;
    list->engine().cueadvance();
    EXPECT_EQ(cuePositions().currentCue, 2) << "the running order's own next cue";
}

TEST_F(NavigationTest, RestartPutsTheShowBackOnItsHeaderAndStopsTheCountdown) {
    load(4, [](int i, CueRecord& c) {
        if (i == 2) c.linkTime = 3;
    });
    processValues().opLogOn = true;
    fakes.of<ISoundEngine>().available = true;
    settings().netmaster = true;
    show().trigListPos = {0, 3, 2, 5, 4};
    list->engine().cueadvance();
    list->engine().cueadvance();
    list->cuelistlv_ItemClick(list->row(5));
    list->engine().Standbycue();
    ASSERT_TRUE(list->goEngine().countdown().running());
    // Hidden on purpose, so that the check below shows the restart bringing the window back.
    reg().hideWindow(WindowId::clist);

    calls().clear();
    list->engine().RestartShow();
    EXPECT_EQ(cuePositions().currentCue, 0);
    EXPECT_EQ(cuePositions().currentRow, 1);
    EXPECT_EQ(cuePositions().selectedCue, 0);
    EXPECT_FALSE(cuePositions().standbySet);
    // Read straight from the show, without the helper the other tests use, so both entries a
    // restart leaves are compared.
    EXPECT_EQ(show().cueHistory, (std::vector<int16_t>{0, 0}));
    // A restart empties the rows, the standby mark on cue 4 included, where a back would leave
    // spaces.
    EXPECT_EQ(markers(), (QStringList{">", "", "", "", ""}));
    EXPECT_EQ(show().trigListPos, (std::array<int16_t, 5>{0, 1, 1, 1, 1}));
    EXPECT_EQ(list->currentcue->text(), "0.00");
    EXPECT_EQ(list->SelectedCue->text(), "0.00");
    EXPECT_EQ(list->linktime->text(), "0");
    EXPECT_FALSE(list->goEngine().countdown().running());
    EXPECT_TRUE(list->linkUp->isEnabled()) << "the link buttons keep their state";
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    // The wave and sound players are stopped before the views refresh, and the network message and
    // the log entry follow once the show is back on its header.
    EXPECT_EQ(calls(), (QStringList{"extTrig.refreshTrigList", "WavPlayer.stopwave", "WavPlayer.MMControl(1,Close,)",
                                    "WavPlayer.MMControl(2,Close,)", "DSplayer.stopallplayers",
                                    "Comments.UpdateComments", "WavPlayer.SelWave", "MIDIControl.UpdateMIDI",
                                    "WavPlayer.Preload", "DSplayer.updatedsplayer", "MSC.updatemsc",
                                    "midiSeq.updateSeqView", "serial.updateSerial", "network.restartcue",
                                    "operationsLog.opEvent(<RESTART>)"}));
    time().advance(5000);
    EXPECT_EQ(cuePositions().currentCue, 0) << "no GO follows a stopped countdown";
}

TEST_F(NavigationTest, RestartWithHighlightSelectsTheFirstPlayableCueQuietly) {
    load(3, [](int i, CueRecord& c) { c.jumpOver = i == 1; });
    settings().showNextCue = true;
    list->engine().RestartShow();
    // Cue 1 is a jump-over cue, so the highlight falls on cue 2 in row 3. The number box still
    // reads 0.00: the selection moves without the update that a row click brings.
    EXPECT_EQ(cuePositions().selectedCue, 2);
    EXPECT_EQ(list->cuelistlv->currentItem(), list->row(3));
    EXPECT_EQ(list->SelectedCue->text(), "0.00");
    EXPECT_FALSE(cuePositions().goBusy);
}


}  // namespace
