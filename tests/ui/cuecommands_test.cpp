// The main window's cue commands: its menu items and toolbar buttons run the
// cue list's and the cue editor's operations.
#include "cues/edittest.h"
#include "cues/engine/goengine.h"
#include "cues/operatortest.h"
#include "ui/zel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace zel;
using zel::test::appendCue;
using zel::test::cue;
using zel::test::EditTest;
using zel::test::OperatorTest;

namespace {

using NavigationTest = OperatorTest;
using CueKeysTest = OperatorTest;

// Each command is fired through its QAction, as a menu, a key or a toolbar button would fire it,
// and judged by where the current cue ends up: 0 while GO is refused, then 1 and 2 by the two GOs,
// back to 1 by the previous-cue command and to 0 by the restart.
TEST_F(NavigationTest, TheMainWindowsCueCommandsReachTheCueList) {
    load(4);
    zel::Zel* main = reg().main<zel::Zel>();
    ASSERT_NE(main, nullptr);
    // trigger() does nothing on a disabled action, which would look just like a command that was
    // refused, so the enabled state is asserted first. A failed assertion leaves only this lambda,
    // and the test carries on.
    auto run = [&](QAction* a, const char* what) {
        ASSERT_NE(a, nullptr) << what;
        ASSERT_TRUE(a->isEnabled()) << what;
        a->trigger();
    };
    // GO is Space in the list: only while the list is shown and no editor holds the screen.
    reg().hideWindow(WindowId::clist);
    // The action stays enabled while the list is hidden. The refusal happens when the command
    // runs, so only the unchanged position shows it.
    run(main->action(Cmd::mnuSendcue), "F12 hidden");
    EXPECT_EQ(cuePositions().currentCue, 0);
    reg().showWindow(WindowId::clist);
    // Tall enough for a GO to scroll half a page ahead: in a list shorter
    // than its header area that step fails and the GO shows its box.
    list->resizeOuterTwips(7605, 7950);
    // The flag is set by hand, with no real dialog opened, and has to be cleared again before the
    // next GO is expected to work.
    reg().modalOpen = true;
    run(main->action(Cmd::mnuSendcue), "F12 modal");
    EXPECT_EQ(cuePositions().currentCue, 0);
    reg().modalOpen = false;
    run(main->action(Cmd::mnuSendcue), "F12");
    EXPECT_EQ(cuePositions().currentCue, 1);
    time().advance(150);
    run(main->action(Cmd::tbGo), "toolbar GO");
    EXPECT_EQ(cuePositions().currentCue, 2);
    run(main->action(Cmd::mnuSendPrev), "F11");
    EXPECT_EQ(cuePositions().currentCue, 1);
    run(main->action(Cmd::mnuRestart), "F5");
    EXPECT_EQ(cuePositions().currentCue, 0);

    // A column switch flips its setting and its tick.
    QAction* time = main->action(Cmd::mnuColTime);
    // Read before the trigger, because the expected value is derived from it: 1 becomes 0 and 0
    // becomes 1, so the check holds whichever way the setting starts. The local action above also
    // hides the fixture's time() from here on.
    const int16_t before = settings().colTime;
    run(time, "Time column");
    EXPECT_EQ(settings().colTime, before == 1 ? 0 : 1);
    EXPECT_EQ(time->isChecked(), settings().colTime == 1);
}

// One editor goes through four sessions on the same list: add, insert, edit and a cancelled edit.
// Each starts from the rows the one before left behind, so the sessions cannot be reordered
// without changing the expected texts.
TEST_F(EditTest, AnOperatorAddsInsertsAndEditsCuesAtTheWidgets) {
    const int16_t a = appendCue(show(), "1.00", "House to half");
    appendCue(show(), "2.00", "Preset");
    Zel* z = reg().main<Zel>();
    z->show();
    clist* l = showList();
    auto rowTexts = [&] {
        QStringList rows;
        // Rows count from 1, and cue 1.00 is in row 2. Starting there keeps row 1 out of the
        // expected texts.
        for (int r = 2; r <= l->rowCount(); ++r)
            rows << l->row(r)->text(cues::colCueNo) + " " + l->row(r)->text(cues::colDescription);
        return rows;
    };
    Edit* e = editor();
    // The editor sits in an MDI subwindow, so both the frame and the widget must be visible. The
    // cast gives null if the parent is no subwindow, and that counts as not visible.
    auto editorVisible = [&] {
        auto* frame = qobject_cast<QMdiSubWindow*>(e->parentWidget());
        return frame && frame->isVisible() && e->isVisible();
    };

    // Add: the cue list's "+" button, a description typed, Enter.
    QTest::mouseClick(l->AddCue, Qt::LeftButton);
    ASSERT_TRUE(editorVisible());
    EXPECT_EQ(e->cuenum->text(), "3.00");
    e->cuename->selectAll();
    QTest::keyClicks(e->cuename, "Curtain down");
    QTest::keyClick(e->cuename, Qt::Key_Escape);  // does nothing
    EXPECT_TRUE(editorVisible());
    QTest::keyClick(e->cuename, Qt::Key_Return);
    EXPECT_FALSE(editorVisible());
    EXPECT_EQ(rowTexts(), (QStringList{"1.00 House to half", "2.00 Preset", "3.00 Curtain down"}));

    // Insert after 1.00 from the Cue menu, triggered by Note On 64 chosen
    // with the mouse and the keyboard, committed with the OK button.
    l->cuelistlv->setCurrentItem(l->row(2));
    z->action(Cmd::mnuInsert)->trigger();
    ASSERT_TRUE(editorVisible());
    // The number offered lies between the current row's 1.00 and the following 2.00, whereas
    // adding at the end offered the next whole number, 3.00.
    EXPECT_EQ(e->cuenum->text(), "1.10");
    QTest::mouseClick(e->Option2, Qt::LeftButton);
    EXPECT_TRUE(e->noteoncombo->isEnabled());
    EXPECT_FALSE(e->timecodeframe->isEnabled());
    e->noteoncombo->setFocus();
    QTest::keyClicks(e->noteoncombo, "64");
    EXPECT_EQ(e->noteoncombo->currentText(), "64");
    e->cuename->selectAll();
    QTest::keyClicks(e->cuename, "Thunder");
    QTest::mouseClick(e->OK, Qt::LeftButton);
    EXPECT_FALSE(editorVisible());
    EXPECT_EQ(rowTexts(), (QStringList{"1.00 House to half", "1.10 Thunder", "2.00 Preset", "3.00 Curtain down"}));
    // The slot is kept because it still names this cue after the edit below changes its number
    // from 1.10 to 1.50.
    const int16_t thunder = cuePositions().selectedCue;
    // The trigger map is indexed by note number, and its entry holds the slot of the cue to fire,
    // not the cue number.
    EXPECT_EQ(show().midiTrigMap[64].noteCue, thunder);
    EXPECT_EQ(l->statusPanels[1]->text(), "Trigger: Note ON [64]");

    // Edit it from the Cue menu: a new number, a colour, Jump Over.
    prompter().colourAnswers = {QColor(0, 128, 255)};
    z->action(Cmd::mnuEditCue)->trigger();
    ASSERT_TRUE(editorVisible());
    EXPECT_EQ(e->cuename->text(), "Thunder");
    EXPECT_TRUE(l->isEnabled() == false);
    e->cuenum->selectAll();
    QTest::keyClicks(e->cuenum, "1.5");
    // The number is put into its two-decimal form when the field loses focus, 1.5 becoming 1.50,
    // so the event is sent straight to the widget without moving the real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e->cuenum, &out);
    EXPECT_EQ(e->cuenum->text(), "1.50");
    QTest::mouseClick(e->cueColour, Qt::LeftButton);
    EXPECT_EQ(prompter().records.back().title, "Set Cue Colour");
    EXPECT_EQ(e->cuename->palette().color(QPalette::Text), QColor(0, 128, 255));
    QTest::mouseClick(e->jump, Qt::LeftButton);
    QTest::keyClick(e->pagenum, Qt::Key_Enter);
    EXPECT_FALSE(editorVisible());
    EXPECT_TRUE(l->isEnabled());
    EXPECT_EQ(rowTexts(), (QStringList{"1.00 House to half", "1.50 Thunder", "2.00 Preset", "3.00 Curtain down"}));
    // Row keys are "Q" followed by the cue number, so a renumbered cue must be found under its new
    // key and no longer under the old one.
    EXPECT_EQ(l->rowByKey("Q1.50"), l->row(3));
    EXPECT_EQ(l->rowByKey("Q1.10"), nullptr);
    EXPECT_TRUE(cue(show(), thunder).jumpOver);
    // Colours are stored with blue in the high byte and red in the low one: red 0, green 128 and
    // blue 255 give 0xFF8000.
    EXPECT_EQ(cue(show(), thunder).colour, 0xFF8000);
    // The number of a cue marked Jump Over is drawn grey, even though the cue has a colour of its
    // own.
    EXPECT_EQ(l->row(3)->foreground(cues::colCueNo).color(), QColor(200, 200, 200));

    // The close box does nothing while the program runs; Cancel leaves the cue alone.
    l->cuelistlv->setCurrentItem(l->row(2));
    z->action(Cmd::mnuEditCue)->trigger();
    qobject_cast<QMdiSubWindow*>(e->parentWidget())->close();
    EXPECT_TRUE(editorVisible());
    e->cuename->setText("Changed my mind");
    QTest::mouseClick(e->Cancel, Qt::LeftButton);
    EXPECT_FALSE(editorVisible());
    EXPECT_EQ(cue(show(), a).description, "House to half");
    // The colour prompt is in the records but does not count as a box, so this holds for the whole
    // test.
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(NavigationTest, TheCueListMenuRunsTheOperations) {
    load(4);
    zel::Zel* main = reg().main<zel::Zel>();
    auto run = [&](Cmd item) {
        QAction* a = main->action(item);
        ASSERT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        a->trigger();
    };
    run(Cmd::mnuQsendNext);
    EXPECT_EQ(cuePositions().currentCue, 1);
    // Row 1 belongs to slot 0, so row 4 selects slot 3 and row 2 selects slot 1.
    list->cuelistlv_ItemClick(list->row(4));
    run(Cmd::mnuQsendCue);
    EXPECT_EQ(cuePositions().currentCue, 3);
    list->cuelistlv_ItemClick(list->row(2));
    run(Cmd::mnuQstandby);
    EXPECT_EQ(cuePositions().standbyCue, 1);
    run(Cmd::mnuQNextAct);  // one act only
    EXPECT_EQ(cuePositions().currentCue, 3);

    // The event pop-up asks first; No leaves everything.
    const int rows = list->rowCount();
    prompter().msgAnswers = {MsgAnswer::No};
    run(Cmd::mnuQEdelete);
    EXPECT_EQ(prompter().lastBox()->text, "Are you sure you want to delete the selected event?");
    EXPECT_EQ(prompter().lastBox()->title, "Delete Event");
    EXPECT_EQ(list->rowCount(), rows);
    // Delete Cue asks its own question and removes the selected cue.
    list->cuelistlv_ItemClick(list->row(2));
    prompter().msgAnswers = {MsgAnswer::Yes};
    run(Cmd::mnuQdelete);
    EXPECT_EQ(prompter().lastBox()->title, "Delete Cue");
    // The count was taken before both deletions, so one row fewer means the refused event deletion
    // removed nothing and Delete Cue took exactly one.
    EXPECT_EQ(list->rowCount(), rows - 1);
}

TEST_F(CueKeysTest, TheRightButtonPopsUpTheEventMenuOnlyOverARowWithAnEventRowSelected) {
    load(2);
    QTreeWidgetItem* event = list->appendRow();
    event->setText(cues::colDescription, "-MID: Note On");
    event->setText(cues::colArraypos, "1");
    // Sized and shown first, since the row's rectangle and the viewport height read below come
    // from the laid-out view.
    list->resize(600, 400);
    list->show();
    QMenu* q = reg().mainWindow()->popupMenu(Popup::mnuQ);
    QMenu* qe = reg().mainWindow()->popupMenu(Popup::mnuQE);
    const QRect onRow = list->cuelistlv->visualItemRect(list->row(2));
    const QPoint empty(5, list->cuelistlv->viewport()->height() - 5);

    struct Case {
        QTreeWidgetItem* selected;
        QPoint at;
        QMenu* menu;
    };
    // The event menu needs both conditions. A selected cue row gives the cue menu even over a row,
    // and a selected event row gives it over the empty area.
    const Case cases[] = {{list->row(2), onRow.center(), q}, {event, onRow.center(), qe}, {event, empty, q}};
    for (const Case& c : cases) {
        list->cuelistlv->setCurrentItem(c.selected);
        list->cuelistlv_MouseUp(1, 0, c.at.x(), c.at.y());
        EXPECT_FALSE(q->isVisible() || qe->isVisible()) << "only the right button";
        list->cuelistlv_MouseUp(2, 0, c.at.x(), c.at.y());
        EXPECT_TRUE(c.menu->isVisible());
        EXPECT_EQ((c.menu == q ? qe : q)->isVisible(), false);
        // Both menus are closed before the next case, or one still open would fail its check that
        // the left button opens nothing.
        q->hide();
        qe->hide();
    }
}

}  // namespace

namespace {

using CuelistOperationsTest = zel::test::OperatorTest;

TEST_F(CuelistOperationsTest, TheMixerProgramChangeItemsRunReplicateAndOpenTheOffsetDialog) {
    load(2);
    zel::Zel* main = reg().main<zel::Zel>();
    main->setShowMenus();
    for (Cmd c : {Cmd::mnuReplicatePC, Cmd::mnuOffsetPC}) ASSERT_TRUE(main->action(c)->isEnabled());
    // Emptied so that the exact comparison below sees only what the replicate item calls, and a
    // second call to the MIDI control would fail it.
    calls().clear();
    main->action(Cmd::mnuReplicatePC)->trigger();
    EXPECT_EQ(fakes.callsTo("MIDIControl"), QStringList{"MIDIControl.replicateMixerPC"});
    main->action(Cmd::mnuOffsetPC)->trigger();
    EXPECT_TRUE(reg().windowShown(WindowId::offsetPC));
}

}  // namespace
