/*
 * Drives the cue editor through its fields and buttons and checks what reaches the show, the cue
 * list and the other windows. A test opens the editor to add, insert or edit, fills in fields and
 * presses OK or Cancel; OK checks the input and then commits the record, its links and its
 * trigger. Message boxes are recorded and their answers queued beforehand, and calls to other
 * modules are logged by name. Loops over cases reset the show, the positions and the edit state
 * together, because the latter two hold slots of the show.
 */
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/showtextnotice.h"
#include "core/show.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuerows.h"
#include "cues/edit.h"
#include "cues/editstate.h"
#include "cues/showbuilder.h"
#include "cues/edittest.h"
#include "support/zeltest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace zel;
using zel::test::appendCue;
using zel::test::cue;
using zel::test::EditTest;

namespace {

// ---- Opening -----------------------------------------------------------------

// Keys as a keyboard with these characters types them (QTest::keyClicks
// sends Latin-1 only).
void typeText(QWidget* w, const QString& text) {
    // The text travels in the event itself, so the key code can stay unknown. Each character is
    // pressed and released singly, which lets the field react after every one.
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The show file keeps one Windows-1252 byte per character. A character it
// cannot keep, typed into the description, is named at once in a note under
// the field, before OK stores the text; the note takes neither the focus nor
// a key, names again no character the text already holds, and goes with the
// field's focus and the editor. Western accents raise none.
TEST_F(EditTest, ATypedCharacterTheShowCannotKeepIsNamedBeforeItIsStored) {
    Edit* e = openAdd();
    // Qt gives a widget the keyboard focus only in the active window, and the note depends on that
    // focus.
    QApplication::setActiveWindow(e);
    e->cuename->setFocus();
    // Selects the proposed name so that the typing replaces it.
    e->cuename->selectAll();
    typeText(e->cuename, QStringLiteral("Crème brûlée"));
    EXPECT_EQ(ShowTextNotice::shownFor(e->cuename), nullptr);
    typeText(e->cuename, QStringLiteral(" Łódź"));
    QLabel* note = ShowTextNotice::shownFor(e->cuename);
    ASSERT_NE(note, nullptr);
    // The ó between them is missing from the note because Windows-1252 has it.
    EXPECT_TRUE(note->text().contains(QStringLiteral("Ł ź"))) << note->text().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), e->cuename);
    typeText(e->cuename, QStringLiteral(" cue"));
    EXPECT_EQ(e->cuename->text(), QStringLiteral("Crème brûlée Łódź cue"));
    // The click moves the focus to another field, which takes the note away.
    QTest::mouseClick(e->pagenum, Qt::LeftButton);
    EXPECT_EQ(ShowTextNotice::shownFor(e->cuename), nullptr);
    // Back in the field: what the text holds and was named is not named again.
    QTest::mouseClick(e->cuename, Qt::LeftButton);
    QTest::keyClick(e->cuename, Qt::Key_End);
    typeText(e->cuename, QStringLiteral("ź"));
    EXPECT_EQ(ShowTextNotice::shownFor(e->cuename), nullptr);
    typeText(e->cuename, QStringLiteral("ę"));
    // The new character brings the note back, and it lists the earlier ones too, so it covers the
    // whole text and not just the last key.
    note = ShowTextNotice::shownFor(e->cuename);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("Ł ź ę"))) << note->text().toStdString();
    QTest::mouseClick(e->OK, Qt::LeftButton);
    EXPECT_EQ(ShowTextNotice::shownFor(e->cuename), nullptr);
    EXPECT_TRUE(prompter().boxes().empty());
    // The show has no freed slots, so the new cue is the last entry of the list.
    const auto added = static_cast<int16_t>(show().cueList.size() - 1);
    EXPECT_EQ(cue(show(), added).description, QStringLiteral("Crème brûlée Łódź cueźę"));
}

