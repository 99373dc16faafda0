// The overview window as the operator uses it: its rows and size, the
// selection drawn on the bars, right-clicks and the player menu's actions.

#include "audio/mixing/overviewview.h"
#include "core/commandtable.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/settings.h"
#include "cues/showbuilder.h"
#include "core/twips.h"
#include "fakes/dsplayer.h"
#include "fakes/expandedview.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gmock/gmock.h>

namespace zel::test {
namespace {

// The WavPlayer window's operations recorded: the fake takes the place of
// the wave engine before anything creates it.
class OverviewViewTest : public ZelTest {
protected:
    // The base fixture is set up first, since the lines after it already work on its show. The new
    // cue gets a wav row of its own and becomes the selected one, because the window and the drag
    // act on the selected cue while event() reads the row of this cue.
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<IDSplayer>();
        slot = appendCue(show(), QStringLiteral("4.50"));
        cue(show(), slot).wavRow = takeWavRow(show());
        cuePositions().selectedCue = slot;
    }
    // Opens the window by its menu command, as the operator does, and fetches it from the
    // registry. The cast gives null when no window is loaded there, so the tests assert the result
    // before using it.
    dslist* open() {
        EXPECT_TRUE(commands().run(Cmd::mnuDslist));
        return dynamic_cast<dslist*>(reg().loadedWindow(WindowId::dslist));
    }
    QMenu* popup(Popup p) { return reg().mainWindow()->popupMenu(p); }
    // Rows are counted from 1, like the players, while the tree counts its items from 0. The point
    // is in the viewport's coordinates, which the clicks and drags below expect.
    QPoint rowPoint(dslist* w, int row) {
        return w->dslv->visualItemRect(w->dslv->topLevelItem(row - 1)).center();
    }
    // Looks the record up anew on each call, through the wav row of the cue made in SetUp and not
    // of the selected cue. The result is a reference, so a test that needs the old state must copy
    // it first.
    WavEvent& event(int p) { return show().wavEvents.edit(p, cue(show(), slot).wavRow); }
    // The fake's players are indexed by the player number itself: player 7 is element 7, with no
    // shift by one.
    PlayerState& player(int p) { return fakes.of<IDSplayer>().players.at(std::size_t(p)); }
    void playing(int p, const char* title) {
        player(p).active = true;
        player(p).title = QString::fromLatin1(title);
    }
    // Index of the cue appended in SetUp; a test that selects another cue uses it to find the way
    // back.
    int16_t slot = 0;
};

TEST_F(OverviewViewTest, ShiftF7ShowsOneRowPerShownPlayerAndTheWindowFitsThem) {
    event(2).title = "t.wav";
    event(2).loop = true;
    event(2).lengthSecs = 5;
    // Set before the window opens, so that its first layout already has four rows.
    show().playersShown = 4;
    dslist* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(reg().windowShown(WindowId::dslist));
    EXPECT_EQ(w->windowTitle(), "WavPlayer File Overview - Cue 4.50");
    ASSERT_EQ(w->dslv->topLevelItemCount(), 4);
    // Item 1 is row 2 and so player 2, and text(1) is column 2. The loop flag is appended to the
    // title, and the 5 seconds appear as the length behind the slash.
    EXPECT_EQ(w->dslv->topLevelItem(1)->text(1), "t.wav[LOOP]");
    EXPECT_EQ(w->dslv->topLevelItem(1)->text(2), "00:00 / 00:05");
    // The four-row sizes are kept for the end of the test, where the window has to come back to
    // them.
    const int small = w->height();
    const int smallFrame = w->parentWidget()->height();

    int previous = 0;
    // The counts must rise, because each height is compared with the one before it.
    for (int shown : {4, 8, 12, 16}) {
        show().playersShown = int16_t(shown);
        w->redrawDSlist();
        ASSERT_EQ(w->dslv->topLevelItemCount(), shown);
        const int rowHeight = w->dslv->visualItemRect(w->dslv->topLevelItem(0)).height();
        // One and a half row heights are added to the rows. With rows 17 pixels high, four players
        // give 5.5 x 17 = 93.5, which lround takes to 94. The height has to be measured after the
        // redraw, since it depends on the font in use.
        EXPECT_EQ(w->height(), int(std::lround((shown + 1.5) * rowHeight))) << shown;
        EXPECT_GT(w->height(), previous);
        previous = w->height();
        // The frame in the work area grows with it: the last row is not cut off.
        QWidget* frame = w->parentWidget();
        ASSERT_NE(frame, nullptr);
        // The window's bottom edge is mapped into the frame's coordinates, so the space the frame
        // takes for its own border and title counts too.
        EXPECT_LE(w->mapTo(frame, QPoint(0, w->height())).y(), frame->height()) << shown;
        // Each shown player's bar lies over column 2 of its row.
        const QRect cell = w->dslv->visualItemRect(w->dslv->topLevelItem(shown - 1));
        const QRect bar = w->bar(shown)->geometry();
        // Section 1 is the second column. The bar may start on its left edge but must end before
        // section 2 begins, or it would cover the times.
        EXPECT_GE(bar.left(), w->dslv->header()->sectionViewportPosition(1)) << shown;
        EXPECT_LT(bar.right(), w->dslv->header()->sectionViewportPosition(2)) << shown;
        EXPECT_TRUE(cell.contains(bar.center())) << shown;
    }
    // Going back from 16 to 4 shows that the window and its frame also shrink, not just grow.
    show().playersShown = 4;
    w->redrawDSlist();
    EXPECT_EQ(w->height(), small);
    EXPECT_EQ(w->parentWidget()->height(), smallFrame);
}

TEST_F(OverviewViewTest, ColumnWidthsFollowFontSizeAndNamesAndTheWindowNeverStarvesColumn2) {
    dslist* w = open();
    ASSERT_NE(w, nullptr);
    const struct {
        float size;
        bool names;
        // Widths in the units that px() turns into pixels. A 0 means that no new width is expected
        // and the one from the row before must still be there.
        int col1, col3;
    } rows[] = {{10, true, 900, 1320}, {10, false, 360, 1320}, {14, false, 500, 2000}, {18, true, 1500, 2400},
                {9, false, 0, 0}};  // a size outside the table keeps the widths
    int kept1 = 0, kept3 = 0;
    for (const auto& r : rows) {
        show().listFontSize = r.size;
        settings().useWaveNames = r.names;
        w->redrawDSlist();
        EXPECT_EQ(w->dslv->font().pointSizeF(), r.size);
        // The third column is never narrower than a full time text in the current font plus 12
        // pixels. Where the text needs more than the table's width, the text wins, which is why
        // the expectation takes the larger of the two.
        const int fit = QFontMetrics(w->dslv->font()).horizontalAdvance(QStringLiteral("00:00 / 00:00")) + 12;
        EXPECT_EQ(w->dslv->columnWidth(0), r.col1 ? px(r.col1) : kept1) << r.size;
        EXPECT_EQ(w->dslv->columnWidth(2), r.col3 ? std::max(px(r.col3), fit) : kept3) << r.size;
        // Remembered after each size, so the last row, size 9, is compared with the widths that
        // size 18 left behind. The narrowing below starts from the same two widths.
        kept1 = w->dslv->columnWidth(0);
        kept3 = w->dslv->columnWidth(2);
    }
    // Narrowed until column 2 would vanish: widened to columns 1 + 3 + 300.
    // On screen, as the operator narrows it: a hidden frame does not lay
    // its window out.
    QWidget* main = reg().mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QWidget* frame = w->parentWidget();
    ASSERT_NE(frame, nullptr);
    frame->show();
    // The frame is wider than the window by its borders, so that difference is kept and the window
    // itself is asked to be px(1000) wide. Columns 1 and 3 stand at 1500 and at least 2400 units
    // by now, which leaves nothing for column 2.
    frame->resize(frame->width() - w->width() + px(1000), frame->height());
    // Lets the resize and the window's answer to it run before the width is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->width(), kept1 + kept3 + px(300));
    EXPECT_GT(w->dslv->columnWidth(1), 0);
}

TEST_F(OverviewViewTest, ClickingARowOrItsBarSelectsThePlayerAndPaintsTheSelection) {
    dslist* w = open();
    ASSERT_NE(w, nullptr);
    // Hidden first, so that finding it shown afterwards can only come from the click.
    reg().setWindowShown(WindowId::DSplayer, false);
    w->itemClick(3);
    EXPECT_TRUE(reg().windowShown(WindowId::DSplayer));
    const QColor highlight = w->palette().color(QPalette::Highlight);
    EXPECT_EQ(w->bar(3)->shown().background, highlight);
    EXPECT_EQ(w->bar(3)->shown().textOverBack, overview::kWhite);
    // A row that was not clicked keeps the white background, so the highlight is not simply on all
    // bars.
    EXPECT_EQ(w->bar(2)->shown().background, overview::kWhite);
    // A click on bar 5 selects row 5 as the row itself would.
    emit w->bar(5)->clicked();
    // Item 4 is row 5: the bar lies over the row and takes the click itself, yet the list's
    // current row has to follow.
    EXPECT_EQ(w->dslv->currentItem(), w->dslv->topLevelItem(4));
    EXPECT_EQ(w->bar(5)->shown().background, highlight);
    EXPECT_EQ(w->bar(3)->shown().background, overview::kWhite);
    // Both ways of selecting reach the player window once each, with the player number counted
    // from 1.
    EXPECT_EQ(calls().filter("dslistselect"), (QStringList{"DSplayer.dslistselect(3)", "DSplayer.dslistselect(5)"}));
}

TEST_F(OverviewViewTest, RightClickOffersThePlayerMenuOnActiveRowsAndTheOptionsElsewhere) {
    show().playersShown = 4;
    // Only player 2 is active, so row 3 can serve as the idle row.
    playing(2, "b.wav");
    dslist* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* where;
        QPoint at;
        Popup menu;
        QStringList selects;
    };
    // The window is higher than its four rows need, so a point 2 pixels above the viewport's lower
    // edge meets no item.
    const QPoint below(rowPoint(w, 4).x(), w->dslv->viewport()->height() - 2);
    const Case cases[] = {{"active row", rowPoint(w, 2), Popup::mnuWavoverview2, {"DSplayer.dslistselect(2)"}},
                          {"idle row", rowPoint(w, 3), Popup::mnuWavoverview, {}},
                          {"below the rows", below, Popup::mnuWavoverview, {}}};
    for (const Case& c : cases) {
        // Cleared for each case, or the select of the active row would still be in the log when
        // the idle row expects none.
        calls().clear();
        w->rightClick(c.at);
        EXPECT_TRUE(popup(c.menu)->isVisible()) << c.where;
        // Hidden again because the next case may expect the same menu, and one left open would
        // pass its check without the click doing anything.
        popup(c.menu)->hide();
        EXPECT_EQ(calls().filter("dslistselect"), c.selects) << c.where;
    }
    EXPECT_TRUE(prompter().boxes().empty());
    // Row 2 is still current: right-clicks on an idle row or on empty space do not move the
    // selection. The actions below rely on that.
    EXPECT_EQ(w->dslv->currentItem(), w->dslv->topLevelItem(1));

