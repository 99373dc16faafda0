/*
 * Drives the cue list window over a real show, with the expanded view, MIDI control and Zel
 * replaced by fakes. A typical test appends cues, loads the window through the registry, changes
 * cue records, positions or settings directly, then calls a window method and reads the row texts,
 * column widths, boxes or recorded calls. The show, settings and positions are shared state that
 * the window reads when it builds or refreshes, so what the load should see has to be set before
 * it, and a later change needs the matching update call. Rows count from 1 and row 1 is the header
 * cue 0.00, so a cue's row differs from its slot in the show.
 */
#include "core/commandtable.h"
#include "core/positions.h"
#include "core/settings.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuemove.h"
#include "cues/editstate.h"
#include "cues/engine/goengine.h"
#include "fakes/expandedview.h"
#include "fakes/mainwindow.h"
#include "fakes/midicontrol.h"
#include "fakes/zel.h"
#include "cues/showbuilder.h"
#include "support/zeltest.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

using namespace zel;
using namespace zel::cues;
using zel::test::appendCue;
using zel::test::cue;
using zel::test::setAutoFollow;

namespace {

// The tests address cues by slot and rows by number. With the small show in its initial order,
// 1.00 to 3.00 stand on rows 2 to 4, below the header cue in slot 0.
class ClistTest : public zel::test::ZelTest {
protected:
    void SetUp() override {
        // The base set-up runs first, and the fakes are put in place before a test loads the
        // window that uses them.
        ZelTest::SetUp();
        fakes.use<IExpandedView>();
        fakes.use<IMIDIControl>();
        fakes.use<IZel>();
    }
    // A small show: 1.00, 2.00 (links to 3.00 after 4 s), 3.00 on page 12.
    void smallShow() {
        Show& s = show();
        c1 = appendCue(s, "1.00", "House to half");
        c2 = appendCue(s, "2.00", "Preset");
        c3 = appendCue(s, "3.00", "Blackout");
        // A link holds the slot of its target, not the cue number; the window turns it back into
        // "3.00" for the Link column.
        cue(s, c2).linkTo = c3;
        cue(s, c2).linkTime = 4;
        cue(s, c3).page = "12";
    }
    // The load already builds the rows, so cues appended after it stay out of the list until
    // UpdateCuelist or addnewlistitem runs.
    clist* load() { return reg().get<clist>(WindowId::clist); }
    // Collects a row's cells in column order (marker, number, description, link, slot, time, page,
    // Mem), so one comparison covers the whole row.
    static QStringList rowCells(const QTreeWidgetItem* item) {
        QStringList cells;
        for (int c = 0; c < kColumnCount; ++c) cells << item->text(c);
        return cells;
    }
    // Slots as returned by appendCue. They are 0, the header cue's slot, until smallShow() has
    // run.
    int16_t c1 = 0, c2 = 0, c3 = 0;
};

TEST_F(ClistTest, LoadBuildsTheRowsWithKeysMarkerAndListRows) {
    smallShow();
    clist* w = load();
    ASSERT_NE(w, nullptr);
    // Three cues and the header cue make four rows.
    ASSERT_EQ(w->rowCount(), 4);
    // Nothing has fired yet, so the header cue is the current one and carries the ">" marker.
    EXPECT_EQ(rowCells(w->row(1)), (QStringList{">", "0.00", "...", "", "0", "", "", ""}));
    EXPECT_EQ(rowCells(w->row(2)), (QStringList{"", "1.00", "House to half", "", QString::number(c1), "", "", ""}));
    EXPECT_EQ(rowCells(w->row(3)), (QStringList{"", "2.00", "Preset", "3.00", QString::number(c2), "4s", "", ""}));
    EXPECT_EQ(rowCells(w->row(4)), (QStringList{"", "3.00", "Blackout", "", QString::number(c3), "", "12", ""}));
    // A row's key is "Q" followed by its cue number. Both directions are checked, key to row and
    // row to key, because a wrong entry could break just one of them.
    for (auto [key, r] : {std::pair{"Q0.00", 1}, {"Q1.00", 2}, {"Q2.00", 3}, {"Q3.00", 4}}) {
        EXPECT_EQ(w->rowByKey(key), w->row(r)) << key;
        EXPECT_EQ(w->rowKey(w->row(r)), key);
    }
    // The build writes each row number back into the cue record; other tests here find a cue's row
    // through listRow.
    EXPECT_EQ(cue(show(), c3).listRow, 4);
    EXPECT_EQ(w->cuelistlv->currentItem(), w->row(1));
    EXPECT_EQ(w->SelectedCue->text(), "0.00");
    EXPECT_EQ(w->currentcue->text(), "0.00");
    EXPECT_EQ(w->showname->text(), "newshow.zel");
    EXPECT_TRUE(reg().windowLoaded(WindowId::clist));
    // Loading and showing are separate states: after load() the window exists with its rows but is
    // not on screen.
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_EQ(w->windowTitle(), "Cuelist");
    QStringList headers;
    for (int c = 0; c < kColumnCount; ++c) headers << w->cuelistlv->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"", "Cue", "Description", "Link", "arraypos", "Time", "Page", "Mem"}));
}

