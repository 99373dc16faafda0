// The event dialog over a real editor: its boxes' corrections and key
// filter, the hand-over on OK or Enter, the test send and a key from the
// keyzone explorer.
#include "core/win.h"
#include "fakes/midiout.h"
#include "fakes/zoneexplorer.h"
#include "sequences/seqedit.h"
#include "sequences/seqeventdialog.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture in which the event dialog is already open in insert mode over an empty recording. OK and
// Cancel close it, so a test that goes on after either must call insertEvent() again before it
// uses dlg().
class SeqDialog : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Imidiout>();
        // The editor has to be open before insertEvent() can put the dialog over it. The calls
        // made on the way are cleared, so a test sees only its own.
        ed().recMIDI();
        ed().insertEvent();
        calls().clear();
    }
    SeqEdit& ed() { return dynamic_cast<SeqEdit&>(win<ISeqEdit>()); }
    SeqEventDialog& dlg() { return *reg().get<SeqEventDialog>(WindowId::seqDiag); }
    // Sends the focus-out event straight to the box. The correction then runs at once, without an
    // active window and without the focus really moving.
    static void leave(QWidget* box) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    // The event is set first because changing it refits Val 1 to the new range; the values set
    // afterwards are then judged by the right event.
    void choose(int type, const char* channel, const char* val1, const char* val2) {
        dlg().eventCombo->setCurrentIndex(type);
        dlg().chnCombo->setEditText(QString::fromLatin1(channel));
        dlg().val1Combo->setEditText(QString::fromLatin1(val1));
        dlg().val2Combo->setEditText(QString::fromLatin1(val2));
    }
};

TEST_F(SeqDialog, TimeAndChannelBoxesAreCorrectedWhenLeft) {
    struct Case {
        // A pointer to member lets one table name different boxes; it is applied to the dialog
        // that is open when the case runs.
        QLineEdit* SeqEventDialog::*box;
        const char* typed;
        const char* shown;
    };
    // Out of range goes to the nearer end, text that is no number to zero, and short input is
    // padded to the box's width: two digits, or three for milliseconds.
    const Case cases[] = {
        {&SeqEventDialog::timeHr, "75", "23"},  {&SeqEventDialog::timeHr, "-4", "00"},
        {&SeqEventDialog::timeHr, "ab", "00"},  {&SeqEventDialog::timeHr, "7", "07"},
        {&SeqEventDialog::timeMin, "75", "59"}, {&SeqEventDialog::timeSec, "-1", "00"},
        {&SeqEventDialog::timeMs, "5", "005"},  {&SeqEventDialog::timeMs, "-1", "000"},
        {&SeqEventDialog::timeMs, "999", "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* box = dlg().*c.box;
        box->setText(QString::fromLatin1(c.typed));
        leave(box);
        EXPECT_EQ(box->text(), c.shown);
    }
    // The channel is held to 1 to 16 and, unlike the time, not padded; an empty box becomes 1.
    for (auto [typed, shown] : {std::pair{"0", "1"}, {"", "1"}, {"-3", "1"}, {"20", "16"}, {"7", "7"}}) {
        SCOPED_TRACE(typed);
        dlg().chnCombo->setEditText(QString::fromLatin1(typed));
        leave(dlg().chnCombo->lineEdit());
        EXPECT_EQ(dlg().chnCombo->currentText(), shown);
    }
}

// The channel box and Val 1 are corrected when the operator leaves them:
// typed into, then a click on another box takes the focus away.
TEST_F(SeqDialog, ChannelAndVal1AreCorrectedWhenAClickTakesTheFocusAway) {
    choose(kNoteOn, "2", "60", "90");
    dlg().activateWindow();
    // Real clicks and keys move the focus only in an active window, so the test waits for that
    // before it starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg()));
    struct Case {
        QComboBox* SeqEventDialog::*box;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{&SeqEventDialog::chnCombo, "20", "16"},
                          {&SeqEventDialog::chnCombo, "0", "1"},
                          {&SeqEventDialog::val1Combo, "128", "127"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QComboBox* box = dlg().*c.box;
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(box->hasFocus());
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(c.typed));
        // The typed text must still stand here: the correction belongs to leaving the box, not to
        // typing, or a half-typed number could be changed under the operator's hands.
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.typed));
        // The click on the comment box takes the focus away, which is what sets off the
        // correction.
        QTest::mouseClick(dlg().comment, Qt::LeftButton);
        ASSERT_TRUE(dlg().comment->hasFocus());
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.shown));
    }
}