    // The player menu's actions act on the selected row's player.
    calls().clear();
    w->menuStop();
    w->menuPause();
    w->menuFade();
    w->cancelFade();
    // Stop and pause are logged without a player number and so depend on the selection made
    // before; the two fade calls name player 2 themselves.
    EXPECT_EQ(calls().filter("DSplayer."), (QStringList{"DSplayer.stopS_Click", "DSplayer.Pause_Click",
                                                         "DSplayer.autoFadePlayer(7,2)", "DSplayer.stopFade(2)"}));
}

TEST_F(OverviewViewTest, ClosingClearsTheShownFlagAndTheTick) {
    dslist* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(commands().ticked(Cmd::mnuDslist));
    // The window normally sits in a frame, and then the frame is what gets closed; without a
    // parent the window is closed directly.
    w->parentWidget() ? w->parentWidget()->close() : w->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reg().windowShown(WindowId::dslist));
    EXPECT_FALSE(reg().windowLoaded(WindowId::dslist));
    EXPECT_FALSE(commands().ticked(Cmd::mnuDslist));
}

TEST_F(OverviewViewTest, DraggingARowMovesOrCopiesThePlayersEventOfTheSelectedCue) {
    // The expanded view needs both its fake and the setting, so that its calls appear in the log
    // beside those of the player window.
    fakes.use<IExpandedView>();
    settings().expandedView = true;
    struct Case {
        const char* name;
        bool shift, ctrl;
        // Both are rows counted from 1; a target of 0 stands for a drop below the last row.
        int source, target;
        // Gives player 5 a stop action without a file. That already makes the target count as
        // occupied and brings up the overwrite question.
        bool targetHasStop;
        MsgAnswer answer;  // to the overwrite question, when asked
        OverviewDrag::Result result;
        QStringList hooks;  // the WavPlayer and expanded view calls
    };
    // A successful drop on row 5 first selects that player and then refreshes the player window;
    // the expanded view's call comes last. The lists are compared in order.
    const QStringList shows5{"DSplayer.dslistselect(5)", "DSplayer.updatedsplayer"};
    // The expected clist call goes with the number of filled events. A move to an empty player
    // keeps it (edit), a copy to one adds an event (add), a move onto a filled one loses an event
    // (del), and a copy onto a filled one keeps the number (edit).
    const Case cases[] = {
        {"move", false, false, 3, 5, false, MsgAnswer::Yes, OverviewDrag::Result::Moved,
         shows5 + QStringList{"clist.editexpanded"}},
        {"Shift copies", true, false, 3, 5, false, MsgAnswer::Yes, OverviewDrag::Result::Copied,
         shows5 + QStringList{"clist.addexpanded"}},
        {"Shift+Ctrl moves", true, true, 3, 5, false, MsgAnswer::Yes, OverviewDrag::Result::Moved,
         shows5 + QStringList{"clist.editexpanded"}},
        {"overwrite Yes, move", false, false, 3, 5, true, MsgAnswer::Yes, OverviewDrag::Result::Moved,
         shows5 + QStringList{"clist.delexpanded"}},
        {"overwrite Yes, copy", true, false, 3, 5, true, MsgAnswer::Yes, OverviewDrag::Result::Copied,
         shows5 + QStringList{"clist.editexpanded"}},
        {"overwrite No", false, false, 3, 5, true, MsgAnswer::No, OverviewDrag::Result::Refused, {}},
        {"empty source", false, false, 4, 5, false, MsgAnswer::Yes, OverviewDrag::Result::Refused, {}},
        {"same row", false, false, 3, 3, false, MsgAnswer::Yes, OverviewDrag::Result::Refused, {}},
        {"below the rows", false, false, 3, 0, false, MsgAnswer::Yes, OverviewDrag::Result::Refused, {}},
    };
    for (const Case& c : cases) {
        // All 16 events are emptied, because the case before has moved or copied into some of
        // them.
        for (int p = 1; p <= 16; ++p) event(p) = WavEvent{};
        event(3).title = "a.wav";
        event(3).path = "/show/a.wav";
        event(3).level = 12;
        event(3).startPoint = 4000;
        event(3).matrix = 2;
        if (c.targetHasStop) event(5).action = kWavStop;
        // Copies, not references: the drop changes the records, and these two must still show what
        // was there before it.
        const WavEvent source = event(c.source), target = event(5);
        prompter().clear();
        // An answer is queued even where no question is expected; the number of boxes below tells
        // whether one was asked.
        prompter().msgAnswers.push_back(c.answer);
        calls().clear();

        OverviewDrag d;
        // The press comes first, because it arms the drag and settles from the keys whether it
        // copies. Shift alone copies, while Shift with Ctrl moves.
        EXPECT_TRUE(d.press(c.shift, c.ctrl, false)) << c.name;
        d.start(c.source);
        const auto result = d.drop(c.target);
        // Called after a refusal too, as the end of a drag comes whether or not the drop was
        // taken.
        d.complete(c.target);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(prompter().boxes().size(), c.targetHasStop ? 1u : 0u) << c.name;
        // Keeps the calls of the player window and the expanded view and leaves the rest of the
        // log out of the comparison.
        const QStringList hooks = calls().filter(QRegularExpression("^(DSplayer|clist)\\."));
        if (result == OverviewDrag::Result::Refused) {
            EXPECT_EQ(event(c.source), source) << c.name;
            EXPECT_EQ(event(5), target) << c.name;
            EXPECT_FALSE(d.armed) << c.name;  // disarmed until the next press
            continue;
        }
        EXPECT_EQ(hooks, c.hooks) << c.name;
        EXPECT_EQ(event(5), source) << c.name;  // the whole record
        EXPECT_TRUE(d.armed) << c.name;
        if (result == OverviewDrag::Result::Copied) {
            EXPECT_EQ(event(3), source) << c.name;
        } else {
            // The emptied event counts as empty although its start point and matrix remain, so the
            // emptiness check does not look at these two.
            EXPECT_TRUE(isEmptyWavEvent(event(3))) << c.name;
            EXPECT_EQ(event(3).path, "") << c.name;
            EXPECT_EQ(event(3).startPoint, 4000) << c.name;  // kept by a cleared event
            EXPECT_EQ(event(3).matrix, 2) << c.name;
        }
    }
}