// The note lies where it covers no control of the editor: a click on the
// middle of OK, just under the description, adds the cue.
TEST_F(EditTest, TheNoteLeavesOkAndTheOtherControlsFree) {
    Edit* e = openAdd();
    QWidget* top = e->window();  // the main window, with the editor in its work area
    top->show();
    // Screen positions and the hit test below need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    ASSERT_TRUE(e->isVisible());
    QApplication::setActiveWindow(top);
    e->cuename->setFocus();
    // The proposed name must be selected once the field has the focus; otherwise the typed text
    // would be added to it.
    ASSERT_EQ(e->cuename->selectedText(), QStringLiteral("New Cue"));
    typeText(e->cuename, QStringLiteral("Łódź cue"));
    QLabel* note = ShowTextNotice::shownFor(e->cuename);
    ASSERT_NE(note, nullptr);
    // Screen coordinates, because the note and the controls may have different parents.
    const QRect noteAt(note->mapToGlobal(QPoint(0, 0)), note->size());
    for (QWidget* w : e->findChildren<QWidget*>()) {
        // Leaves out the note itself, the widgets that contain it and would thus overlap by
        // nature, hidden widgets, and those of other windows.
        if (w == note || w->isAncestorOf(note) || !w->isVisible() || w->window() != top) continue;
        EXPECT_FALSE(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersects(noteAt))
            << w->objectName().toStdString();
    }
    const QPoint ok = e->OK->mapToGlobal(e->OK->rect().center());
    EXPECT_EQ(QApplication::widgetAt(ok), e->OK);
    // The size before the click is also the slot that the new cue will get.
    const auto cues = show().cueList.size();
    // The click goes to the native window, which finds the widget under the point. Sent straight
    // to the button, it would succeed even with the note lying on top.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, top->mapFromGlobal(ok));
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(prompter().boxes().empty());
    ASSERT_EQ(show().cueList.size(), cues + 1);
    EXPECT_EQ(cue(show(), static_cast<int16_t>(cues)).description, QStringLiteral("Łódź cue"));
}

TEST_F(EditTest, AddProposesTheNextWholeNumberAndFreezesTheOtherWindows) {
    appendCue(show(), "898.50");
    Edit* e = openAdd();
    EXPECT_TRUE(editorOpen());
    // The next whole number above 898.50, the highest that can still be proposed.
    EXPECT_EQ(e->cuenum->text(), "899.00");
    EXPECT_FALSE(e->cuenum->isReadOnly());
    EXPECT_EQ(e->cuename->text(), "New Cue");
    EXPECT_EQ(e->triggerType(), 0);
    EXPECT_EQ(e->actCombo->currentText(), "Act 1");
    // While the editor is open it acts as a modal window: the list, the cue menu and the toolbar
    // are disabled until it closes.
    EXPECT_TRUE(reg().modalOpen);
    EXPECT_FALSE(list()->isEnabled());
    MainWindowBase* z = reg().mainWindow();
    EXPECT_FALSE(z->mnuCue->menuAction()->isEnabled());
    EXPECT_FALSE(z->Toolbar1->isEnabled());
    EXPECT_TRUE(prompter().boxes().empty());

    e->Cancel_Click();
    EXPECT_FALSE(editorOpen());
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_TRUE(z->mnuCue->menuAction()->isEnabled());
    // The header and the one cue from the start: Cancel leaves no record behind.
    EXPECT_EQ(show().cueList.size(), 2u);
}