TEST_F(SeqDialog, ValueBoxesFollowTheEventAndHoldTheirRange) {
    struct Case {
        int from;
        const char* val1;
        int to;
        const char* shown;
    };
    // A program counts from 1 to 128 and the other values from 0 to 127, so a change of event
    // moves only a value the new range lacks: 0 becomes 1 and 128 becomes 127. A value that fits
    // both, such as 64, stays and is not shifted by one.
    const Case cases[] = {{kNoteOn, "0", kProgramChange, "1"},
                          {kNoteOn, "128", kControlChange, "127"},
                          {kProgramChange, "128", kNoteOff, "127"},
                          {kNoteOn, "64", kProgramChange, "64"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.val1);
        // The starting event is set before the value, so that the value is refitted only by the
        // second change of event, the one under test.
        dlg().eventCombo->setCurrentIndex(c.from);
        dlg().val1Combo->setEditText(QString::fromLatin1(c.val1));
        dlg().eventCombo->setCurrentIndex(c.to);
        EXPECT_EQ(dlg().val1Combo->currentText(), c.shown);
    }
    EXPECT_EQ(dlg().val1Combo->itemText(0), "1");  // program change lists 1 to 128
    EXPECT_EQ(dlg().val1Combo->count(), 128);

    // While typing: Val 1 up to 128 whatever the event, Val 2 up to 127;
    // leaving Val 1 holds it to the event's range.
    dlg().eventCombo->setCurrentIndex(kNoteOn);
    dlg().val1Combo->setEditText("128");
    EXPECT_EQ(dlg().val1Combo->currentText(), "128");
    leave(dlg().val1Combo->lineEdit());
    EXPECT_EQ(dlg().val1Combo->currentText(), "127");
    // 500 stops at 128 and not at 127, because while typing the limit is the widest one, although
    // the event is a Note On.
    dlg().val1Combo->setEditText("500");
    EXPECT_EQ(dlg().val1Combo->currentText(), "128");
    dlg().val2Combo->setEditText("999");
    EXPECT_EQ(dlg().val2Combo->currentText(), "127");
    dlg().eventCombo->setCurrentIndex(kProgramChange);
    dlg().val1Combo->setEditText("0");
    leave(dlg().val1Combo->lineEdit());
    EXPECT_EQ(dlg().val1Combo->currentText(), "1");
}