// The drag's enter, move and drop at a point of the list's rows, as the
// platform's drag delivers them; true when the list took the drop.
bool deliverDrag(QWidget* viewport, const QMimeData* data, QPoint at, Qt::KeyboardModifiers mods) {
    // Both actions are offered, so the choice between move and copy is left to the list.
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &enter);
    // Qt sends no move or drop to a widget that refused the enter, and the helper stops at the
    // same places.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// The same drags with the mouse on the window: a press on row 2 and a move
// that starts the drag, its drop over row 5 reaching the list's own handler.
TEST_F(OverviewViewTest, TheMouseDragsARowOntoAnotherAndTheListRefusesDragsFromElsewhere) {
    dslist* w = open();
    ASSERT_NE(w, nullptr);
    // The list takes the mouse as on screen.
    reg().mainWindow()->show();
    QWidget* vp = w->dslv->viewport();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vp->window()));
    // Column 1 of a row, beside its bar.
    const auto at = [&](int row) {
        // Four pixels into the first column keeps clear of the bar, so the press reaches the
        // list's viewport.
        return QPoint(w->dslv->header()->sectionViewportPosition(0) + 4, rowPoint(w, row).y());
    };
    int dropOver = 0;
    bool dropped = false;
    // Takes the place of the platform's drag loop, which would block the test. The drop is
    // delivered before the runner returns, and the data lives until then because the runner owns
    // it.
    w->setDragRunner([&](std::unique_ptr<QMimeData> data) {
        dropped = deliverDrag(vp, data.get(), at(dropOver), QApplication::keyboardModifiers());
    });
    QStringList selects;
    const auto mouseDrag = [&](int from, int to, Qt::KeyboardModifiers mods) {
        // Has to be set before the mouse moves: the runner holds a reference to it and reads it
        // while the move is still being handled.
        dropOver = to;
        dropped = false;
        calls().clear();
        QTest::mousePress(vp, Qt::LeftButton, mods, at(from));
        // Just past the distance at which Qt counts a press as a drag; a distance of 10 pixels
        // gives a move of 12.
        QTest::mouseMove(vp, at(from) + QPoint(0, QApplication::startDragDistance() + 2));
        // Read before the release, so that anything the release itself logs is not counted with
        // the drag.
        selects = calls().filter("dslistselect");
        QTest::mouseRelease(vp, Qt::LeftButton, mods, at(to));
    };
    event(2).title = "a.wav";
    event(2).path = "/show/a.wav";
    event(2).level = 12;
    const WavEvent a = event(2);

    mouseDrag(2, 5, Qt::NoModifier);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(event(5), a);
    EXPECT_TRUE(isEmptyWavEvent(event(2)));
    // The one select belongs to the target row: neither the press on row 2 nor the start of the
    // drag selected anything.
    EXPECT_EQ(selects, (QStringList{"DSplayer.dslistselect(5)"}));
    EXPECT_EQ(w->dslv->currentItem(), w->dslv->topLevelItem(4));
    EXPECT_EQ(w->dslv->topLevelItem(4)->text(1), "a.wav");
    EXPECT_EQ(w->dslv->topLevelItem(1)->text(1), "");

    // Shift at the press copies: row 5 back onto row 2, both keep the file.
    mouseDrag(5, 2, Qt::ShiftModifier);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(event(2), a);
    EXPECT_EQ(event(5), a);
    EXPECT_FALSE(w->drag().dragActive);

    // Drags that did not start in the list, with its own type or another.
    event(5) = WavEvent{};
    // The first type is the list's own, with row 2 as its content. Even that is refused, because
    // the list goes by whether a drag was started in it and not by the type.
    for (const QString& type : {QStringLiteral("application/x-zel-overview-row"), QStringLiteral("text/plain")}) {
        QMimeData data;
        data.setData(type, "2");
        EXPECT_FALSE(deliverDrag(vp, &data, at(5), Qt::NoModifier)) << type.toStdString();
        EXPECT_EQ(event(2), a);
        EXPECT_TRUE(isEmptyWavEvent(event(5)));
    }
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(OverviewViewTest, AFailingStepShowsItsBoxAndIsLoggedAsSkipped) {
    show().playersShown = 4;
    playing(2, "b.wav");
    dslist* w = open();
    ASSERT_NE(w, nullptr);
    OverviewDrag drag;
    const struct {
        const char* step;
        std::function<void()> run;
        const char* module;
    } cases[] = {
        // The WavPlayer window refuses the player an active row's right-click selects.
        {"right-click", [&] { w->rightClick(rowPoint(w, 2)); }, "WavPlayer dslv MouseDown"},
        // A drag whose source row is no player's: nothing can be moved.
        {"drop", [&] { drag.start(40); drag.drop(3); }, "dslist movedsdata"},
    };
    // Set after the window is open, so that only the steps below meet the failing call.
    fakes.of<IDSplayer>().failOn.insert("dslistselect");
    for (const auto& c : cases) {
        // Counted before each step, so the checks see exactly one new box and one new skip for it.
        const std::size_t boxes = prompter().boxes().size(), skips = log().skips().size();
        c.run();
        ASSERT_EQ(prompter().boxes().size(), boxes + 1) << c.step;
        EXPECT_TRUE(prompter().lastBox()->text.contains(c.module)) << c.step;
        ASSERT_EQ(log().skips().size(), skips + 1) << c.step;
        EXPECT_THAT(log().skips().back().where(), ::testing::HasSubstr("audio/mixing/overview")) << c.step;
    }
    // One skip for each of the two cases.
    expectSkipped(2);
}

