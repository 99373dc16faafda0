// The cue list's keys and mouse, driven by keyboard events on the list and
// virtual time.
#include "cues/cuekeys.h"
#include "cues/engine/goengine.h"
#include "operatortest.h"
#include "platform/heldkeys.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <cstdint>
#include <memory>

using namespace zel;
using zel::test::OperatorTest;

namespace {

using CueKeysTest = OperatorTest;

// Two Space presses (each press and release) some milliseconds apart.
struct SpaceGap {
    int gapMs;
    int16_t currentAfter;  // one GO lands on cue 1, two on cue 2
};

class SpaceDebounceTest : public OperatorTest, public ::testing::WithParamInterface<SpaceGap> {};

TEST_P(SpaceDebounceTest, ASecondPressWithinTheWindowAfterAGoGoesToTheHotCues) {
    load(3);
    reg().window(WindowId::hotscene);
    press(Qt::Key_Space);
    time().advance(GetParam().gapMs);
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, GetParam().currentAfter);
    const bool handedOn = calls().contains("hotscene.HotKeyPress(32)");
    EXPECT_EQ(handedOn, GetParam().currentAfter == 1);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SpaceDebounceTest,
                         ::testing::Values(SpaceGap{50, 1}, SpaceGap{99, 1}, SpaceGap{100, 2}, SpaceGap{150, 2}));

TEST_F(CueKeysTest, TheDebounceWindowIsMeasuredOnTheClockNotOnTheTimersTick) {
    load(3);
    press(Qt::Key_Space);
    // A loaded machine: the timer's tick comes late, after 300 ms of clock.
    time().advanceLate(300);
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, 2);
    // And a tick that never came does not hold the window open either.
    list->engine().debounceTimer().setEnabled(false);
    time().advanceLate(20);
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, 2);
}

TEST_F(CueKeysTest, AHeldSpaceFiresOneGoAndItsAutoRepeatNothingElse) {
    load(3);
    reg().window(WindowId::hotscene);
    send(QEvent::KeyPress, Qt::Key_Space);
    for (int i = 0; i < 10; ++i) {  // 500 ms of auto-repeat
        time().advance(50);
        send(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, true);
        send(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true);
    }
    EXPECT_EQ(cuePositions().currentCue, 1);
    // Nor are the repeats the hot cues' presses: a button on Space fires once.
    EXPECT_EQ(calls().count("hotscene.HotKeyPress(32)"), 0);
    send(QEvent::KeyRelease, Qt::Key_Space);
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, 2);
}

// Two Space presses whose own time stamps are some ms apart, read by the
// program some ms apart (a loaded machine reads them late, or together): the
// debounce measures between the stamps.
TEST_F(CueKeysTest, TheDebounceMeasuresBetweenTheKeysTimeStampsHoweverLateTheyAreRead) {
    struct Case {
        unsigned stampGap;
        int readGap;
        int goes;
    };
    const Case cases[] = {{150, 0, 2}, {150, 20, 2}, {50, 0, 1}, {50, 300, 1}, {99, 150, 1}, {100, 0, 2}};
    load(20);
    const auto stamped = [&](QEvent::Type type, std::uint32_t at) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, 65, 0, 0);  // from the keyboard: its key code
        e.setTimestamp(at);
        QApplication::sendEvent(list->cuelistlv, &e);
    };
    std::uint32_t stamp = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stampGap << " ms apart, read " << c.readGap << " ms apart");
        time().advance(1000);
        stamp += 1000;
        const int16_t before = cuePositions().currentCue;
        stamped(QEvent::KeyPress, stamp);
        stamped(QEvent::KeyRelease, stamp + 10);
        time().advance(c.readGap);
        stamped(QEvent::KeyPress, stamp + c.stampGap);
        stamped(QEvent::KeyRelease, stamp + c.stampGap + 10);
        EXPECT_EQ(cuePositions().currentCue - before, c.goes);
        stamp += c.stampGap;
    }
}