TEST_F(ClistTest, RebuildFollowsTheCurrentCueAndDropsTheStandby) {
    smallShow();
    clist* w = load();
    CuePositions& p = cuePositions();
    // Reorder: header -> 3.00 -> 1.00 -> 2.00; 1.00 current, 2.00 standby.
    cue(show(), 0).nextCue = c3;
    // 1.00 still points to 2.00 from the time it was appended, so changing three pointers is
    // enough. The prevCue fields stay as they were; the expected order follows nextCue alone.
    cue(show(), c3).nextCue = c1;
    cue(show(), c2).nextCue = kEndOfChain;
    p.currentCue = c1;
    // In the new order the header is row 1, 3.00 is row 2 and 1.00 is row 3.
    p.currentRow = 3;
    p.standbySet = true;
    p.standbyCue = c2;
    // The standby mark is written by hand to give the rebuild something to drop. Row 4 still shows
    // 3.00 here and becomes 2.00 afterwards.
    w->row(4)->setText(colMarker, "!");
    w->UpdateCuelist();
    QStringList markers, numbers;
    for (int r = 1; r <= w->rowCount(); ++r) {
        markers << w->row(r)->text(colMarker);
        numbers << w->row(r)->text(colCueNo);
    }
    EXPECT_EQ(numbers, (QStringList{"0.00", "3.00", "1.00", "2.00"}));
    EXPECT_EQ(markers, (QStringList{"", "", ">", ""}));
    EXPECT_EQ(cue(show(), c1).listRow, 3);
    EXPECT_EQ(cue(show(), c2).listRow, 4);
    // The rebuild clears only the flag. standbyCue keeps its old slot, so it means something only
    // while standbySet is true.
    EXPECT_FALSE(p.standbySet);
    EXPECT_EQ(p.standbyCue, c2);
    EXPECT_EQ(w->rowByKey("Q2.00"), w->row(4));
}

TEST_F(ClistTest, RefreshMarksCurrentAndStandbyAndTheViewToggleKeepsCaptionAndSettingInStep) {
    smallShow();
    clist* w = load();
    CuePositions& p = cuePositions();
    p.currentCue = c1;
    p.standbySet = true;
    p.standbyCue = c3;
    // Only the cue slots were set above. The refresh works out the rows itself: 1.00 gives
    // currentRow 2, and the standby 3.00 gets its "!" on row 4.
    w->refreshCuelist();
    EXPECT_EQ(p.currentRow, 2);
    EXPECT_EQ(w->row(2)->text(colMarker), ">");
    EXPECT_EQ(w->row(4)->text(colMarker), "!");
    EXPECT_FALSE(settings().expandedView);

    // A click on any header toggles the view; the event rows come from the
    // expanded view's hook, once per cue after the header.
    emit w->cuelistlv->header()->sectionClicked(colPage);
    EXPECT_TRUE(settings().expandedView);
    EXPECT_EQ(w->windowTitle(), "Cuelist (Expanded)");
    EXPECT_EQ(calls().count("clist.addExpandedRows"), 3);
    emit w->cuelistlv->header()->sectionClicked(colCueNo);
    EXPECT_FALSE(settings().expandedView);
    EXPECT_EQ(w->windowTitle(), "Cuelist");
    EXPECT_TRUE(prompter().boxes().empty());
}