TEST_F(EditTest, AddIsRefusedFrom899OnAndInsertAndEditRefuseWhereTheyCannotAct) {
    struct Case {
        const char* name;
        std::function<void(EditTest&)> act;
        const char* title;
        const char* text;
        MsgIcon icon;
    };
    // With 5.99, 6.00 and 899.00 in slots 1 to 3, slot 1 has no hundredth free behind it and slot
    // 3 has no next cue to insert before. Slot 0 is the header.
    const Case cases[] = {
        {"add after 899.00", [](EditTest& t) { t.openAdd(); }, "Add/Edit Cues",
         "Cannot add cue at this point. Cues must lie in the range 1.00 - 900.00", MsgIcon::Critical},
        {"insert with no room", [](EditTest& t) { t.openInsert(1); }, "Insert Cue", "Cannot Insert Cue at this point!",
         MsgIcon::Critical},
        {"insert after the last cue", [](EditTest& t) { t.openInsert(3); }, "Insert Cue",
         "Cannot Insert Cue at this point!", MsgIcon::Critical},
        {"edit the header", [](EditTest& t) { t.openEdit(0); }, "Edit Cue", "Cannot edit Default Header!",
         MsgIcon::Exclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show() = Show{};
        cuePositions() = CuePositions{};
        editState() = EditState{};
        appendCue(show(), "5.99");
        appendCue(show(), "6.00");
        appendCue(show(), "899.00");
        prompter().clear();
        // A refusal must end with the edit mode back at none and the other windows free, or the
        // next attempt would start from a half-opened editor.
        c.act(*this);
        const PromptRecord& box = onlyBox();
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_FALSE(editorOpen());
        EXPECT_EQ(editState().editMode, kEditNone);
        EXPECT_FALSE(reg().modalOpen);
    }
}

TEST_F(EditTest, InsertOpensWithTheProposalAndEditLoadsTheCue) {
    const int16_t a = appendCue(show(), "1.00");
    const int16_t b = appendCue(show(), "2.00", "Blackout");
    CueRecord& c = cue(show(), b);
    c.trigType = 2;
    c.trigPC = 5;
    c.linkTo = a;
    c.linkTime = 2.5f;
    c.page = "12";
    c.act = "Act 2";
    c.jumpOver = true;
    c.colour = 0x0000FF;  // red

    Edit* e = openInsert(a);
    EXPECT_EQ(e->cuenum->text(), "1.10");
    // The neighbours are fixed when the editor opens, as slots, so that the commit knows where the
    // new cue goes.
    EXPECT_EQ(editState().insertAfterCue, a);
    EXPECT_EQ(editState().insertBeforeCue, b);
    e->Cancel_Click();

    e = openEdit(b);
    EXPECT_EQ(e->cuenum->text(), "2.00");
    EXPECT_EQ(e->cuename->text(), "Blackout");
    EXPECT_EQ(e->triggerType(), 2);
    // The box shows program numbers while the record holds the program from 0.
    EXPECT_EQ(e->pccombo->currentText(), "6");  // program 5 shown from 1
    // Of the trigger fields, those of the cue's own trigger type are enabled and the others are
    // locked.
    EXPECT_TRUE(e->pccombo->isEnabled());
    EXPECT_FALSE(e->noteoncombo->isEnabled());
    EXPECT_FALSE(e->timecodeframe->isEnabled());
    // The record holds the slot of the target; the field shows its cue number.
    EXPECT_EQ(e->linkto->text(), "1.00");
    EXPECT_EQ(e->linktime->text(), "2.5");
    EXPECT_EQ(e->pagenum->text(), "12");
    EXPECT_EQ(e->actCombo->currentText(), "Act 2");
    EXPECT_TRUE(e->jump->isChecked());
    EXPECT_EQ(e->cuename->palette().color(QPalette::Text), QColor(255, 0, 0));
    // The header takes row 1 and 1.00 row 2.
    EXPECT_EQ(e->editRow, 3);
    EXPECT_EQ(editState().editCueIndex, b);
    EXPECT_TRUE(prompter().boxes().empty());
}

// A cue the editor cannot show (a damaged or foreign file) is not opened:
// OK would write what the fields still hold from the previous cue.
TEST_F(EditTest, ACueTheEditorCannotLoadIsNotOpened) {
    expectSkipped(1);
    const int16_t a = appendCue(show(), "1.00");
    const int16_t b = appendCue(show(), "2.00");
    // Gives the fields values that the second cue does not have, so that leftovers would show up
    // if they were written to it.
    cue(show(), a).page = "4";
    cue(show(), a).act = "Act 3";
    cue(show(), b).trigType = 3;
    cue(show(), b).mtcHours = 30;  // no such entry in the hours list
    openEdit(a)->Cancel_Click();
    // Taken after the first edit is cancelled, so that the comparison covers the failed opening
    // alone.
    const Snapshot before = snapshot();

    openEdit(b);
    const PromptRecord& box = onlyBox();
    EXPECT_TRUE(box.text.endsWith("Cue data unavailable. Cancel operation suggested"));
    EXPECT_FALSE(reg().windowShown(WindowId::Edit));
    EXPECT_EQ(editState().editMode, kEditNone);
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_TRUE(list()->isEnabled());
    // The failed opening must not touch the show either.
    EXPECT_EQ(snapshot(), before);
}

// ---- OK's checks ---------------------------------------------------------------

TEST_F(EditTest, OkChecksTheLinkFieldsWithTheirBoxes) {
    expectSkipped(1);  // the link target "abc"
    struct Case {
        const char* linktime;
        const char* linkto;
        const char* title;  // nullptr: no box
        const char* text;
        MsgIcon icon;
        bool committed;
        int16_t linkTo;  // of the new cue when committed
    };
    const QString errorText =
        "An error has occurred!\r\nModule: edit Ok_Click\r\nError: Unable to successfully change cue data";
    // The limit of 7200 s is itself allowed, and 7200.5 is not. A target is looked up by its
    // formatted number, so 5.001 finds 5.00. A link to the header is reported but the cue is still
    // stored, without a link, whereas an unknown target keeps the editor open.
    const Case cases[] = {
        {"7201", "", "", "Link time must lie in the range 0 - 7200s (120mins)", MsgIcon::Information, false, 0},
        {"7200.5", "", "", "Link time must lie in the range 0 - 7200s (120mins)", MsgIcon::Information, false, 0},
        {"-1", "", "", "Link time must lie in the range 0 - 7200s (120mins)", MsgIcon::Information, false, 0},
        {"7200", "", nullptr, nullptr, MsgIcon::None, true, 0},
        {"5", "5", nullptr, nullptr, MsgIcon::None, true, 1},
        {"5", "5.001", nullptr, nullptr, MsgIcon::None, true, 1},
        {"5", "0", "Link Cue", "Cannot link to Default Header!", MsgIcon::Exclamation, true, 0},
        {"5", "0.00", "Link Cue", "Cannot link to Default Header!", MsgIcon::Exclamation, true, 0},
        {"5", "77", "Link Cue", "Link Cue not found", MsgIcon::Exclamation, false, 0},
        {"5", "abc", "Add/Edit Cue", nullptr, MsgIcon::Critical, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.linktime) + " / " + c.linkto);
        // A committed row leaves a third record behind, so each row starts from a new show with
        // 5.00 alone.
        show() = Show{};
        cuePositions() = CuePositions{};
        editState() = EditState{};
        appendCue(show(), "5.00");
        Edit* e = openAdd();
        ASSERT_TRUE(editorOpen());
        prompter().clear();
        e->linktime->setText(c.linktime);
        e->linkto->setText(c.linkto);
        e->OK_Click();
        if (c.title) {
            const PromptRecord& box = onlyBox();
            EXPECT_EQ(box.title, c.title);
            // A row without a text of its own expects the general error text.
            EXPECT_EQ(box.text, c.text ? QString(c.text) : errorText);
            EXPECT_EQ(box.icon, c.icon);
        } else {
            EXPECT_TRUE(prompter().boxes().empty());
        }
        EXPECT_EQ(editorOpen(), !c.committed);
        // The header, 5.00 and, if committed, the new cue.
        EXPECT_EQ(show().cueList.size(), c.committed ? 3u : 2u);
        if (c.committed) {
            EXPECT_EQ(cue(show(), 2).linkTo, c.linkTo);
        }
        // A null text becomes an empty QString, so rows without a box compare without trouble.
        // Both link refusals empty the field, even where the cue was stored.
        if (QString(c.text) == "Link Cue not found" || QString(c.text).startsWith("Cannot link")) {
            EXPECT_EQ(e->linkto->text(), "");
        }
        // Closes the editor that the refused rows leave open, before the next row opens it again.
        if (!c.committed) e->Cancel_Click();
    }
}