// The X server's auto-repeat as the program reads it: after 660 ms a held
// key sends a release and a press with the same time stamp every 40 ms. On
// a loaded machine the toolkit reads the press a frame after the release and
// takes the pair for a release and a new press. The key filter knows the pair
// by its stamp and drops the press; the keys that move the selection repeat.
class HeldKeyTest : public OperatorTest {
protected:
    // One key event as the server sent it: what the filter lets through
    // reaches the list as the toolkit makes it, unmarked, with its key code
    // and stamp.
    void x(bool press, Qt::Key key, std::uint8_t code, std::uint32_t stamp) {
        if (held->xKeyEvent(press, code, stamp)) return;
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, code, 0, 0,
                    key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key)) : QString());
        e.setTimestamp(stamp);
        QApplication::sendEvent(list->cuelistlv, &e);
    }
    // The key held `ms` from the stamp `from`; each repeat's press is read a
    // frame after its release.
    void hold(Qt::Key key, std::uint8_t code, int ms) {
        stamp_ += 1000;
        time().advance(1000);
        x(true, key, code, stamp_);
        for (int at = 660; at < ms; at += 40) {
            time().advance(40);
            x(false, key, code, stamp_ + at);
            QCoreApplication::processEvents();
            time().advance(16);
            x(true, key, code, stamp_ + at);
        }
        x(false, key, code, stamp_ + ms);
        stamp_ += ms;
    }
    std::unique_ptr<HeldKeys> held = std::make_unique<HeldKeys>(*qApp);
    std::uint32_t stamp_ = 5000;
};

TEST_F(HeldKeyTest, AKeyHeldAnyTimeActsOnceThoughEachRepeatLooksLikeANewPress) {
    load(20);
    reg().window(WindowId::hotscene);
    const int holds[] = {500, 1500, 3000};
    for (int ms : holds) hold(Qt::Key_Space, 65, ms);
    EXPECT_EQ(cuePositions().currentCue, 3);
    for (int ms : holds) hold(Qt::Key_Backspace, 22, ms);
    EXPECT_EQ(cuePositions().currentCue, 0);
    calls().clear();
    for (int ms : holds) hold(Qt::Key_Escape, 9, ms);
    EXPECT_EQ(calls().count("midiout.ALLNOTESOFF"), 3);
    for (int ms : holds) hold(Qt::Key_H, 43, ms);
    EXPECT_EQ(calls().count("hotscene.HotKeyPress(72)"), 3);
    EXPECT_EQ(calls().count("hotscene.HotKeyPress(32)"), 0);
}

TEST_F(HeldKeyTest, AHeldArrowKeyStillMovesTheSelectionOnEachRepeat) {
    load(20);
    list->cuelistlv->setFocus();
    list->cuelistlv->setCurrentItem(list->row(1));
    // 1000 ms: the press and the repeats at 660 .. 980 ms, ten rows.
    hold(Qt::Key_Down, 116, 1000);
    EXPECT_EQ(list->cuelistlv->indexOfTopLevelItem(list->cuelistlv->currentItem()) + 1, 11);
    EXPECT_EQ(cuePositions().currentCue, 0);
}