TEST_F(SeqDialog, ValueBoxesTakeDigitsAndBackspaceOnlyAlsoFromAPaste) {
    struct Case {
        QComboBox* SeqEventDialog::*box;
        const char* before;
        bool selectAll;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {&SeqEventDialog::val2Combo, "", false, "a1-b2.", "12"},
        {&SeqEventDialog::val1Combo, "1234", false, "5", "1234"},  // a fifth only over a selection
        {&SeqEventDialog::val1Combo, "1234", true, "5", "5"},
        {&SeqEventDialog::val2Combo, "99", false, "\b", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QComboBox* box = dlg().*c.box;
        // Set past the typing correction, as a box may hold it before a key.
        {
            // Blocks the combo box's signals while the starting text goes in. The inner scope ends
            // before the keys are sent, so the box reacts to them as usual.
            const QSignalBlocker quiet(box);
            box->lineEdit()->setText(QString::fromLatin1(c.before));
        }
        box->lineEdit()->setFocus();
        // With all text selected a key replaces it; otherwise the cursor goes to the end with
        // nothing selected, so a digit is appended and Backspace takes the last one: 99 becomes 9.
        if (c.selectAll) box->lineEdit()->selectAll();
        else box->lineEdit()->end(false);
        // Keys go in one at a time, because Backspace needs its own key code and a refused
        // character must not stop those after it: "a1-b2." leaves 12.
        for (const char* k = c.typed; *k; ++k) {
            if (*k == '\b') QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
            else QTest::keyClicks(box->lineEdit(), QString(QChar::fromLatin1(*k)));
        }
        EXPECT_EQ(box->lineEdit()->text(), c.after);
    }
    // Pasted text loses all but its digits and is then held to 127. With no digit left the box
    // stays empty and does not turn into 0.
    for (auto [pasted, shown] : {std::pair{"12ab5", "125"}, {"-40", "40"}, {"x", ""}, {"77777", "127"}}) {
        SCOPED_TRACE(pasted);
        dlg().val2Combo->setEditText(QString::fromLatin1(pasted));
        EXPECT_EQ(dlg().val2Combo->currentText(), shown);
    }
}

TEST_F(SeqDialog, OkHandsTheEventWithItsStatusToTheEditor) {
    struct Case {
        int type;
        const char *channel, *val1, *val2;
        int status, stored1, stored2;
        const char* shown1;
    };
    // The status is the kind's base plus the channel less one: Note Off on channel 10 gives 128 +
    // 9 = 137, pitch bend on channel 2 gives 224 + 1 = 225. Only a program is stored one lower
    // than shown, so 128 becomes 127 and shows as 128 again in the list.
    const Case cases[] = {
        {kNoteOff, "10", "60", "64", 137, 60, 64, "60"},      {kNoteOn, "16", "0", "127", 159, 0, 127, "0"},
        {kProgramChange, "1", "5", "9", 192, 4, 9, "5"},      {kControlChange, "3", "7", "100", 178, 7, 100, "7"},
        {kPitchBend, "2", "0", "64", 225, 0, 64, "0"},        {kProgramChange, "16", "128", "0", 207, 127, 0, "128"},
    };
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The fixture has opened the dialog for the first case; each later case needs a new one,
        // because OK closed the last.
        if (rows) ed().insertEvent();
        choose(c.type, c.channel, c.val1, c.val2);
        dlg().OK_Click();
        settle();
        ASSERT_EQ(ed().rowCount(), ++rows);
        const SeqEvent& e = ed().seqEditEvent();
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.data1, c.stored1);
        EXPECT_EQ(e.data2, c.stored2);
        // selectedRow() counts from 1 and rows() from 0. The row just handed over is the selected
        // one, wherever its time has sorted it.
        const SeqRow& row = ed().rows()[static_cast<std::size_t>(ed().selectedRow() - 1)];
        EXPECT_EQ(row[colMsg], QString::number(c.status));
        EXPECT_EQ(row[colData1], c.shown1);
        EXPECT_FALSE(reg().windowShown(WindowId::seqDiag));
    }
}

TEST_F(SeqDialog, EnterActsAsOkAfterTheFieldsCorrectionAndCancelHandsNothing) {
    ASSERT_FALSE(reg().windowObject(WindowId::SeqEdit) == nullptr);
    // The editor's window is frozen while the dialog is open, and both OK and Cancel must free it
    // again.
    EXPECT_FALSE(reg().window<ToolWindow>(WindowId::SeqEdit)->isEnabled());
    choose(kNoteOn, "2", "60", "90");
    dlg().activateWindow();
    dlg().timeHr->setFocus();
    // The text is set without leaving the box, so 75 is still uncorrected when Return is pressed.
    // Enter has to correct the field before it hands the event over, or the row would carry an
    // hour of 75.
    dlg().timeHr->setText("75");
    QTest::keyClick(dlg().timeHr, Qt::Key_Return);
    settle();
    ASSERT_EQ(ed().rowCount(), 1);
    EXPECT_EQ(ed().rows()[0][colTime], "23:00:00:000");
    EXPECT_TRUE(reg().window<ToolWindow>(WindowId::SeqEdit)->isEnabled());
    EXPECT_FALSE(reg().windowLoaded(WindowId::seqDiag));

    ed().insertEvent();
    EXPECT_FALSE(reg().window<ToolWindow>(WindowId::SeqEdit)->isEnabled());
    QTest::mouseClick(dlg().Cancel, Qt::LeftButton);
    settle();
    // Still the one row from before: Cancel adds nothing.
    EXPECT_EQ(ed().rowCount(), 1);
    EXPECT_TRUE(reg().window<ToolWindow>(WindowId::SeqEdit)->isEnabled());
}