// Until the expanded view is built, its menu item is unavailable and a
// header click leaves the view (and the stored setting) as they are.
TEST_F(ClistTest, AHeaderClickSwitchesNothingWhileTheExpandedViewIsNotBuilt) {
    // The component has to go before load(), so that the window comes up with no expanded view to
    // switch to.
    reg().setComponent(WindowId::expandedView, nullptr);
    reg().reset();
    smallShow();
    clist* w = load();
    emit w->cuelistlv->header()->sectionClicked(colPage);
    EXPECT_FALSE(settings().expandedView);
    EXPECT_EQ(w->windowTitle(), "Cuelist");
    EXPECT_EQ(w->rowCount(), 4);
}

// The link bar is empty when nothing counts, never a busy bar.
TEST_F(ClistTest, TheLinkBarIsEmptyWhenNothingCounts) {
    smallShow();
    clist* w = load();
    LinkCountdown& countdown = w->goEngine().countdown();
    // A QProgressBar whose minimum and maximum are both 0 is drawn as a busy indicator; comparing
    // the two for equality catches that state.
    const auto busy = [&] { return w->linkprog->minimum() == w->linkprog->maximum(); };
    EXPECT_FALSE(busy()) << "after the load";
    // Counts from 2.00 towards 3.00 for 4000 ms in 40 bar steps, which is one step per tenth of a
    // second.
    countdown.start(c3, c2, 4000, 40);
    EXPECT_EQ(w->linkprog->maximum(), 40);
    countdown.cancel();
    EXPECT_FALSE(busy()) << "after a cancel";
    EXPECT_EQ(w->linkprog->value(), w->linkprog->minimum());
    // Zero steps, taken over as they are, would give the bar the range 0 to 0, which is the busy
    // state.
    countdown.start(c3, c2, 50, 0);  // a link under a twentieth of a second
    EXPECT_FALSE(busy()) << "while a link too short for the bar counts";
    countdown.stop();
}

TEST_F(ClistTest, HiddenColumnsStayZeroWidthAndCannotBeDraggedOpen) {
    smallShow();
    // Set before the load so that the first layout already hides these columns. The slot column
    // has no setting in this list, yet it is expected at zero width too.
    settings().colCue = settings().colLink = settings().colTime = settings().colPage = settings().colMem = 0;
    clist* w = load();
    // The drags below aim at pixel positions, so the header needs its real on-screen layout.
    w->show();
    QHeaderView* header = w->cuelistlv->header();
    for (int c : {colCueNo, colLink, colArraypos, colTime, colPage, colMemory}) EXPECT_EQ(header->sectionSize(c), 0) << c;
    EXPECT_GT(header->sectionSize(colMarker), 0);
    EXPECT_GT(header->sectionSize(colDescription), 0);

    // Presses at x, moves by dx and releases there, halfway down the header. The move event is
    // built by hand so that it carries the held left button; QHeaderView gives up a resize when a
    // move arrives with no button down.
    auto drag = [&](int x, int dx) {
        QWidget* vp = header->viewport();
        const int y = header->height() / 2;
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(x + dx, y), vp->mapToGlobal(QPointF(x + dx, y)),
                         Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x + dx, y));
    };
    // The divider left of Description belongs to the zero-width Cue column.
    drag(header->sectionViewportPosition(colDescription) + 1, 40);
    EXPECT_EQ(header->sectionSize(colCueNo), 0);
    // The divider right of Description starts the zero-width columns behind it.
    const int descEnd = header->sectionViewportPosition(colDescription) + header->sectionSize(colDescription);
    drag(descEnd + 1, 40);
    for (int c : {colLink, colArraypos, colTime, colPage, colMemory}) EXPECT_EQ(header->sectionSize(c), 0) << c;
    // A visible column still resizes by hand.
    const int before = header->sectionSize(colDescription);
    // One pixel inside the right edge still grips Description's own divider, so the column shrinks
    // by exactly the 30 pixels dragged.
    drag(descEnd - 1, -30);
    EXPECT_EQ(header->sectionSize(colDescription), before - 30);

    // Switched on again, a column is resizable; switched off, locked again.
    settings().colLink = 1;
    // Changing the setting alone moves nothing; Form_Resize applies the column settings again.
    w->Form_Resize();
    // The width is 87 twips per unit of list size at 15 twips a pixel. With a size of 10 that
    // would be 870 / 15 = 58 pixels.
    EXPECT_EQ(header->sectionSize(colLink), qRound(87.0 * settings().cuelistsize / 15));
    EXPECT_EQ(header->sectionResizeMode(colLink), QHeaderView::Interactive);
    const int linkBefore = header->sectionSize(colLink);
    drag(header->sectionViewportPosition(colLink) + linkBefore - 1, 25);
    EXPECT_EQ(header->sectionSize(colLink), linkBefore + 25) << "the column switched on again drags wider";
    // The slot column stays locked while its neighbour opens, so unlocking works per column.
    EXPECT_EQ(header->sectionResizeMode(colArraypos), QHeaderView::Fixed);
    EXPECT_EQ(header->sectionSize(colArraypos), 0);
}