// Where the held key goes decides whether it repeats.
TEST_F(HeldKeyTest, KeysThatMoveOrTypeRepeatAndAllOthersActOnce) {
    load(2);
    QLineEdit text;
    QLineEdit readOnly;
    readOnly.setReadOnly(true);
    struct Case {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool repeats;
    };
    const Case cases[] = {
        {list->cuelistlv, Qt::Key_Up, Qt::NoModifier, true},
        {list->cuelistlv, Qt::Key_Down, Qt::ControlModifier, true},
        {list->cuelistlv, Qt::Key_PageDown, Qt::NoModifier, true},
        {list->cuelistlv, Qt::Key_Space, Qt::NoModifier, false},
        {list->cuelistlv, Qt::Key_Backspace, Qt::NoModifier, false},
        {list->cuelistlv, Qt::Key_Delete, Qt::NoModifier, false},
        {list->cuelistlv, Qt::Key_H, Qt::NoModifier, false},
        {list->cuelistlv, Qt::Key_F12, Qt::NoModifier, false},
        {list->cuelistlv, Qt::Key_A, Qt::ControlModifier, false},
        {&text, Qt::Key_A, Qt::NoModifier, true},
        {&text, Qt::Key_Space, Qt::NoModifier, true},
        {&text, Qt::Key_Backspace, Qt::NoModifier, true},
        {&text, Qt::Key_F12, Qt::NoModifier, false},
        {&text, Qt::Key_Escape, Qt::NoModifier, false},
        {&text, Qt::Key_Return, Qt::NoModifier, false},
        {&text, Qt::Key_I, Qt::ControlModifier, false},
        {&readOnly, Qt::Key_A, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " to " << c.focus->metaObject()->className());
        EXPECT_EQ(HeldKeys::repeatsWhereItGoes(QKeyEvent(QEvent::KeyPress, c.key, c.mods), c.focus), c.repeats);
    }
}

// A GO that opens a box: the Space release goes to the box, yet it ends the
// press, so the next Space fires the next cue.
TEST_F(CueKeysTest, ASpaceReleaseThatABoxTookEndsThePress) {
    expectSkipped(1);
    load(3);
    fakes.fake(WindowId::WavPlayer).failOn = {"Preload"};
    QWidget box;
    prompter().whileOpen = [&](const PromptRecord&) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(&box, &release);
    };
    send(QEvent::KeyPress, Qt::Key_Space);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(cuePositions().currentCue, 1);
    fakes.fake(WindowId::WavPlayer).failOn = {};
    prompter().whileOpen = nullptr;
    time().advance(500);
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, 2);
}

// The release can also reach the window the box blocked, where Qt drops it
// unseen: once the box has closed the key counts as released, and a key
// still held repeats without firing.
TEST_F(CueKeysTest, ASpaceReleaseLostToTheBlockedWindowEndsThePressWhenTheBoxCloses) {
    expectSkipped(3);
    load(4);
    reg().window(WindowId::hotscene);
    fakes.fake(WindowId::WavPlayer).failOn = {"Preload"};
    const auto unblock = [&] {
        QEvent unblocked(QEvent::WindowUnblocked);
        QApplication::sendEvent(list->window(), &unblocked);
    };
    send(QEvent::KeyPress, Qt::Key_Space);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    unblock();
    time().advance(500);
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, 2);

    // Held through the box: its repeats fire nothing.
    time().advance(500);
    send(QEvent::KeyPress, Qt::Key_Space);
    unblock();
    fakes.fake(WindowId::WavPlayer).failOn = {};
    time().advance(500);
    send(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, true);
    send(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true);
    EXPECT_EQ(cuePositions().currentCue, 3);
    EXPECT_EQ(calls().count("hotscene.HotKeyPress(32)"), 0);
}

TEST_F(CueKeysTest, BackspaceAndEscapeActOncePerPressWithoutATimeWindow) {
    load(4);
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Space);
        time().advance(200);
    }
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(cuePositions().currentCue, 1);
    // Held: one step back only.
    send(QEvent::KeyPress, Qt::Key_Backspace);
    send(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, true);
    EXPECT_EQ(cuePositions().currentCue, 0);
    EXPECT_EQ(history(), (std::vector<int16_t>{0}));
    send(QEvent::KeyRelease, Qt::Key_Backspace);

    calls().clear();
    send(QEvent::KeyPress, Qt::Key_Escape);
    send(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, true);
    EXPECT_EQ(calls().count("midiout.ALLNOTESOFF"), 1);
}