TEST_F(EditTest, TheNumberFieldRewritesItsTextWhenTheFocusLeaves) {
    appendCue(show(), "4.50");
    Edit* e = openAdd();
    // Sets the text and delivers the focus event directly, which runs the field's rewrite without
    // an active window.
    auto leave = [&](const char* typed) {
        e->cuenum->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e->cuenum, &out);
        return e->cuenum->text();
    };
    EXPECT_EQ(leave("900"), "900.00");
    EXPECT_EQ(leave("7"), "7.00");
    // Text without a number reads as zero and raises no box here; the upper limit is what brings
    // the message.
    EXPECT_EQ(leave("abc"), "0.00");
    EXPECT_TRUE(prompter().boxes().empty());
    // The text is replaced by the next whole number after 4.50.
    EXPECT_EQ(leave("900.01"), "5.00");  // back to the add proposal
    const PromptRecord& box = onlyBox();
    EXPECT_EQ(box.title, "Add/Edit Cue");
    EXPECT_EQ(box.text, "Cue Number must lie between 1.00 and 900.00");
    EXPECT_EQ(box.icon, MsgIcon::Critical);
}

// ---- Committing: numbers, links, acts, slots -------------------------------------

TEST_F(EditTest, TheTypedNumberIsStoredOnlyWhereItFits) {
    struct Case {
        int16_t mode;
        const char* typed;
        const char* stored;
    };
    // A number that does not fit is replaced without a message: by the proposal when adding or
    // inserting, by the cue's old number when editing. An added cue must stay below 900, so 900
    // becomes 5.00. 3.004 would be stored as 3.00, which the cue before it has, so the insert
    // falls back to 3.10.
    const Case cases[] = {
        {kEditAdd, "900", "5.00"},   {kEditAdd, "4.50", "5.00"},  {kEditAdd, "7.25", "7.25"},
        {kEditAdd, "0", "5.00"},     {kEditInsert, "4.00", "3.10"}, {kEditInsert, "3.5", "3.50"},
        {kEditInsert, "3.004", "3.10"}, {kEditEdit, "7.50", "5.00"}, {kEditEdit, "5.50", "5.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
        show() = Show{};
        cuePositions() = CuePositions{};
        editState() = EditState{};
        calls().clear();
        // Add goes after 4.50; insert between 3.00 and 4.00; edit changes
        // 5.00 between 4.00 and 6.00.
        const int16_t three = appendCue(show(), "3.00");
        appendCue(show(), c.mode == kEditAdd ? "4.50" : "4.00");
        // Adding has no cue to edit, so the slot stays 0 and goes unused.
        const int16_t five = c.mode == kEditAdd ? int16_t{0} : appendCue(show(), "5.00");
        if (c.mode != kEditAdd) appendCue(show(), "6.00");
        Edit* e = c.mode == kEditAdd ? openAdd() : c.mode == kEditInsert ? openInsert(three) : openEdit(five);
        ASSERT_TRUE(editorOpen());
        e->cuenum->setText(c.typed);
        e->OK_Click();
        EXPECT_FALSE(editorOpen());
        EXPECT_TRUE(e->cuenum->isReadOnly());
        // Editing keeps the slot; a new cue goes to the end of the list, wherever it stands in the
        // running order.
        const int16_t slot = c.mode == kEditEdit ? five : static_cast<int16_t>(show().cueList.size() - 1);
        EXPECT_EQ(cue(show(), slot).cueNumber, c.stored);
        // Checks the record and the list against each other: the row that the cue names must carry
        // the key with its number.
        EXPECT_EQ(list()->rowKey(list()->row(cue(show(), slot).listRow)), QString("Q") + c.stored);
        if (c.mode == kEditEdit) {
            // The trigger list shows a change of number, so it is refreshed when the stored number
            // differs from the old 5.00 and left alone otherwise.
            EXPECT_EQ(calls().contains("extTrig.refreshTrigList"), QString(c.stored) != "5.00");
        }
        EXPECT_TRUE(prompter().boxes().empty());
    }
}

TEST_F(EditTest, AddAndInsertLinkTheCueIntoTheRunningOrderAndTheList) {
    const int16_t a = appendCue(show(), "1.00");
    const int16_t b = appendCue(show(), "2.00");
    showList();
    // Makes 2.00 the current cue in row 3, so that the insert above it below has a marker to move.
    cuePositions().currentCue = b;
    cuePositions().currentRow = 3;

    Edit* e = openAdd();
    e->cuename->setText("Finale");
    e->linktime->setText("10");  // no target: an added cue does not link
    e->OK_Click();
    const auto added = static_cast<int16_t>(show().cueList.size() - 1);
    EXPECT_EQ(cue(show(), b).nextCue, added);
    EXPECT_EQ(cue(show(), added).prevCue, b);
    EXPECT_EQ(cue(show(), added).nextCue, kEndOfChain);
    EXPECT_EQ(cue(show(), added).linkTo, 0);
    // The time counts down to a next cue, and an added cue is the last one, so the typed 10 is
    // dropped.
    EXPECT_EQ(cue(show(), added).linkTime, 0.0f);
    EXPECT_EQ(cuePositions().selectedCue, added);
    EXPECT_EQ(list()->SelectedCue->text(), "3.00");
    EXPECT_EQ(list()->linktime->text(), "0");
    EXPECT_EQ(list()->cuelistlv->currentItem(), list()->row(4));
    EXPECT_EQ(list()->row(4)->text(cues::colDescription), "Finale");
    EXPECT_EQ(e->lastAct, "Act 1");
    EXPECT_TRUE(calls().contains("clist.updateModules"));

    calls().clear();
    e = openInsert(a);
    e->linktime->setText("10");  // an inserted cue links to the next after 10 s
    e->actCombo->setEditText("Act 2");
    e->OK_Click();
    const auto inserted = static_cast<int16_t>(show().cueList.size() - 1);
    // The slots stay as they were given out; the insert shows in the chain alone.
    EXPECT_EQ(cues::runningOrder(show()), (std::vector<int16_t>{0, a, inserted, b, added}));
    EXPECT_EQ(cue(show(), inserted).cueNumber, "1.10");
    EXPECT_EQ(cue(show(), inserted).linkTime, 10.0f);
    // The field rewrites the time with two decimals, while the list shows it in its short form.
    EXPECT_EQ(e->linktime->text(), "10.00");
    EXPECT_EQ(list()->linktime->text(), "10s");
    QStringList cells;
    // Joins marker, number and link of each row into one text, so that a single comparison covers
    // the order, the marker and the links.
    for (int r = 1; r <= list()->rowCount(); ++r)
        cells << list()->row(r)->text(cues::colMarker) + list()->row(r)->text(cues::colCueNo) + "|" +
                     list()->row(r)->text(cues::colLink);
    // The current cue keeps its marker; its row moved down.
    EXPECT_EQ(cells, (QStringList{"0.00|", "1.00|", "1.10|NEXT", ">2.00|", "3.00|"}));
    // The current cue keeps its slot, but its row must follow the insert, or the position would
    // name the row of the wrong cue.
    EXPECT_EQ(cuePositions().currentRow, 4);
    EXPECT_EQ(cuePositions().selectedCue, inserted);
    EXPECT_EQ(list()->cuelistlv->currentItem(), list()->row(3));
    EXPECT_EQ(e->lastAct, "Act 2");
    EXPECT_TRUE(show().actNames.exists("Act 2"));
    // Keeps the calls of the other modules and drops those whose name begins with load. The
    // comparison covers their order as well and shows that each is told once.
    EXPECT_EQ(calls().filter(QRegularExpression("^(Comments|WavPlayer|MIDIControl|DSplayer|MSC|midiSeq|serial)\\.(?!load)")),
              (QStringList{"Comments.UpdateComments", "WavPlayer.SelWave", "MIDIControl.UpdateMIDI",
                           "DSplayer.updatedsplayer", "MSC.updatemsc", "midiSeq.updateSeqView", "serial.updateSerial"}));

    // Editing the last cue: a link time needs a next cue to count.
    e = openEdit(added);
    e->linktime->setText("10");
    e->linkto->setText("1");
    e->OK_Click();
    EXPECT_EQ(cue(show(), added).linkTo, a);
    EXPECT_EQ(cue(show(), added).linkTime, 0.0f);
    // With the time dropped, the link alone remains in the row.
    EXPECT_EQ(list()->row(5)->text(cues::colLink), "1.00");
    EXPECT_EQ(list()->row(5)->text(cues::colTime), "");
}

TEST_F(EditTest, ANewCueTakesTheLastFreedSlot) {
    appendCue(show(), "1.00");
    const int16_t seven = appendCue(show(), "2.00");
    const int16_t twelve = appendCue(show(), "3.00");
    // Unlink 2.00 and 3.00 as a delete leaves them.
    cue(show(), 1).nextCue = kEndOfChain;
    for (int16_t slot : {seven, twelve}) {
        // A deleted record stays in the list, marked by its number and its nextCue, so that the
        // slots of the other cues do not shift.
        cue(show(), slot) = CueRecord{};
        cue(show(), slot).cueNumber = "997";
        cue(show(), slot).nextCue = kDeletedNextCue;
    }
    // The list works as a stack whose first entry, 0, is no free slot. The last entry, the slot of
    // 3.00, is therefore taken first.
    show().freeCues = {0, seven, twelve};
    openAdd()->OK_Click();
    EXPECT_EQ(cue(show(), 1).nextCue, twelve);
    // The new number follows 1.00, the last cue of the chain; the 997 in the deleted records does
    // not count.
    EXPECT_EQ(cue(show(), twelve).cueNumber, "2.00");
    EXPECT_EQ(show().freeCues, (std::vector<int16_t>{0, seven}));
    EXPECT_EQ(show().cueList.size(), 4u);

    // With just the 0 left nothing is free, so the cue list grows by one.
    show().freeCues = {0};
    openAdd()->OK_Click();
    EXPECT_EQ(show().cueList.size(), 5u);
    EXPECT_EQ(cue(show(), 4).cueNumber, "3.00");
}

TEST_F(EditTest, ActNamesFollowTheCommitsAndAnEmptyActBecomesDefault) {
    const int16_t a = appendCue(show(), "1.00");
    const int16_t b = appendCue(show(), "2.00");
    cue(show(), b).act = "Act 2";
    cue(show(), a).act = "";
    // Collects the names from the cues and, on the way, writes "<default>" into the record that
    // had no act.
    editor()->buildActNames();
    EXPECT_EQ(cue(show(), a).act, "<default>");
    // Act 1 comes first although neither of the two cues belongs to it.
    EXPECT_EQ(show().actNames.keys(), (std::vector<QString>{"Act 1", "<default>", "Act 2"}));

    // The only cue of Act 2 moves to Act 3.
    Edit* e = openEdit(b);
    EXPECT_EQ(e->actCombo->count(), 3);
    e->actCombo->setEditText("Act 3");
    e->OK_Click();
    // A name goes with its last cue, and the new one joins at the end.
    EXPECT_EQ(show().actNames.keys(), (std::vector<QString>{"Act 1", "<default>", "Act 3"}));

    // An empty act box stores "<default>" and shows it; Act 1 stays with no cue.
    e = openAdd();
    e->actCombo->setEditText("");
    e->OK_Click();
    EXPECT_EQ(cue(show(), 3).act, "<default>");
    EXPECT_EQ(e->actCombo->currentText(), "<default>");
    EXPECT_TRUE(show().actNames.exists("Act 1"));
}

// ---- Committing: triggers ---------------------------------------------------------

TEST_F(EditTest, ANoteOnHeldByAnotherCueIsTakenOnlyWhenTheOperatorAgrees) {
    appendCue(show(), "1.00");
    const int16_t holder = appendCue(show(), "2.00");
    cue(show(), holder).trigType = 1;
    cue(show(), holder).trigNote = 60;
    // The map leads from a note to the slot of its cue. Record and map must agree, so the test
    // fills both.
    show().midiTrigMap[60].noteCue = holder;

    Edit* e = openAdd();
    const Snapshot before = snapshot();
    e->selectTrigger(1);
    // The entries start at note 0, so the index equals the note.
    e->noteoncombo->setCurrentIndex(60);
    prompter().msgAnswers = {MsgAnswer::No};
    e->OK_Click();
    const PromptRecord& box = onlyBox();
    EXPECT_EQ(box.title, "Overwrite Trigger");
    EXPECT_EQ(box.text, "MIDI Trigger: Note On [60]  is currently assigned to Cue 2.00. Do you wish to continue and "
                        "overwrite this trigger?");
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(editState().editMode, kEditAdd);
    // Answering No must come before any change: the show is as it was, and the editor stays open
    // in the same mode.
    EXPECT_TRUE(snapshot() == before);

    prompter().clear();
    prompter().msgAnswers = {MsgAnswer::Yes};
    e->OK_Click();  // OK again runs the commit from the start
    EXPECT_FALSE(editorOpen());
    const auto added = static_cast<int16_t>(show().cueList.size() - 1);
    EXPECT_EQ(show().midiTrigMap[60].noteCue, added);
    EXPECT_EQ(cue(show(), added).trigType, 1);
    // The holder loses its trigger type but keeps the note number, which has no effect without the
    // type.
    EXPECT_EQ(cue(show(), holder).trigType, 0);
    EXPECT_EQ(cue(show(), holder).trigNote, 60);
    EXPECT_EQ(prompter().boxes().size(), 1u);
}

TEST_F(EditTest, AProgramChangeIsAskedAboutAsShownAndStoredAsTheProgramInEveryMode) {
    settings().cuePC0 = 1;
    // The commit has a path for each mode, and the question, the record and the map must come out
    // the same in all three.
    for (int16_t mode : {kEditAdd, kEditInsert, kEditEdit}) {
        SCOPED_TRACE(mode);
        show() = Show{};
        cuePositions() = CuePositions{};
        editState() = EditState{};
        const int16_t first = appendCue(show(), "1.00");
        const int16_t holder = appendCue(show(), "2.00");
        const int16_t edited = appendCue(show(), "3.00");
        cue(show(), holder).trigType = 2;
        cue(show(), holder).trigPC = 5;
        show().midiTrigMap[5].pcCue = holder;
        Edit* e = mode == kEditAdd ? openAdd() : mode == kEditInsert ? openInsert(first) : openEdit(edited);
        e->selectTrigger(2);
        // Entry 5 is program 5 and reads 6. The question uses the shown number, while the record
        // and the map use 5.
        e->pccombo->setCurrentIndex(5);
        EXPECT_EQ(e->pccombo->currentText(), "6");
        prompter().clear();
        prompter().msgAnswers = {MsgAnswer::Yes};
        e->OK_Click();
        EXPECT_EQ(onlyBox().text, "MIDI Trigger: Program Change [6] is currently assigned to Cue 2.00. Do you wish to "
                                  "continue and overwrite this trigger?");
        const int16_t slot = mode == kEditEdit ? edited : static_cast<int16_t>(show().cueList.size() - 1);
        EXPECT_EQ(cue(show(), slot).trigType, 2);
        EXPECT_EQ(cue(show(), slot).trigPC, 5);
        EXPECT_EQ(show().midiTrigMap[5].pcCue, slot);
        EXPECT_EQ(cue(show(), holder).trigType, 0);
    }
}

TEST_F(EditTest, EveryTimecodeFiresOneCueAndEditingMovesATriggerCleanly) {
    const int16_t a = appendCue(show(), "1.00");
    const int16_t b = appendCue(show(), "2.00");
    cue(show(), a).trigType = 3;
    cue(show(), a).mtcSecs = 10;
    // The key is hours, minutes, seconds and frames with two digits each, so ten seconds give
    // 00001000.
    show().tcDict.add("00001000", a);
    cue(show(), b).trigType = 1;
    cue(show(), b).trigNote = 60;
    show().midiTrigMap[60].noteCue = b;

    // A new cue on the timecode of 1.00 is refused.
    Edit* e = openAdd();
    const Snapshot before = snapshot();
    e->selectTrigger(3);
    e->secscombo->setCurrentIndex(10);
    e->OK_Click();
    const PromptRecord& box = onlyBox();
    EXPECT_EQ(box.title, "Duplicate timecode");
    EXPECT_EQ(box.text, "Each cue must be referenced to a unique timecode value!");
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_TRUE(editorOpen());
    // A timecode in use is refused outright, whereas a MIDI trigger may be taken over after a
    // question.
    EXPECT_TRUE(snapshot() == before);
    e->Cancel_Click();

    // Editing a cue and keeping its own trigger asks nothing.
    for (int16_t slot : {a, b}) {
        prompter().clear();
        openEdit(slot)->OK_Click();
        // A cue must not count as the holder that stands in its own way, so no box may appear for
        // its own note or timecode.
        EXPECT_TRUE(prompter().boxes().empty());
        EXPECT_FALSE(editorOpen());
    }
    // After OK the unchanged triggers must be registered again, or the cues would keep them in
    // their records without firing.
    EXPECT_EQ(show().tcDict.item("00001000"), a);
    EXPECT_EQ(show().midiTrigMap[60].noteCue, b);

    // 2.00 from Note On 60 to timecode 00:00:20:05.
    e = openEdit(b);
    e->selectTrigger(3);
    e->secscombo->setCurrentIndex(20);
    e->framescombo->setCurrentIndex(5);
    e->OK_Click();
    // Zero means that no cue holds the note. Without this the old note would still lead to 2.00
    // after its move to timecode.
    EXPECT_EQ(show().midiTrigMap[60].noteCue, 0);
    EXPECT_EQ(show().tcDict.item("00002005"), b);
    EXPECT_EQ(cue(show(), b).trigType, 3);
    EXPECT_EQ(cue(show(), b).trigNote, 60);  // the list's position is kept

    // Opening 1.00 frees its timecode while it is edited; Cancel puts it back.
    e = openEdit(a);
    EXPECT_FALSE(show().tcDict.exists("00001000"));
    e->Cancel_Click();
    EXPECT_EQ(show().tcDict.item("00001000"), a);
    // One key for each of the two cues: the cancelled edit has neither lost its key nor left a
    // second one.
    EXPECT_TRUE(snapshot().tcKeys.size() == 2);
}

TEST_F(EditTest, EditingInTheExpandedViewRedrawsTheEventRowsAsTheTriggerComesOrGoes) {
    settings().expandedView = true;
    const int16_t a = appendCue(show(), "1.00");
    const int16_t b = appendCue(show(), "2.00");
    cue(show(), b).trigType = 1;
    cue(show(), b).trigNote = 7;
    show().midiTrigMap[7].noteCue = b;
    // Runs one edit from opening to OK and returns the logged calls that redraw event rows, in
    // order. The log is cleared first, so a result belongs to its own edit.
    auto commitEdit = [&](int16_t slot, int trigger, int note) {
        calls().clear();
        Edit* e = openEdit(slot);
        e->selectTrigger(trigger);
        e->noteoncombo->setCurrentIndex(note);
        // The answer is needed just for the edit that takes the note of 2.00; the others ask
        // nothing.
        prompter().msgAnswers = {MsgAnswer::Yes};
        e->OK_Click();
        return calls().filter(QRegularExpression("^clist\\.(add|del|edit)expanded|removeExItem"));
    };
    // The call depends on the trigger before and after: none to none edits the rows, none to a
    // note adds one, one note to another edits again, and a note to none deletes it.
    EXPECT_EQ(commitEdit(a, 0, 0), QStringList{"clist.editexpanded"});
    EXPECT_EQ(commitEdit(a, 1, 3), QStringList{"clist.addexpanded"});
    EXPECT_EQ(commitEdit(a, 1, 4), QStringList{"clist.editexpanded"});
    // Taking 2.00's note: 1.00 keeps a trigger, 2.00 loses its trigger row.
    EXPECT_EQ(commitEdit(a, 1, 7), (QStringList{"clist.editexpanded", QString("clist.removeExItem(%1)").arg(b)}));
    EXPECT_EQ(commitEdit(a, 0, 0), QStringList{"clist.delexpanded"});
}


}  // namespace
