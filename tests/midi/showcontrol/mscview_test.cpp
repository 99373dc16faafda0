// The MIDI Show Control window over the engine, offscreen: its state after
// load, the fields each command offers, the box filters, the event list and
// edit mode.

#include "core/binarycodec.h"
#include "fakes/mainwindow.h"
#include "midi/showcontrol/mscview.h"
#include "showcontroltest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel::test {
namespace {

using showcontrol::MscView;
namespace cmd = showcontrol::msccommand;

// The fixture drives the real window through its widgets and signals, then compares widget texts,
// the engine's state and the stored events. Each test begins with the window looked up in SetUp.
// Data goes in through the editor boxes and Add, or straight into the selected cue through
// addEvent. After addEvent the tests call engine().updatemsc() before they read the list. From
// there a click loads a line's event into its tab, a double click opens an edit, and Enter applies
// it.
class MscViewTest : public ShowControlTest {
public:
    // A missing window and one of another class both come out of the cast as null. The fatal
    // assertion then keeps the test body from running, so the tests use view without checking it.
    void SetUp() override {
        ShowControlTest::SetUp();
        view = dynamic_cast<MscView*>(reg().window(WindowId::MSC));
        ASSERT_NE(view, nullptr);
    }

    // Reads column 0 from top to bottom, so a comparison checks the order of the lines as well as
    // their text.
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < view->Eventlist->topLevelItemCount(); ++i) out << view->Eventlist->topLevelItem(i)->text(0);
        return out;
    }
    // Qt returns null for an index past the end, so the line must exist before its item is used.
    QTreeWidgetItem* line(int i) const { return view->Eventlist->topLevelItem(i); }
    // Emits the signal directly, with no mouse event. It needs no visible geometry, and by itself
    // it changes neither the current item nor the selection.
    void click(int i) { emit view->Eventlist->itemClicked(line(i), 0); }
    // Follows the order Qt gives a real double click: the item becomes current, then the click
    // arrives, then the double click. The click handler has therefore run before the edit begins.
    void doubleClick(int i) {
        view->Eventlist->setCurrentItem(line(i));
        click(i);
        emit view->Eventlist->itemDoubleClicked(line(i), 0);
    }
    // Always five texts, from hours down to subframes, so one comparison covers the whole time.
    QStringList timeTexts() const {
        return {view->hours->text(), view->mins->text(), view->secs->text(), view->frames->text(),
                view->subframes->text()};
    }
    // Sends real key events, one per character, so the box's key handling runs. Calling setText
    // would put the text in without them.
    void type(QLineEdit* box, const QString& keys) { QTest::keyClicks(box, keys); }
    // Hands the box a focus-out event directly, so it need not hold the focus first. sendEvent is
    // synchronous and takes no ownership, which is why the event can live on the stack.
    void leave(QLineEdit* box) {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box, &out);
    }
    void pressEnter() { QTest::keyClick(view->outputstring, Qt::Key_Return); }

    // Borrowed from the window registry in SetUp and not deleted here.
    MscView* view = nullptr;
};

TEST_F(MscViewTest, AfterLoadTheReservedCommandAndTheMachineControlPreviewShow) {
    EXPECT_EQ(view->windowTitle(), QStringLiteral("MIDI Show Control"));
    EXPECT_EQ(view->SSTab1->currentIndex(), 0);
    EXPECT_EQ(view->comcombo->currentText(), QStringLiteral("00  Reserved"));
    // The count includes the seven separator rows, so a row number is not a category code.
    EXPECT_EQ(view->catcombo->count(), 64);
    EXPECT_EQ(view->catcombo->currentIndex(), 0);
    EXPECT_EQ(view->actioncombo->currentText(), QStringLiteral("01  Stop"));
    EXPECT_EQ(view->devcombo->count(), 128);
    EXPECT_EQ(view->mmcdev->currentText(), QStringLiteral("00"));
    EXPECT_TRUE(view->hexstring->isEnabled());
    // The element type is spelled out because the list mixes line edits and combo boxes, from
    // which no common type can be deduced. The class name in the message tells which kind of
    // widget failed.
    for (QWidget* off : std::initializer_list<QWidget*>{view->qnum, view->qlist, view->qpath, view->cont1combo,
                                                        view->val2Combo, view->macrocombo, view->hours})
        EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className();
    EXPECT_EQ(timeTexts(), QStringList({"hh", "mm", "ss", "fr", "sf"}));
    // The preview is a Machine Control message although tab 0 is in front: 00 is the device shown
    // in mmcdev, 06 marks a Machine Control command, and 01 is the code of the Stop row.
    EXPECT_EQ(view->outputstring->text(), QStringLiteral("F0 7F 00 06 01 F7"));
    for (QComboBox* port : {view->portcombo, view->port1, view->port2}) EXPECT_EQ(port->currentText(), "A");
    EXPECT_FALSE(view->apply->isEnabled());
    EXPECT_TRUE(view->add->isEnabled());
    EXPECT_EQ(view->Eventlist->topLevelItemCount(), 0);
    EXPECT_EQ(view->cuenum->text(), QStringLiteral("1"));
}