// Other windows press GO, back and stop as the operator's keys: GO keeps the
// debounce, and a press while the operator holds the key on the list does
// nothing but end the hold.
TEST_F(CueKeysTest, PressGoBackAndStopAreTheListsKeysWithLatchAndDebounce) {
    load(5);
    list->engine().pressGo();
    list->engine().pressGo();
    EXPECT_EQ(cuePositions().currentCue, 1) << "within the debounce";
    time().advance(100);
    list->engine().pressGo();
    EXPECT_EQ(cuePositions().currentCue, 2);
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, 2) << "the key shares the debounce";
    time().advance(100);

    send(QEvent::KeyPress, Qt::Key_Space);  // held on the list
    EXPECT_EQ(cuePositions().currentCue, 3);
    time().advance(200);
    list->engine().pressGo();
    EXPECT_EQ(cuePositions().currentCue, 3);
    list->engine().pressGo();
    EXPECT_EQ(cuePositions().currentCue, 4);

    send(QEvent::KeyPress, Qt::Key_Backspace);  // held on the list
    list->engine().pressBack();
    EXPECT_EQ(cuePositions().currentCue, 3);
    list->engine().pressBack();
    EXPECT_EQ(cuePositions().currentCue, 2);

    calls().clear();
    list->engine().pressStop();
    list->engine().pressStop();
    EXPECT_EQ(calls().count("midiout.ALLNOTESOFF"), 2);
    send(QEvent::KeyPress, Qt::Key_Escape);  // held on the list
    list->engine().pressStop();
    EXPECT_EQ(calls().count("midiout.ALLNOTESOFF"), 3);
}

// With a link countdown and a fade running, each Escape does one stage;
// a network master tells its slaves on every press.
struct StopCase {
    bool smoothStop;
    const char* playersStop;
};

class StagedStopTest : public OperatorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StagedStopTest, ThreeEscapesStopTheCountdownThenTheFadesThenEverything) {
    load(3, [](int i, CueRecord& c) {
        if (i == 1) c.linkTime = 5;
    });
    settings().netmaster = true;
    settings().smoothStop = GetParam().smoothStop;
    processValues().opLogOn = true;
    press(Qt::Key_Space);
    ASSERT_TRUE(list->goEngine().countdown().running());
    fakes.of<IDSplayer>().fading[3] = true;
    time().advance(1000);

    calls().clear();
    press(Qt::Key_Escape);
    EXPECT_EQ(calls(), (QStringList{"network.stopcue", "operationsLog.opEvent(<STOP AUTOLINK>)"}));
    EXPECT_FALSE(list->goEngine().countdown().running());
    EXPECT_EQ(list->linktime->text(), "5s");
    EXPECT_TRUE(fakes.of<IDSplayer>().fading[3]);

    calls().clear();
    press(Qt::Key_Escape);
    EXPECT_EQ(calls(), (QStringList{"network.stopcue", "DSplayer.stopcurrentfade",
                                    "operationsLog.opEvent(<CANCEL FADE>)"}));
    EXPECT_FALSE(fakes.of<IDSplayer>().fading[3]);

    calls().clear();
    press(Qt::Key_Escape);
    // The wave player is asked for running fades first and finds none.
    EXPECT_EQ(calls(), (QStringList{"network.stopcue", "DSplayer.stopcurrentfade", "WavPlayer.stopwave",
                                    GetParam().playersStop,
                                    "midiSeq.stopAllSeq", "midiout.ALLNOTESOFF", "midiout.MIDISendMMC(1)",
                                    "operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)"}));

    // The stopped countdown fires nothing when its time would have run out.
    time().advance(10000);
    EXPECT_EQ(cuePositions().currentCue, 1);
}

INSTANTIATE_TEST_SUITE_P(Stops, StagedStopTest,
                         ::testing::Values(StopCase{false, "DSplayer.stopallplayers"},
                                           StopCase{true, "DSplayer.smoothStop(0.4)"}));

TEST_F(CueKeysTest, EscapeWithNothingRunningStopsEverythingAtOnce) {
    expectSkipped(1);
    load(2);
    fakes.of<IDSplayer>().fading[2] = true;  // flagged, but the player window finds no fade
    fakes.fake(WindowId::DSplayer).failOn = {"stopcurrentfade"};
    press(Qt::Key_Escape);
    EXPECT_EQ(calls(), (QStringList{"WavPlayer.stopwave", "DSplayer.stopallplayers", "midiSeq.stopAllSeq",
                                    "midiout.ALLNOTESOFF", "midiout.MIDISendMMC(1)"}));
}