TEST_F(ClistTest, ResizeKeepsTheMinimumSizeAndTheDescriptionMargin) {
    settings().cuelistsize = 10;
    clist* w = load();
    // Both values lie below the minimum, so Form_Resize has to enlarge the window in both
    // directions.
    w->resizeOuterTwips(3000, 1500);
    w->Form_Resize();
    // The width of 7605 twips is exactly 507 pixels. The height of 3505 is 233.67 pixels, rounded
    // to 234, which reads back as 3510.
    EXPECT_EQ(w->outerSizeTwips(), QSize(7605, 3510));  // 3505 twips, in whole pixels
    // Few rows: Description ends 80 twips short of the list's width.
    QHeaderView* header = w->cuelistlv->header();
    int sum = 0;
    for (int c = 0; c < kColumnCount; ++c) sum += header->sectionSize(c);
    // 80 / 15 is 5.33, so the gap is 5 pixels.
    EXPECT_EQ(w->cuelistlv->width() - sum, qRound(80 / 15.0));
    for (int i = 0; i < 20; ++i) appendCue(show(), QString::number(i + 1) + ".00");
    // The show now has 20 cues, giving 21 rows with the header. For this longer list the margin
    // grows to 350 twips, or 23 pixels.
    w->UpdateCuelist();
    sum = 0;
    for (int c = 0; c < kColumnCount; ++c) sum += header->sectionSize(c);
    EXPECT_EQ(w->cuelistlv->width() - sum, qRound(350 / 15.0));
}

TEST_F(ClistTest, MemColumnAsksTheMidiCommandWindowOnlyWhenShown) {
    smallShow();
    load();
    EXPECT_TRUE(calls().filter("getMixerPC").isEmpty());
    settings().colMem = 1;
    load()->UpdateCuelist();
    // One question per row, with the header cue's row included.
    EXPECT_EQ(calls().filter("MIDIControl.getMixerPC").size(), 4);
    EXPECT_TRUE(calls().contains(QString("MIDIControl.getMixerPC(%1)").arg(c3)));
}

// The MIDI Command window changed a cue's events: that cue's Mem cell alone
// shows the window's answer again.
TEST_F(ClistTest, ShowMemRedrawsOnlyThatCuesMemCell) {
    smallShow();
    settings().colMem = 1;
    clist* w = load();
    w->UpdateCuelist();
    // Both cues get an answer only after the rebuild. If showMem redrew more than the cell it was
    // asked for, 2.00 would show "7" instead of staying empty.
    fakes.of<IMIDIControl>().mixerPCs = {{c2, "7"}, {c3, "42"}};
    w->showMem(c3);
    const auto mem = [&](int16_t c) { return w->row(cue(show(), c).listRow)->text(colMemory); };
    EXPECT_EQ(mem(c3), "42");
    EXPECT_EQ(mem(c2), "");
}

// A drag and an open editor's hand-over of one test are gone for the next.
TEST_F(ClistTest, TheCueListsProcessStateIsFreshForTheNextTest) {
    smallShow();
    load();
    dragState().dragActive = true;
    dragState().dragCue = c2;
    editState().editMode = kEditEdit;
    editState().editCueIndex = c3;
    // Running the fixture's own TearDown and SetUp here plays the boundary between two tests.
    // SetUp must follow, because the test framework calls TearDown once more at the end.
    TearDown();
    SetUp();
    EXPECT_FALSE(dragState().dragActive);
    EXPECT_EQ(dragState().dragCue, 0);
    EXPECT_EQ(editState().editMode, kEditNone);
    EXPECT_EQ(editState().editCueIndex, 0);
}