TEST_F(OverviewViewTest, DragArmsOnlyWhileEveryShownPlayerIsIdleAndRefusesForeignDrags) {
    event(3).title = "a.wav";
    OverviewDrag d;
    // Nothing has been pressed or started yet, so no drag of the list's own is under way.
    EXPECT_FALSE(d.acceptsDrop());  // a drag from elsewhere
    EXPECT_EQ(d.drop(5), OverviewDrag::Result::Refused);
    playing(7, "x.wav");
    // Player 7 is playing and the drag was not armed before, so the press does not arm it.
    EXPECT_FALSE(d.press(false, false, false));
    player(7).active = false;
    EXPECT_TRUE(d.press(true, false, false));
    EXPECT_TRUE(d.copyMode);
    d.release();
    // The release takes back the copy mode but not the arming, which the next press depends on.
    EXPECT_FALSE(d.copyMode);
    // An earlier arming stays while a player plays.
    playing(7, "x.wav");
    // Would be refused like the first press, had the drag not been armed while player 7 was idle.
    EXPECT_TRUE(d.press(false, false, false));
    d.start(3);
    EXPECT_TRUE(d.acceptsDrop());
    EXPECT_EQ(d.drop(5), OverviewDrag::Result::Moved);
    EXPECT_EQ(event(5).title, "a.wav");
}

TEST_F(OverviewViewTest, ACueChangedDuringTheOverwriteQuestionMovesNothing) {
    const int16_t other = appendCue(show(), QStringLiteral("9"));
    // The second cue has a wav row of its own, so a drop landing there would be told apart from
    // one in the first cue.
    cue(show(), other).wavRow = takeWavRow(show());
    event(3).title = "a.wav";
    event(5).action = kWavStop;
    prompter().msgAnswers.push_back(MsgAnswer::Yes);
    // Runs while the question is open, so the selected cue differs between the asking and the
    // answer. The Yes must then not be carried out on either cue.
    prompter().whileOpen = [other](const PromptRecord&) { cuePositions().selectedCue = other; };
    OverviewDrag d;
    d.press(false, false, false);
    d.start(3);
    EXPECT_EQ(d.drop(5), OverviewDrag::Result::Refused);
    cuePositions().selectedCue = slot;
    EXPECT_EQ(event(3).title, "a.wav");
    EXPECT_EQ(event(5).action, kWavStop);
    // Ends the refused drag: nothing is under way any more, and the next one needs a new press.
    d.complete(5);
    EXPECT_FALSE(d.dragActive);
    EXPECT_FALSE(d.armed);
}

}  // namespace
}  // namespace zel::test