// Mended: F1, F2, F7 (codes 112, 113, 118) went on as "p", "q", "v" and
// fired the hot buttons whose shortcuts are P, Q and V.
TEST_F(CueKeysTest, OtherKeysGoToTheHotCuesAsCharacterCodesWithoutTheirShiftState) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* call;  // empty: not handed on
    };
    const Case cases[] = {
        {Qt::Key_7, Qt::KeypadModifier, "hotscene.HotKeyPress(55)"},
        {Qt::Key_K, Qt::ControlModifier, "hotscene.HotKeyPress(75)"},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, "hotscene.HotKeyPress(38)"},
        {Qt::Key_F1, Qt::NoModifier, ""},
        {Qt::Key_F2, Qt::NoModifier, ""},
        {Qt::Key_F7, Qt::ShiftModifier, ""},
        {Qt::Key_F12, Qt::NoModifier, ""},
    };
    load(3);
    press(Qt::Key_K);
    EXPECT_EQ(calls(), QStringList{}) << "the hot cues window is not loaded";
    reg().window(WindowId::hotscene);
    for (const Case& c : cases) {
        calls().clear();
        press(c.key, c.mods);
        EXPECT_EQ(calls(), *c.call ? QStringList{c.call} : QStringList{}) << c.key;
    }
    EXPECT_FALSE(cuePositions().standbySet);
}

TEST_F(CueKeysTest, CtrlDownAndUpMakeTheNextAndPreviousRowTheStandbyCue) {
    load(3);
    list->cuelistlv->setCurrentItem(list->row(2));
    list->cuelistlv_ItemClick(list->row(2));
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(cuePositions().selectedCue, 2);
    EXPECT_TRUE(cuePositions().standbySet);
    EXPECT_EQ(cuePositions().standbyCue, 2);
    EXPECT_EQ(markers(), (QStringList{">", "", "!", ""}));
    EXPECT_FALSE(list->keys().standbyOnSelect);

    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(cuePositions().standbyCue, 1);
    EXPECT_EQ(markers(), (QStringList{">", "!", " ", ""}));
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().currentCue, 1);
}

TEST_F(CueKeysTest, HighlightStopsAtTheEndsOfTheRunningOrder) {
    load(2);
    list->highlightPrev(true);  // on the header
    EXPECT_EQ(cuePositions().selectedCue, 0);
    list->highlightNext(false);
    list->highlightNext(false);
    list->highlightNext(true);  // on the last cue
    EXPECT_EQ(cuePositions().selectedCue, 2);
    EXPECT_FALSE(cuePositions().standbySet);
    EXPECT_EQ(list->cuelistlv->currentItem(), list->row(3));
}

TEST_F(CueKeysTest, ShiftAllowsDraggingOnlyWhileHeldWhenTheSettingAsksForIt) {
    load(2);
    ASSERT_TRUE(settings().optionsHoldShift);
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(list->cuelistlv->dragEnabled());
    send(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_FALSE(list->cuelistlv->dragEnabled());
}

TEST_F(CueKeysTest, ARowClickSelectsTheCueAndHasEveryModuleWindowShowIt) {
    load(3, [](int i, CueRecord& c) {
        if (i == 2) c.linkTime = 2.5f, c.page = "7";
    });
    fakes.of<ISoundEngine>().available = true;
    list->cuelistlv_ItemClick(list->row(3));
    EXPECT_EQ(cuePositions().selectedCue, 2);
    EXPECT_EQ(list->SelectedCue->text(), "2.00");
    EXPECT_EQ(list->linktime->text(), "2.5s");
    EXPECT_EQ(list->statusPanels[0]->text(), "Cue: 2.00, Page: 7");
    EXPECT_EQ(calls(), (QStringList{"Comments.UpdateComments", "WavPlayer.SelWave", "MIDIControl.UpdateMIDI",
                                    "DSplayer.updatedsplayer", "MSC.updatemsc", "midiSeq.updateSeqView",
                                    "serial.updateSerial"}));

    // While GO moves the position, a click only records the cue.
    calls().clear();
    cuePositions().goBusy = true;
    list->cuelistlv_ItemClick(list->row(2));
    EXPECT_EQ(cuePositions().selectedCue, 1);
    EXPECT_EQ(list->SelectedCue->text(), "2.00");
    EXPECT_EQ(calls(), QStringList{});
}

TEST_F(CueKeysTest, AFailingModuleInARowClickIsReportedAndTheClickGoesOn) {
    expectSkipped(1);
    load(2);
    fakes.fake(WindowId::MIDIControl).failOn = {"UpdateMIDI"};
    list->cuelistlv_ItemClick(list->row(3));
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "The specified action cannot be carried out. ");
    EXPECT_EQ(prompter().boxes()[0].title, "Cuelist");
    EXPECT_EQ(list->statusPanels[0]->text(), "Cue: 2.00, Page: 0");
    EXPECT_FALSE(calls().contains("MSC.updatemsc"));
}