TEST_F(SeqDialog, TestSendsTheEventOnTheEditorsPort) {
    struct Case {
        int type;
        const char *channel, *val1, *val2, *port;
        const char* sent;  // empty: nothing
        const char* val2After;
    };
    // A Note On without a velocity is sent with 100, which also appears in the box; a control
    // change without its value is not sent. A program change needs no second value and goes out
    // one lower, 5 as 4. Note Off sends 0 as its last byte although the box holds 64. An empty
    // channel or Val 1 stops the send.
    const Case cases[] = {
        {kNoteOff, "10", "60", "64", "A", "midiout.MIDISendNow(137,60,0,A)", "64"},
        {kProgramChange, "1", "5", "", "B", "midiout.MIDISendNow(192,4,0,B)", ""},
        {kNoteOn, "1", "60", "", "A", "midiout.MIDISendNow(144,60,100,A)", "100"},
        {kControlChange, "1", "7", "", "A", "", ""},
        {kPitchBend, "2", "0", "64", "B", "midiout.MIDISendNow(225,0,64,B)", "64"},
        {kNoteOn, "1", "", "64", "A", "", "64"},
        {kNoteOn, "", "60", "64", "A", "", "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        ed().setTestPort(QString::fromLatin1(c.port));
        choose(c.type, c.channel, c.val1, c.val2);
        calls().clear();
        QTest::mouseClick(dlg().testEvent, Qt::LeftButton);
        if (*c.sent) EXPECT_THAT(calls(), ElementsAre(c.sent));
        else EXPECT_THAT(calls(), IsEmpty());
        EXPECT_EQ(dlg().val2Combo->currentText(), c.val2After);
    }
    // Index -1 means that no event is chosen, so there is no kind to build a status from and
    // nothing may be sent.
    dlg().eventCombo->setCurrentIndex(-1);
    calls().clear();
    dlg().test_click();
    EXPECT_THAT(calls(), IsEmpty());
    QTest::mouseClick(dlg().notesOff, Qt::LeftButton);
    EXPECT_THAT(calls(), ElementsAre("midiout.ALLNOTESOFF"));
}

TEST_F(SeqDialog, AKeyFromTheKeyzoneExplorerBecomesANoteOn) {
    fakes.use<IzoneExplorer>();
    QTest::mouseClick(dlg().showZone, Qt::LeftButton);
    EXPECT_THAT(calls(), ElementsAre("zoneExplorer.showFromSE"));
    // The dialog stays disabled while the explorer is up; the key that comes back enables it.
    EXPECT_FALSE(dlg().isEnabled());

    // Starts from a program change with other values, so that each box has something to lose when
    // the key arrives.
    choose(kProgramChange, "3", "12", "5");
    dlg().comment->setText("before");
    // The channel comes in counted from 0, so 9 shows as 10; the key 61 goes into Val 1 unchanged.
    dlg().ZoneExploreInput(9, 61, "Snare");
    EXPECT_TRUE(dlg().isEnabled());
    EXPECT_EQ(dlg().eventCombo->currentText(), "Note On");
    EXPECT_EQ(dlg().chnCombo->currentText(), "10");
    EXPECT_EQ(dlg().val1Combo->currentText(), "61");
    // The list must start at 0 again, since the program change before had made it start at 1.
    EXPECT_EQ(dlg().val1Combo->itemText(0), "0");
    EXPECT_EQ(dlg().val2Combo->currentText(), "100");
    EXPECT_EQ(dlg().comment->text(), "Snare");
}

}  // namespace
}  // namespace zel::sequences