// One window runs through all the cases, so each command must also switch off what the one before
// it left on. Going from TIMED_GO to SET, for example, the three cue boxes must go dark while the
// time stays enabled.
TEST_F(MscViewTest, EachCommandEnablesExactlyItsFields) {
    struct Case {
        // The index of the command's row in comcombo, not the command byte that is sent.
        int row;
        // Some flags stand for several widgets: control covers both combo boxes and their label,
        // and time is checked on the first and the last of the five time boxes.
        bool hex, qnum, qlist, qpath, control, macro, time;
    };
    const Case cases[] = {
        {cmd::Reserved, true, false, false, false, false, false, false},
        {cmd::GO, false, true, true, true, false, false, false},
        {cmd::TIMED_GO, false, true, true, true, false, false, true},
        {cmd::SET, false, false, false, false, true, false, true},
        {cmd::FIRE, false, false, false, false, false, true, false},
        {cmd::ALL_OFF, false, false, false, false, false, false, false},
        {cmd::STANDBY_PLUS, false, false, true, false, false, false, false},
        {cmd::SET_CLOCK, false, false, true, false, false, false, true},
        {cmd::CLOSE_CUE_PATH, false, false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Qt signals a change only when the index really changes. The first case is the row
        // already current after load, so it checks the state that loading left.
        view->comcombo->setCurrentIndex(c.row);
        EXPECT_EQ(view->hexstring->isEnabled(), c.hex);
        EXPECT_EQ(view->hexlabel->isEnabled(), c.hex);
        EXPECT_EQ(view->qnum->isEnabled(), c.qnum);
        EXPECT_EQ(view->qlist->isEnabled(), c.qlist);
        EXPECT_EQ(view->qpath->isEnabled(), c.qpath);
        EXPECT_EQ(view->cont1combo->isEnabled(), c.control);
        EXPECT_EQ(view->val2Combo->isEnabled(), c.control);
        EXPECT_EQ(view->contlabel->isEnabled(), c.control);
        EXPECT_EQ(view->macrocombo->isEnabled(), c.macro);
        EXPECT_EQ(view->hours->isEnabled(), c.time);
        EXPECT_EQ(view->subframes->isEnabled(), c.time);
    }
}

TEST_F(MscViewTest, ChoosingACommandResetsOrKeepsValuesAsItsRoutinesSay) {
    view->comcombo->setCurrentIndex(cmd::TIMED_GO);
    view->hours->setText(QStringLiteral("5"));
    // Both commands offer the time, yet choosing SET still starts it afresh: the 5 typed for
    // TIMED_GO must not carry over.
    view->comcombo->setCurrentIndex(cmd::SET);
    EXPECT_EQ(timeTexts(), QStringList({"00", "00", "00", "00", "00"}));
    view->cont1combo->setCurrentIndex(5);
    view->comcombo->setCurrentIndex(cmd::GO);
    EXPECT_EQ(view->cont1combo->currentIndex(), 0);
    view->qnum->setText(QStringLiteral("7"));
    view->qpath->setText(QStringLiteral("9"));
    // This command offers neither the cue number nor the path, but their texts stay in the
    // disabled boxes. Only the change to Reserved below empties the number.
    view->comcombo->setCurrentIndex(cmd::STANDBY_PLUS);
    EXPECT_EQ(view->qnum->text(), QStringLiteral("7"));
    EXPECT_EQ(view->qpath->text(), QStringLiteral("9"));
    view->comcombo->setCurrentIndex(cmd::Reserved);
    EXPECT_TRUE(view->qnum->text().isEmpty());
    // A separator row of the category list gives row 0.
    view->catcombo->setCurrentIndex(7);
    EXPECT_EQ(view->catcombo->currentIndex(), 0);
    // The MMC tab: Locate offers the time, any other action shows the placeholders.
    view->SSTab1->setCurrentIndex(1);
    view->actioncombo->setCurrentIndex(showcontrol::kLocateRow);
    EXPECT_EQ(timeTexts(), QStringList({"00", "00", "00", "00", "00"}));
    // After the device, 06 and the Locate code 44 come the byte count 06 and the 01 that announces
    // a target time. The five zero bytes are hours to subframes, which makes six bytes counted.
    EXPECT_EQ(view->outputstring->text(), QStringLiteral("F0 7F 00 06 44 06 01 00 00 00 00 00 F7"));
    view->actioncombo->setCurrentIndex(1);
    EXPECT_EQ(timeTexts(), QStringList({"hh", "mm", "ss", "fr", "sf"}));
    view->SSTab1->setCurrentIndex(2);
    EXPECT_FALSE(view->hours->isEnabled());
}

// Typing and leaving are separate steps: keys are filtered and values limited while typing, and
// the two-digit form appears only when the box loses the focus.
TEST_F(MscViewTest, TheBoxesFilterTheirKeysAndClampTheirValues) {
    view->comcombo->setCurrentIndex(cmd::TIMED_GO);
    struct TimeCase {
        QLineEdit* box;
        QString keys;
        QString shown;
    };
    // The limits are 23 hours, 29 frames and 30 subframes. In "a-5" the letter and the sign are
    // dropped and the 5 is left, still without its leading zero.
    for (const TimeCase& c : {TimeCase{view->hours, "75", "23"}, TimeCase{view->frames, "99", "29"},
                              TimeCase{view->subframes, "99", "30"}, TimeCase{view->mins, "a-5", "5"}}) {
        SCOPED_TRACE(c.keys.toStdString());
        // Emptied first, so that the keys are not added to the text already in the box.
        c.box->clear();
        type(c.box, c.keys);
        EXPECT_EQ(c.box->text(), c.shown);
    }
    // Relies on the last case above, which left a lone 5 in the minutes. Leaving the box pads it
    // to 05, and an empty box becomes 00.
    leave(view->mins);
    EXPECT_EQ(view->mins->text(), QStringLiteral("05"));
    view->secs->clear();
    leave(view->secs);
    EXPECT_EQ(view->secs->text(), QStringLiteral("00"));

    struct HexCase {
        QString keys;
        QString shown;
    };
    for (QLineEdit* box : {view->hexstring, view->sysexdata}) {
        // hexstring is enabled only for this command, and a disabled widget ignores key events.
        // Under the TIMED_GO chosen above, nothing typed there would arrive.
        view->comcombo->setCurrentIndex(cmd::Reserved);
        // Covers the four rules both boxes share: small letters become capitals, characters that
        // are not hex digits are dropped, a single blank is kept, and two blanks in a row become
        // one.
        for (const HexCase& c : {HexCase{"f", "F"}, HexCase{"Gx-", ""}, HexCase{" ", " "}, HexCase{"1  2", "1 2"}}) {
            SCOPED_TRACE(c.keys.toStdString());
            box->clear();
            type(box, c.keys);
            EXPECT_EQ(box->text(), c.shown);
        }
    }
}

TEST_F(MscViewTest, LinesAfterAddHaveTwoBlanksBeforeTheDeviceAndOneAfterARefresh) {
    view->comcombo->setCurrentIndex(cmd::GO);
    view->catcombo->setCurrentIndex(1);
    view->devcombo->setCurrentIndex(1);
    view->qnum->setText(QStringLiteral("12"));
    view->add->click();
    view->SSTab1->setCurrentIndex(1);
    // Each tab has its own device box. The 01 chosen on the first tab does not reach this event,
    // whose line shows device 00.
    view->actioncombo->setCurrentIndex(showcontrol::kLocateRow);
    view->mins->setText(QStringLiteral("02"));
    view->add->click();
    view->SSTab1->setCurrentIndex(2);
    view->sysexdata->setText(QStringLiteral("F0 7D 01 02 03 F7"));
    view->add->click();
    EXPECT_EQ(lines(), QStringList({"MSC GO 12 - 01  Lighting (General)  [Device 01]",
                                    "MMC Locate 00:02:00:00:00  [Device 00]", "SYSEX (6 bytes)"}));
    EXPECT_TRUE(line(2)->isSelected());
    // Rebuilds the list from the stored events, which is where the single blank before the device
    // comes from. The SysEx line has no device part and stays the same.
    engine().updatemsc();
    EXPECT_EQ(lines(), QStringList({"MSC GO 12 - 01  Lighting (General) [Device 01]",
                                    "MMC Locate 00:02:00:00:00 [Device 00]", "SYSEX (6 bytes)"}));
    select(cue2);
    engine().updatemsc();
    EXPECT_EQ(view->cuenum->text(), QStringLiteral("2"));
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(MscViewTest, ClickingALineLoadsItsEventIntoItsTab) {
    // All three events use port B, because the port boxes start at A and a click that failed to
    // load the port would otherwise go unnoticed.
    const int16_t msc = addEvent(mscGo(QStringLiteral("1.5"), showcontrol::kPortB));
    addEvent(mmcLocate(2, showcontrol::kPortB));
    addEvent(sysex(QStringLiteral("F07D01F7"), showcontrol::kPortB));
    engine().updatemsc();
    ASSERT_EQ(lines().size(), 3);
    EXPECT_EQ(MscView::slotOf(line(0)), msc);

    // The lines are clicked in the order 1, 0, 2, so every click has to bring a different tab to
    // the front.
    click(1);
    EXPECT_EQ(view->SSTab1->currentIndex(), 1);
    EXPECT_EQ(view->actioncombo->currentIndex(), showcontrol::kLocateRow);
    EXPECT_EQ(view->mmcdev->currentText(), QStringLiteral("7F"));
    // The minutes show as 2 because the event keeps its fields as they were given. The message
    // still carries the byte 02, as the preview below shows.
    EXPECT_EQ(timeTexts(), QStringList({"01", "2", "03", "04", "00"}));
    EXPECT_EQ(view->port1->currentText(), QStringLiteral("B"));
    EXPECT_EQ(view->outputstring->text(), QStringLiteral("F0 7F 7F 06 44 06 01 01 02 03 04 00 F7"));

    click(0);
    EXPECT_EQ(view->SSTab1->currentIndex(), 0);
    EXPECT_EQ(view->comcombo->currentIndex(), cmd::GO);
    // Row 8 of the category list is "10  Sound (General)", hence the 10 in the preview.
    EXPECT_EQ(view->catcombo->currentIndex(), 8);
    EXPECT_EQ(view->qnum->text(), QStringLiteral("1.5"));
    EXPECT_EQ(view->portcombo->currentText(), QStringLiteral("B"));
    EXPECT_EQ(view->outputstring->text(), QStringLiteral("F0 7F 01 02 10 01 31 2E 35 00 00 F7"));

    click(2);
    EXPECT_EQ(view->SSTab1->currentIndex(), 2);
    // The box shows the text as it was entered, without blanks, while the preview shows the bytes
    // one by one.
    EXPECT_EQ(view->sysexdata->text(), QStringLiteral("F07D01F7"));
    EXPECT_EQ(view->outputstring->text(), QStringLiteral("F0 7D 01 F7"));
    EXPECT_EQ(view->port2->currentText(), QStringLiteral("B"));
}

TEST_F(MscViewTest, EditModeLocksTheListUntilEnterApplies) {
    // A double click on an empty list does nothing.
    emit view->Eventlist->itemDoubleClicked(nullptr, 0);
    EXPECT_FALSE(engine().editing());
    pressEnter();

    addEvent(mmcLocate(2));
    const int16_t data = addEvent(sysex(QStringLiteral("F0 7D 01 F7")));
    engine().updatemsc();
    doubleClick(1);
    EXPECT_TRUE(engine().editing());
    // The engine remembers the event's slot in the pool, not its line in the list.
    EXPECT_EQ(engine().editSlot(), data);
    EXPECT_TRUE(view->apply->isEnabled());
    EXPECT_FALSE(view->add->isEnabled());
    EXPECT_FALSE(view->del->isEnabled());
    EXPECT_FALSE(view->Eventlist->isEnabled());

    // Another tab in front at Apply: the SysEx event is built from its own text.
    view->sysexdata->setText(QStringLiteral("F07D0203F7"));
    view->SSTab1->setCurrentIndex(0);
    view->comcombo->setCurrentIndex(cmd::ALL_OFF);
    pressEnter();
    EXPECT_FALSE(engine().editing());
    EXPECT_FALSE(view->apply->isEnabled());
    EXPECT_TRUE(view->add->isEnabled());
    EXPECT_TRUE(view->Eventlist->isEnabled());
    // Apply stores the text with a blank between the bytes, although it was typed without any.
    EXPECT_EQ(event(data).hexString, QStringLiteral("F0 7D 02 03 F7"));
    EXPECT_EQ(toWindows1252(event(data).message), QByteArray::fromHex("F07D0203F7"));
    EXPECT_EQ(lines().at(1), QStringLiteral("SYSEX (5 bytes)"));

    // A show replaced during an edit ends it in the window too.
    doubleClick(0);
    EXPECT_TRUE(view->apply->isEnabled());
    // Nothing here calls the window or the engine directly, so the buttons can change only if
    // replacing the arrays reaches the window.
    startup::resetShowArrays();
    EXPECT_FALSE(view->apply->isEnabled());
    EXPECT_TRUE(view->add->isEnabled());
}

// Mended: the window previews the keys of every control, so Enter in a box
// ran Apply once for the box and once for each parent up to the window:
// four boxes for one key when Apply was refused.
TEST_F(MscViewTest, EnterRunsARefusedApplyOnceWhereverTheFocusIs) {
    const int16_t data = addEvent(sysex(QStringLiteral("F0 7D 01 F7")));
    engine().updatemsc();
    // Qt gives the focus only to a visible widget in the active window, so both windows are shown
    // and activated first. The assertion on focusWidget() in the loop confirms that it worked.
    view->window()->show();
    view->show();
    QApplication::setActiveWindow(view->window());
    doubleClick(0);
    ASSERT_EQ(engine().editSlot(), data);
    // The data byte 80 makes Apply refuse the text. The edit stays open after each refusal, so the
    // second box can be tried without a new double click.
    view->sysexdata->setText(QStringLiteral("F0 80 F7"));
    for (QWidget* box : std::initializer_list<QWidget*>{view->sysexdata, view->outputstring}) {
        SCOPED_TRACE(box == view->sysexdata ? "SysEx box" : "preview box");
        // Clears the box left by the pass before, so the count of one belongs to this key press
        // alone.
        prompter().clear();
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(prompter().boxes().size(), 1u);
        EXPECT_TRUE(engine().editing());
    }
}

TEST_F(MscViewTest, ClosingHidesTheWindowAndKeepsItsState) {
    view->SSTab1->setCurrentIndex(2);
    view->sysexdata->setText(QStringLiteral("F0"));
    reg().showWindow(WindowId::MSC);
    auto& main = dynamic_cast<FakeMainWindow&>(*reg().mainWindow());
    // Ticked by hand, so that the check after closing proves that closing removed the tick.
    commands().setTicked(Cmd::mnuShowControl, true);
    // QWidget::close() returns false when the close event is refused. The window is hidden all the
    // same but stays loaded, which is how its tab and text survive.
    EXPECT_FALSE(view->close());
    EXPECT_FALSE(main.commandTicked(Cmd::mnuShowControl));
    EXPECT_FALSE(reg().windowShown(WindowId::MSC));
    EXPECT_TRUE(reg().windowLoaded(WindowId::MSC));
    EXPECT_EQ(view->SSTab1->currentIndex(), 2);
    EXPECT_EQ(view->sysexdata->text(), QStringLiteral("F0"));
}

}  // namespace
}  // namespace zel::test