TEST_F(CueKeysTest, ArrowKeysMoveTheSelectionAsARowClick) {
    load(3);
    list->cuelistlv->setCurrentItem(list->row(1));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(cuePositions().selectedCue, 2);
    EXPECT_EQ(list->SelectedCue->text(), "2.00");
    // A GO moving the highlight is no click.
    press(Qt::Key_Space);
    EXPECT_EQ(cuePositions().selectedCue, 1);
}

TEST_F(CueKeysTest, DoubleClickEditsACueOrOpensTheModuleWindowOfAnEventRow) {
    fakes.use<IEdit>();
    load(1);
    list->cuelistlv->setCurrentItem(list->row(1));
    list->cuelistlv_DblClick();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "Cannot edit Default Header!");
    EXPECT_EQ(prompter().boxes()[0].title, "Edit Cue");
    list->cuelistlv->setCurrentItem(list->row(2));
    list->cuelistlv_DblClick();
    EXPECT_EQ(calls(), QStringList{"Edit.showedit"});

    struct Case {
        const char* text;
        cues::EventKind kind;
        WindowId shown;  // clist: none
    };
    using cues::EventKind;
    const Case cases[] = {{"-WAV3: boom.wav", EventKind::Wave, WindowId::DSplayer},
                          {"-MID: Note On", EventKind::Midi, WindowId::MIDIControl},
                          {"Trig: Note 60", EventKind::Trigger, WindowId::clist},
                          {"-MSC: GO", EventKind::ShowControl, WindowId::MSC},
                          {"-SYSEX: 2 bytes", EventKind::ShowControl, WindowId::MSC},
                          {"-MP: intro.mp3", EventKind::Media, WindowId::WavPlayer},
                          {"-SEQ2: song", EventKind::Sequence, WindowId::midiSeq},
                          {"-SER: lights", EventKind::Serial, WindowId::serial},
                          {"-SER Rack: {STOP}", EventKind::Wave, WindowId::DSplayer}};
    for (const Case& c : cases) {
        list->appendRow();
        const int r = list->rowCount();
        list->eventRowList().writeEventRow(r, 1, cues::EventRow{c.kind, 1, c.text, 0, {}, {}}, false);
        QTreeWidgetItem* row = list->row(r);
        list->cuelistlv->setCurrentItem(row);
        for (WindowId id : {WindowId::DSplayer, WindowId::MIDIControl, WindowId::MSC, WindowId::WavPlayer,
                            WindowId::midiSeq, WindowId::serial})
            reg().hideWindow(id);
        list->cuelistlv_DblClick();
        for (WindowId id : {WindowId::DSplayer, WindowId::MIDIControl, WindowId::MSC, WindowId::WavPlayer,
                            WindowId::midiSeq, WindowId::serial})
            EXPECT_EQ(reg().windowShown(id), id == c.shown) << c.text << " " << windowName(id).toStdString();
    }
}


}  // namespace