TEST_F(ClistTest, StatusBarPanels) {
    expectSkipped(1);  // the broken chain's next-cue panel
    smallShow();
    clist* w = load();
    CuePositions& p = cuePositions();
    cue(show(), c3).trigType = 2;
    // The program number is stored counting from 0 and displayed counting from 1, so 5 reads as
    // [6].
    cue(show(), c3).trigPC = 5;
    // The first two panels describe the selected cue 3.00, while the third follows nextCue of the
    // current cue 1.00. Two different cues keep the sources apart.
    p.selectedCue = c3;
    p.currentCue = c1;
    // The selection was changed only in the positions, so the box that holds its number is filled
    // by hand.
    w->SelectedCue->setText("3.00");
    w->updatecuestatus();
    EXPECT_EQ(w->statusPanels[0]->text(), "Cue: 3.00, Page: 12");
    EXPECT_EQ(w->statusPanels[1]->text(), "Trigger: MIDI PC [6]");
    // 2.00 was given no page: the panel says 0 where the Page cell of its row stays blank.
    EXPECT_EQ(w->statusPanels[2]->text(), "Next Cue: 2.00, Page: 0");
    // An unknown trigger kind and a broken chain keep their panels' texts.
    cue(show(), c3).trigType = 9;
    // Slot 700 holds no cue of this show, so looking up the next cue fails. That is the one
    // skipped step announced at the top.
    cue(show(), c1).nextCue = 700;
    w->updatecuestatus();
    EXPECT_EQ(w->statusPanels[1]->text(), "Trigger: MIDI PC [6]");
    EXPECT_EQ(w->statusPanels[2]->text(), "Next Cue: 2.00, Page: 0");
}

TEST_F(ClistTest, ShowLinkFollowsAutoFollowInTheCompactView) {
    smallShow();
    clist* w = load();
    const int16_t c4 = appendCue(show(), "4.00");
    // A link time without a link target: with auto-follow off, such a cue shows "NEXT".
    cue(show(), c4).linkTime = 2;
    w->UpdateCuelist();
    struct Step {
        int16_t cue;
        int player;
        bool on;
        QString link;
    };
    // The steps build on each other, because every player flag stays set until a later step clears
    // it. For 4.00, players 2 and 5 are switched on; clearing 2 leaves "AUTO" because of 5, and
    // clearing 5 brings "NEXT" back. A cue with an explicit target keeps the number and gains a
    // "!" while a player follows.
    const Step steps[] = {
        {c1, 1, true, "AUTO"},  {c1, 1, false, ""},   // no link: back to empty
        {c4, 2, true, "AUTO"},  {c4, 5, true, "AUTO"}, {c4, 2, false, "AUTO"},  // player 5 still follows
        {c4, 5, false, "NEXT"}, {c2, 3, true, "3.00!"}, {c2, 3, false, "3.00"},
    };
    for (const Step& k : steps) {
        cuePositions().selectedCue = k.cue;
        setAutoFollow(show(), k.cue, k.player, k.on);
        bool state = k.on;
        w->showLink(state);
        EXPECT_EQ(w->row(cue(show(), k.cue).listRow)->text(colLink), k.link) << cue(show(), k.cue).cueNumber.toStdString();
    }
    // The expanded view leaves the cue row alone and redraws the event rows.
    settings().expandedView = true;
    cuePositions().selectedCue = c1;
    setAutoFollow(show(), c1, 1, true);
    bool state = true;
    w->showLink(state);
    // The steps above left this cell empty, so any text here would come from the expanded branch.
    EXPECT_EQ(w->row(cue(show(), c1).listRow)->text(colLink), "");
    EXPECT_TRUE(calls().contains("clist.editexpanded"));
}

TEST_F(ClistTest, ABrokenRunningOrderReportsTheInternalErrorAndRunsSaveAs) {
    expectSkipped(1);
    smallShow();
    clist* w = load();
    // The walk writes the header, 1.00 and 2.00 and then meets a slot that does not exist, which
    // explains the three rows expected below.
    cue(show(), c2).nextCue = 650;  // outside the list
    cuePositions().standbySet = true;
    prompter().clear();
    calls().clear();
    int saveAs = 0;
    // Binding a counter to the command shows that the error path runs Save As, without opening a
    // real dialog.
    commands().bind(Cmd::mnuSaveas, [&] { ++saveAs; });
    w->UpdateCuelist();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    const PromptRecord box = prompter().boxes()[0];
    EXPECT_EQ(box.title, "Internal Error");
    EXPECT_EQ(box.text, "An Internal Error has occurred. It is recommended you save your show under a new filename");
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.buttons, MsgButtons::OK);
    EXPECT_EQ(saveAs, 1) << "the operator is offered Save Show As";
    // The rows written before the failure stay; the steps after it do not run.
    EXPECT_EQ(w->rowCount(), 3);
    // The marker is set after the walk, so the header row has none although its cue is still
    // current.
    EXPECT_EQ(w->row(1)->text(colMarker), "");
    EXPECT_TRUE(cuePositions().standbySet);
}

TEST_F(ClistTest, ANewCueRowIsAppendedAndTheExpandedViewAddsItsRowsUnderIt) {
    smallShow();
    clist* w = load();
    const int16_t c4 = appendCue(show(), "4.00", "Snap");
    cue(show(), c4).trigType = 3;
    // A timecode trigger gives the expanded view something to list, yet in the compact view the
    // cue must still add a single row.
    cue(show(), c4).mtcHours = 1, cue(show(), c4).mtcSecs = 5, cue(show(), c4).mtcFrames = 12;
    calls().clear();
    w->addnewlistitem(c4);
    EXPECT_EQ(w->rowCount(), 5);
    EXPECT_FALSE(calls().contains("clist.addExpandedRows"));
    const int16_t c5 = appendCue(show(), "5.00");
    cue(show(), c5).trigType = 2;
    settings().expandedView = true;
    w->addnewlistitem(c5);
    ASSERT_EQ(w->rowCount(), 6);
    EXPECT_EQ(w->row(6)->text(colCueNo), "5.00");
    EXPECT_EQ(cue(show(), c5).listRow, 6);
    // The expanded view appends the cue's rows from the cue's own row on.
    EXPECT_TRUE(calls().contains("clist.addExpandedRows"));
    // The window hands the cue and its row to the expanded view through these two fields, so they
    // must name the new cue before the hook runs.
    EXPECT_EQ(w->fillCue, c5);
    EXPECT_EQ(w->fillRow, 6);
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(ClistTest, TheWorkAreaFrameKeepsTheLoadedSizeAndClosingOnlyHides) {
    clist* w = load();
    reg().showWindow(WindowId::clist);
    ASSERT_TRUE(reg().windowShown(WindowId::clist));
    // Lets the pending show and resize events finish before the size is read.
    QApplication::processEvents();
    // 7110 wide springs back to the minimum; the hidden frame may round by a pixel.
    EXPECT_NEAR(w->outerSizeTwips().width(), 7605, 15);
    EXPECT_NEAR(w->outerSizeTwips().height(), 7950, 15);
    // Only the fake main window can tell which commands are ticked, hence the cast and the check
    // that it worked.
    auto* main = dynamic_cast<zel::test::FakeMainWindow*>(reg().mainWindow());
    ASSERT_NE(main, nullptr);
    // Ticked by hand, so that closing has a tick to take away.
    zel::commands().setTicked(Cmd::mnuCuelist, true);
    // The window sits inside a frame, and it is the frame that gets closed. The window stays
    // loaded and keeps its header row.
    w->parentWidget()->close();
    EXPECT_FALSE(main->commandTicked(Cmd::mnuCuelist));
    EXPECT_TRUE(reg().windowLoaded(WindowId::clist));
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_FALSE(w->parentWidget()->isVisible());
    EXPECT_FALSE(MainWindowBase::menuEnabled(reg().mainWindow()->mnuCue));
    EXPECT_EQ(w->rowCount(), 1);
}

}  // namespace
