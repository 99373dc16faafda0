// The main window over the whole program, driven as the operator drives it:
// menus and shortcuts through real key events, windows through real clicks.
#include "core/commandtable.h"
#include "core/positions.h"
#include "core/show.h"
#include "cues/actarrangedialog.h"
#include "cues/cuelistwindow.h"
#include "cues/edit.h"
#include "cues/showbuilder.h"
#include "midi/showcontrol/mscview.h"
#include "api/inetwork.h"
#include "core/settings.h"
#include "core/showtextnotice.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "app/zelwindowtest.h"
#include "sequences/seqedit.h"
#include "settings/settingsview.h"
#include "ui/zel.h"
#include "platform/heldkeys.h"
#include "platform/recordinglog.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <optional>
#include <utility>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <vector>
#include <string>

using namespace zel;
using zel::test::appendCue;
using zel::test::ZelWindowTest;

namespace {

// How a window is opened from the menus, as the operator opens it.
struct Opening {
    WindowId id;
    Qt::Key menu;  // Key_unknown: a shortcut with Shift
    Qt::Key item;
};

class MainWindowTest : public ZelWindowTest {
protected:
    // Networking on, as the Messaging window needs.
    void networkingOn() {
        settings().nonet = false;
        commands().setEnabled(Cmd::mnuMessaging, true);
    }
    // The cue list, after `count` cues were added to the new show.
    clist* cueListOf(int count) {
        for (int i = 1; i <= count; ++i) appendCue(show(), QStringLiteral("%1.00").arg(i));
        auto* cues = reg().get<clist>(WindowId::clist);
        cues->refreshCuelist();
        return cues;
    }
    // A click in the cue list's rows, as the operator working in it.
    static void workIn(clist* cues) {
        QTest::mouseClick(cues->cuelistlv->viewport(), Qt::LeftButton, {}, QPoint(30, 8));
    }
    // Opens a window by its shortcut, or by its menu item's key.
    void open(const Opening& o) {
        if (o.menu == Qt::Key_unknown) QTest::keyClick(z, o.item, Qt::ShiftModifier);
        else choose(o.menu, o.item);
    }
    // The frame of a window in the work area, nullptr when it has none.
    QMdiSubWindow* frame(WindowId id) {
        QWidget* w = reg().loadedWindow(id);
        return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
    }
    QMdiSubWindow* topmost() { return z->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(); }
    QRect workArea() { return z->mdiArea()->viewport()->rect(); }
    // The least size of a window's frame: what its content needs, with the frame.
    static QSize leastOf(const QMdiSubWindow* f) {
        const QWidget* content = f->widget();
        return content->minimumSize().expandedTo(content->minimumSizeHint()) + (f->size() - content->size());
    }
    static std::string text(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }
    // Chooses the window from the list at the end of the Window menu.
    void chooseInWindowMenu(const QMdiSubWindow* f) {
        emit z->mnuWindow->aboutToShow();
        QAction* entry = nullptr;
        for (QAction* a : z->mnuWindow->actions())
            if (a->text().startsWith('&') && a->text().endsWith(f->windowTitle())) entry = a;
        ASSERT_NE(entry, nullptr);
        choose(Qt::Key_W, Qt::Key(Qt::Key_0 + entry->text().mid(1, 1).toInt()));
    }
    // A Space typed to the main window: true when it fired a GO.
    bool spaceFiresGo() {
        const int16_t before = cuePositions().currentCue;
        QTest::keyClick(z->windowHandle(), Qt::Key_Space);
        return cuePositions().currentCue != before;
    }
};

// A window chosen from its menu is seen: in front of the others, whether or
// not it takes the focus, and inside the work area's visible part, also
// when it was left behind the list the operator worked in since, or where a
// work area of another size put it. One without the focus step leaves the
// focus in the cue list, where a Space still fires the GO; it stays in front
// when the work area activates the cue list again as the main window or
// the program is activated again.
TEST_F(MainWindowTest, AWindowChosenFromAMenuComesInFrontAndInsideTheWorkArea) {
    networkingOn();
    clist* cues = cueListOf(12);
    struct Way {
        const char* what;
        Opening opening;
        bool takesFocus;
    };
    const Way ways[] = {
        {"View, External Triggers", {WindowId::extTrig, Qt::Key_V, Qt::Key_X}, false},
        {"View, Clock Display", {WindowId::clock, Qt::Key_V, Qt::Key_D}, false},
        {"View, Clock Triggers", {WindowId::clockTrigger, Qt::Key_V, Qt::Key_G}, false},
        {"Shift+F4, Messaging", {WindowId::network, Qt::Key_unknown, Qt::Key_F4}, true},
        {"MIDI, Cue Trigger Map", {WindowId::cueTriggerMap, Qt::Key_M, Qt::Key_T}, false},
    };
    QMdiSubWindow* list = frame(WindowId::clist);
    ASSERT_NE(list, nullptr);
    for (bool maximised : {false, true}) {
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(w.what) + (maximised ? ", the cue list maximised" : ""));
            open(w.opening);
            QMdiSubWindow* f = frame(w.opening.id);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(f->isVisible());
            // The window was left where a larger work area put it, and the
            // cue list, covering the area, was worked in since.
            f->move(workArea().width() + 40, workArea().height() / 2);
            if (maximised) list->showMaximized();
            else list->setGeometry(workArea());
            workIn(cues);
            ASSERT_EQ(topmost(), list);
            ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));

            open(w.opening);
            EXPECT_EQ(frame(w.opening.id), f);
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(topmost(), f);
            QMdiSubWindow* active = z->mdiArea()->activeSubWindow();
            if (w.takesFocus) {
                EXPECT_EQ(active, f);
                EXPECT_TRUE(f->isAncestorOf(QApplication::focusWidget()));
            } else {
                EXPECT_EQ(active, list);
                EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));
            }
            // It stays in front when the main window, or the program, loses
            // and regains the activation (a menu's pop-up, another
            // program's window).
            QApplication::setActiveWindow(nullptr);
            QApplication::setActiveWindow(z);
            QEvent away(QEvent::ApplicationDeactivate), back(QEvent::ApplicationActivate);
            QCoreApplication::sendEvent(qApp, &away);
            QCoreApplication::sendEvent(qApp, &back);
            EXPECT_EQ(topmost(), f);
            EXPECT_TRUE(workArea().contains(f->geometry())) << text(f->geometry()) << " in " << text(workArea());
            if (w.takesFocus) continue;
            EXPECT_EQ(list->isMaximized(), maximised);
            // A Space typed now is the cue list's GO.
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));
            EXPECT_TRUE(spaceFiresGo());
            time().advance(500);  // past the GO's debounce
        }
        if (maximised) list->showNormal();
    }
    // Windows opened one after the other without the focus, each shown
    // afresh, all stay in front of the maximised cue list, the last one first.
    for (WindowId id : {WindowId::clock, WindowId::clockTrigger}) {
        QPointer<QMdiSubWindow> closing = frame(id);
        closing->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !closing; }));  // unloaded
    }
    list->showMaximized();
    workIn(cues);
    ASSERT_EQ(topmost(), list);
    choose(Qt::Key_V, Qt::Key_D);
    choose(Qt::Key_V, Qt::Key_G);
    EXPECT_EQ(z->mdiArea()->activeSubWindow(), list);
    QEvent away(QEvent::ApplicationDeactivate), back(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &away);
    QCoreApplication::sendEvent(qApp, &back);
    const QList<QMdiSubWindow*> order = z->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(order.indexOf(frame(WindowId::clockTrigger)), order.size() - 1);
    EXPECT_GT(order.indexOf(frame(WindowId::clock)), order.indexOf(list));
    EXPECT_TRUE(list->isMaximized());
    // The Window menu brings the cue list, still the active one, in front.
    choose(Qt::Key_W, Qt::Key_1);
    EXPECT_EQ(topmost(), list);
}

// The cue list chosen from the Window menu after a window that took the
// focus gets the focus back in its list, so the next Space is its GO.
TEST_F(MainWindowTest, TheCueListChosenFromTheWindowMenuTakesTheKeysAgain) {
    networkingOn();
    clist* cues = cueListOf(4);
    workIn(cues);
    QTest::keyClick(z, Qt::Key_F4, Qt::ShiftModifier);  // Messaging takes the focus
    ASSERT_TRUE(frame(WindowId::network)->isAncestorOf(QApplication::focusWidget()));

    chooseInWindowMenu(frame(WindowId::clist));

    EXPECT_EQ(z->mdiArea()->activeSubWindow(), frame(WindowId::clist));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));
    EXPECT_TRUE(spaceFiresGo());
}

// Window > Close All closes the show's windows: every item of them loses
// its tick, whichever room binds it; a window that is no show's keeps its.
TEST_F(MainWindowTest, CloseAllUnticksTheItemsOfEveryShowWindow) {
    const Cmd showItems[] = {Cmd::mnuWave,        Cmd::mnuComments,  Cmd::mnuControl,       Cmd::mnuDsplayer,
                             Cmd::mnuMessaging,   Cmd::mnuMidiSeq,   Cmd::mnuTimecode,      Cmd::mnuShowControl,
                             Cmd::mnuCuelist,     Cmd::mnuSerial,    Cmd::mnuExtTrig,       Cmd::mnuClock,
                             Cmd::mnuClockTriggers, Cmd::mnuTransport, Cmd::mnuHotScene,    Cmd::mnuDslist,
                             Cmd::mnuCD,          Cmd::mnuSeqMan,    Cmd::mnuMidiMonitor};
    for (Cmd c : showItems) commands().setTicked(c, true);
    z->action(Cmd::mnuGoButton)->trigger();  // no show's window
    ASSERT_TRUE(z->action(Cmd::mnuGoButton)->isChecked());

    z->action(Cmd::mnuClosewin)->trigger();

    for (Cmd c : showItems) EXPECT_FALSE(z->action(c)->isChecked()) << z->action(c)->text().toStdString();
    EXPECT_TRUE(z->action(Cmd::mnuGoButton)->isChecked());
}

// A show's layout ticks the items of the windows it shows and unticks the
// others', whichever room binds them.
TEST_F(MainWindowTest, AShowsLayoutTicksTheItemsOfItsWindows) {
    using W = WorkspaceLayout;
    const std::pair<bool W::*, Cmd> windows[] = {
        {&W::clistShown, Cmd::mnuCuelist},     {&W::wavPlayerShown, Cmd::mnuWave},
        {&W::midiControlShown, Cmd::mnuControl}, {&W::commentsShown, Cmd::mnuComments},
        {&W::dsPlayerShown, Cmd::mnuDsplayer}, {&W::mscShown, Cmd::mnuShowControl},
        {&W::networkShown, Cmd::mnuMessaging}, {&W::timecodeShown, Cmd::mnuTimecode},
        {&W::midiSeqShown, Cmd::mnuMidiSeq},   {&W::serialShown, Cmd::mnuSerial},
        {&W::extTrigShown, Cmd::mnuExtTrig},   {&W::clockShown, Cmd::mnuClock},
        {&W::transportShown, Cmd::mnuTransport}, {&W::hotsceneShown, Cmd::mnuHotScene},
        {&W::dslistShown, Cmd::mnuDslist},     {&W::seqManagerShown, Cmd::mnuSeqMan},
        {&W::midiMonitorShown, Cmd::mnuMidiMonitor}, {&W::goButtonShown, Cmd::mnuGoButton}};
    for (const bool shown : {true, false}) {
        for (const auto& [field, item] : windows) {
            show().workspaceLayout.*field = shown;
            commands().setTicked(item, !shown);
        }
        z->workspace();
        for (const auto& [field, item] : windows)
            EXPECT_EQ(commands().ticked(item), shown) << z->action(item)->text().toStdString();
    }
}

// The Network tab's role sets the View menu's Messaging item at once:
// available with a network, dark and unticked without one.
TEST_F(MainWindowTest, TheNetworkTabsRoleSetsTheMessagingItem) {
    settings().nonet = false;
    settings().netmaster = true;
    ASSERT_TRUE(commands().run(Cmd::mnuSettings));
    auto* s = reg().get<Settings>(WindowId::Settings);
    ASSERT_NE(s, nullptr);
    s->SSTab1->setCurrentIndex(3);  // Network
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    QAction* messaging = z->action(Cmd::mnuMessaging);
    commands().setTicked(Cmd::mnuMessaging, true);  // its window open
    QTest::mouseClick(s->nonetwork, Qt::LeftButton);
    EXPECT_FALSE(messaging->isEnabled());
    EXPECT_FALSE(messaging->isChecked());
    QTest::mouseClick(s->master, Qt::LeftButton);
    EXPECT_TRUE(messaging->isEnabled());
    EXPECT_FALSE(messaging->isChecked());
    s->cancel->click();
}

// With a network role set the lamp shows on the toolbar after its last
// button, never over one, however wide the bar is.
TEST_F(MainWindowTest, TheNetworkLampStandsAfterTheLastButtonAtAnyWidth) {
    win<Inetwork>().enableMaster();
    QToolBar* bar = z->Toolbar1;
    ASSERT_TRUE(z->onlineLamp()->isVisible());
    EXPECT_EQ(bar->actions().constLast(), z->onlineLamp());
    const QList<QAction*> items = bar->actions();
    const auto buttons =
        std::count_if(items.begin(), items.end(), [&](QAction* a) { return !a->isSeparator() && a != z->onlineLamp(); });
    bool seenWhole = false;
    for (int width : {2000, 1200, 900, 700, 450}) {
        SCOPED_TRACE(width);
        z->resize(width, z->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->width() <= z->width(); }));
        QCoreApplication::processEvents();
        int lastRight = -1;
        int buttonsShown = 0;
        for (QAction* a : items) {
            QWidget* button = bar->widgetForAction(a);
            if (a == z->onlineLamp() || a->isSeparator() || !button || !button->isVisible()) continue;
            ++buttonsShown;
            lastRight = std::max(lastRight, button->geometry().right());
            if (z->online->isVisible()) {
                EXPECT_FALSE(z->online->geometry().intersects(button->geometry()))
                    << "over " << a->toolTip().toStdString();
            }
        }
        if (!z->online->isVisible()) continue;
        EXPECT_EQ(z->online->parentWidget(), bar);
        EXPECT_GT(z->online->geometry().left(), lastRight);
        EXPECT_LE(z->online->geometry().right(), bar->width());
        if (buttonsShown == buttons) seenWhole = true;
    }
    EXPECT_TRUE(seenWhole) << "the bar was never wide enough for every button and the lamp";
}

// Tile Vertically with the live mixer, MIDI Show Control, the WavPlayer
// and the cue list open: no window is made smaller than its content needs
// (a window of fixed size keeps its size); in an area wide enough for them
// all the tiles lie side by side, in a narrower one they share columns
// rather than overlap, each inside the area.
TEST_F(MainWindowTest, TileVerticallyNeverShrinksAWindowBelowItsContent) {
    for (Qt::Key key : {Qt::Key_F8, Qt::Key_F11, Qt::Key_F6}) QTest::keyClick(z, key, Qt::ShiftModifier);
    const WindowId ids[] = {WindowId::clist, WindowId::DSMixer, WindowId::MSC, WindowId::DSplayer};
    std::vector<QMdiSubWindow*> frames;
    for (WindowId id : ids) {
        frames.push_back(frame(id));
        ASSERT_NE(frames.back(), nullptr) << windowName(id).toStdString();
        ASSERT_TRUE(frames.back()->isVisible()) << windowName(id).toStdString();
    }
    const QSize player = frames[3]->size();
    const auto leastOf = [](const QMdiSubWindow* f) {
        const QWidget* content = f->widget();
        return content->minimumSize().expandedTo(content->minimumSizeHint()) + (f->size() - content->size());
    };
    int leastWidths = 0;
    for (QMdiSubWindow* f : frames) leastWidths += leastOf(f).width();
    z->setWindowState(Qt::WindowNoState);
    for (int areaWidth : {leastWidths + 200, leastWidths - 150}) {
        SCOPED_TRACE(areaWidth);
        z->resize(z->width() - workArea().width() + areaWidth, z->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return workArea().width() == areaWidth; }));
        choose(Qt::Key_W, Qt::Key_V);
        std::vector<QRect> placed;
        for (QMdiSubWindow* f : frames) {
            const QString what = f->widget()->objectName();
            const QSize least = leastOf(f);
            EXPECT_GE(f->width(), least.width()) << what.toStdString();
            EXPECT_GE(f->height(), least.height()) << what.toStdString();
            EXPECT_GE(f->x(), 0) << what.toStdString();
            EXPECT_LT(f->x(), areaWidth) << what.toStdString();
            if (areaWidth >= leastWidths) EXPECT_EQ(f->y(), 0) << what.toStdString();
            EXPECT_TRUE(workArea().contains(f->geometry())) << what.toStdString() << " " << text(f->geometry());
            placed.push_back(f->geometry());
        }
        EXPECT_EQ(frames[3]->size(), player);
        bool overlap = false;
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j) overlap = overlap || placed[i].intersects(placed[j]);
        EXPECT_FALSE(overlap);
    }
}

// A show saved before Messaging was ever shown, opened again as the
// start-up opens it: Shift+F4 and the Window menu's Cascade bring the
// window into sight, whole, at no less than its least size.
TEST_F(MainWindowTest, MessagingFromAShowSavedBeforeItWasShownComesIntoSight) {
    networkingOn();
    appendCue(show(), QStringLiteral("1.00"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("first night.zel"));
    prompter().textAnswers = {file};
    choose(Qt::Key_F, Qt::Key_A);  // Save Show As...
    ASSERT_TRUE(QFile::exists(file));
    // The layout stored for the window never shown gives it a size.
    EXPECT_GT(show().workspaceLayout.networkWidth, 0);
    EXPECT_GT(show().workspaceLayout.networkHeight, 0);
    ASSERT_TRUE(z->openShowAt(file, false));

    QTest::keyClick(z, Qt::Key_F4, Qt::ShiftModifier);
    QMdiSubWindow* f = frame(WindowId::network);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(commands().ticked(Cmd::mnuMessaging));
    const auto inSight = [&] {
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(workArea().contains(f->geometry())) << text(f->geometry()) << " in " << text(workArea());
        const QSize least = leastOf(f);
        EXPECT_GE(f->width(), least.width()) << text(f->geometry());
        EXPECT_GE(f->height(), least.height()) << text(f->geometry());
    };
    inSight();
    choose(Qt::Key_W, Qt::Key_C);  // Cascade
    inSight();

    // Whatever layout a show holds (no size, a place far outside), the
    // window shown from its menu is in sight, whole.
    f->close();
    WorkspaceLayout& l = show().workspaceLayout;
    l.networkLeft = 30000;
    l.networkTop = 30000;
    l.networkWidth = 0;
    l.networkHeight = 0;
    l.networkShown = false;
    z->workspace();
    QTest::keyClick(z, Qt::Key_F4, Qt::ShiftModifier);
    inSight();
}

// Sets of windows of differing least sizes (fixed tool windows, tall lists,
// wide players) open at once.
struct WindowSet {
    const char* name;
    std::vector<Opening> windows;
};
const WindowSet kWindowSets[] = {
    {"Ten",
     {{WindowId::clist, Qt::Key_unknown, Qt::Key_F1},
      {WindowId::network, Qt::Key_unknown, Qt::Key_F4},
      {WindowId::Comments, Qt::Key_unknown, Qt::Key_F2},
      {WindowId::MIDIControl, Qt::Key_unknown, Qt::Key_F9},
      {WindowId::DSplayer, Qt::Key_unknown, Qt::Key_F6},
      {WindowId::DSMixer, Qt::Key_unknown, Qt::Key_F8},
      {WindowId::clock, Qt::Key_V, Qt::Key_D},
      {WindowId::clockTrigger, Qt::Key_V, Qt::Key_G},
      {WindowId::extTrig, Qt::Key_V, Qt::Key_X},
      {WindowId::cueTriggerMap, Qt::Key_M, Qt::Key_T}}},
    {"Eleven",
     {{WindowId::clist, Qt::Key_unknown, Qt::Key_F1},
      {WindowId::WavPlayer, Qt::Key_unknown, Qt::Key_F5},
      {WindowId::MIDIControl, Qt::Key_unknown, Qt::Key_F9},
      {WindowId::Comments, Qt::Key_unknown, Qt::Key_F2},
      {WindowId::DSplayer, Qt::Key_unknown, Qt::Key_F6},
      {WindowId::network, Qt::Key_unknown, Qt::Key_F4},
      {WindowId::midiSeq, Qt::Key_M, Qt::Key_Q},
      {WindowId::extTrig, Qt::Key_V, Qt::Key_X},
      {WindowId::clock, Qt::Key_V, Qt::Key_D},
      {WindowId::clockTrigger, Qt::Key_V, Qt::Key_G},
      {WindowId::cueTriggerMap, Qt::Key_M, Qt::Key_T}}},
};

class ManyWindowsTest : public MainWindowTest, public ::testing::WithParamInterface<std::size_t> {};

// Many windows on a large screen: Cascade moves them and keeps their sizes;
// both Tiles share the whole area out without overlapping, as it holds them
// all. Every window ends inside the area, at its least size or larger. In
// an area too small to hold them all, both Tiles keep every title bar in
// the area and uncovered, where the operator can take the window.
TEST_P(ManyWindowsTest, CascadeAndTileKeepEveryWindowWholeAndInSight) {
    const WindowSet& set = kWindowSets[GetParam()];
    networkingOn();
    z->resize(1920, 1080);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workArea().width() > 1800; }));
    std::vector<QMdiSubWindow*> frames;
    for (const Opening& o : set.windows) {
        if (!frame(o.id) || !frame(o.id)->isVisible()) open(o);
        frames.push_back(frame(o.id));
        ASSERT_NE(frames.back(), nullptr) << windowName(o.id).toStdString();
        ASSERT_TRUE(frames.back()->isVisible()) << windowName(o.id).toStdString();
    }
    struct Arrangement {
        const char* name;
        Qt::Key item;
        bool tiles;
    };
    const Arrangement arrangements[] = {
        {"Cascade", Qt::Key_C, false}, {"Tile Vertically", Qt::Key_V, true}, {"Tile Horizontally", Qt::Key_H, true}};
    for (const Arrangement& a : arrangements) {
        SCOPED_TRACE(a.name);
        std::vector<QSize> before;
        for (QMdiSubWindow* f : frames) before.push_back(f->size());
        choose(Qt::Key_W, a.item);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QMdiSubWindow* f = frames[i];
            const std::string what = f->widget()->objectName().toStdString() + " " + text(f->geometry());
            const QSize least = leastOf(f);
            EXPECT_TRUE(f->isVisible()) << what;
            EXPECT_GE(f->width(), least.width()) << what;
            EXPECT_GE(f->height(), least.height()) << what;
            EXPECT_TRUE(workArea().contains(f->geometry())) << what << " in " << text(workArea());
            if (!a.tiles) EXPECT_EQ(f->size(), before[i].expandedTo(least).boundedTo(workArea().size())) << what;
            for (std::size_t j = i + 1; a.tiles && j < frames.size(); ++j)
                EXPECT_FALSE(f->geometry().intersects(frames[j]->geometry()))
                    << what << " over " << frames[j]->widget()->objectName().toStdString() << " "
                    << text(frames[j]->geometry());
        }
        // The tiles take the area out to its far edges.
        QRect spanned;
        for (QMdiSubWindow* f : frames) spanned |= f->geometry();
        if (a.tiles) EXPECT_EQ(spanned, workArea()) << text(spanned);
    }

    // An area that cannot hold them all at their least sizes.
    z->resize(900, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workArea().width() <= 900; })) << text(workArea());
    long long leastArea = 0;
    for (QMdiSubWindow* f : frames) leastArea += static_cast<long long>(leastOf(f).width()) * leastOf(f).height();
    ASSERT_GT(leastArea, static_cast<long long>(workArea().width()) * workArea().height());
    for (Qt::Key item : {Qt::Key_V, Qt::Key_H}) {
        SCOPED_TRACE(item == Qt::Key_V ? "Tile Vertically, too small" : "Tile Horizontally, too small");
        choose(Qt::Key_W, item);
        for (QMdiSubWindow* f : frames) {
            const std::string what = f->widget()->objectName().toStdString() + " " + text(f->geometry());
            EXPECT_GE(f->width(), leastOf(f).width()) << what;
            EXPECT_GE(f->height(), leastOf(f).height()) << what;
            // The start of the title bar, a title's height square, where
            // its icon and name are (its corner may be cut round).
            const int title = f->contentsMargins().top();
            ASSERT_GT(title, 4) << what;
            const QRect start(f->pos(), QSize(title, title));
            EXPECT_TRUE(workArea().contains(start)) << what << " in " << text(workArea());
            const QRect inner = start.adjusted(2, 2, -2, -2);
            for (const QPoint& p : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
                QWidget* at = z->mdiArea()->viewport()->childAt(p);
                while (at && !qobject_cast<QMdiSubWindow*>(at)) at = at->parentWidget();
                EXPECT_EQ(at, f) << what << " covered at " << p.x() << "," << p.y() << " by "
                                 << (at && at != f ? at->objectName().toStdString() + " " + text(at->geometry())
                                                   : std::string());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSets, ManyWindowsTest, ::testing::Range<std::size_t>(0, std::size(kWindowSets)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(kWindowSets[info.param].name);
                         });

// What a tiled window shows of what it is for, "" when it shows it: each
// list at least three rows, the Notepad's text and the incoming chat three
// lines of twelve characters, the clock's whole time inside its box.
std::string shortOfContent(const QMdiSubWindow* f) {
    std::string missing;
    const QWidget* content = f->widget();
    for (const QAbstractItemView* v : content->findChildren<QAbstractItemView*>()) {
        if (!v->isVisibleTo(content) || qobject_cast<const QHeaderView*>(v)) continue;
        const int row = std::max(v->model() && v->model()->rowCount() > 0 ? v->sizeHintForRow(0) : 0,
                                 QFontMetrics(v->font()).height());
        if (v->viewport()->height() < 3 * row)
            missing += " list " + v->objectName().toStdString() + " " + std::to_string(v->viewport()->height()) +
                       " px for rows of " + std::to_string(row);
    }
    for (const QPlainTextEdit* t : content->findChildren<QPlainTextEdit*>()) {
        if (!t->isVisibleTo(content) || (t->objectName() != "Text1" && t->objectName() != "incoming")) continue;
        const int lines = 3 * QFontMetrics(t->font()).lineSpacing();
        const int across = 12 * QFontMetrics(t->font()).averageCharWidth();
        if (t->viewport()->height() < lines || t->viewport()->width() < across)
            missing += " text box " + t->objectName().toStdString() + " " + std::to_string(t->viewport()->width()) +
                       "x" + std::to_string(t->viewport()->height()) + " px for 3 lines of 12 characters, " +
                       std::to_string(across) + "x" + std::to_string(lines);
    }
    if (const auto* time = content->findChild<QLabel*>("timeDisplay")) {
        const QFontMetrics fm(time->font());
        const QRect digits(time->mapTo(content, QPoint(time->contentsMargins().left(), 0)),
                           QSize(fm.horizontalAdvance(time->text()), fm.ascent() + fm.descent()));
        if (time->text().isEmpty() || !time->isVisibleTo(content) || !content->rect().contains(digits) ||
            fm.ascent() < 8)
            missing += QStringLiteral(" the clock's digits %1x%2 at %3,%4 in %5x%6")
                           .arg(digits.width()).arg(digits.height()).arg(digits.x()).arg(digits.y())
                           .arg(content->width()).arg(content->height()).toStdString();
    }
    return missing;
}

// The eleven windows in work areas of the sizes the main window has on
// common screens, those of which hold them whole and apart at the sizes
// their frames really take: both Tiles lay them so, none over another, each
// inside the area and at no less than the least size its frame takes (what
// its content needs, or what the frame keeps when asked for the smallest
// size there is, as a drag of its corner would), and each showing what it
// is for. The areas follow each other as the operator's would, each Tile
// starting from the places of the one before.
TEST_F(MainWindowTest, TileLaysTheElevenWindowsApartWhereTheAreaHoldsThem) {
    networkingOn();
    z->setWindowState(Qt::WindowNoState);
    z->resize(1600, 900);
    std::vector<QMdiSubWindow*> frames;
    for (const Opening& o : kWindowSets[1].windows) {
        if (!frame(o.id) || !frame(o.id)->isVisible()) open(o);
        frames.push_back(frame(o.id));
        ASSERT_NE(frames.back(), nullptr) << windowName(o.id).toStdString();
        ASSERT_TRUE(frames.back()->isVisible()) << windowName(o.id).toStdString();
    }
    ASSERT_EQ(frames.size(), 11u);
    // What the content needs, or what the frame keeps when asked for less.
    std::vector<QSize> least;
    for (QMdiSubWindow* f : frames) {
        const QRect was = f->geometry();
        f->resize(1, 1);
        least.push_back(leastOf(f).expandedTo(f->size()));
        f->setGeometry(was);
    }
    // The areas a maximised main window leaves on screens of 1600×900,
    // 1600×830 and 1280×1024, and some between; and those of 1366×768 and
    // 1280×800 screens below a 69 pixel panel, which cannot hold every
    // window apart at the room it needs to show its content: there the
    // tiles overlap, the cue list clear of all, none wholly on another,
    // each title bar's start in sight.
    const std::pair<QSize, bool> areas[] = {{{1600, 831}, true}, {{1600, 761}, true}, {{1280, 955}, true},
                                            {{1600, 830}, true}, {{1440, 850}, true}, {{1440, 830}, true},
                                            {{1280, 954}, true}, {{1366, 699}, false}, {{1280, 731}, false}};
    const std::pair<const char*, Qt::Key> tiles[] = {{"Tile Vertically", Qt::Key_V},
                                                     {"Tile Horizontally", Qt::Key_H}};
    for (const auto& row : areas) {
        const QSize area = row.first;
        const bool apart = row.second;
        z->resize(z->size() - workArea().size() + area);
        ASSERT_TRUE(QTest::qWaitFor([&] { return workArea().size() == area; })) << text(workArea());
        std::vector<std::vector<QRect>> placed;
        for (const auto& [name, item] : tiles) {
            SCOPED_TRACE(std::string(name) + " in " + text(workArea()));
            choose(Qt::Key_W, item);
            placed.emplace_back();
            for (std::size_t i = 0; i < frames.size(); ++i) {
                QMdiSubWindow* f = frames[i];
                placed.back().push_back(f->geometry());
                const std::string what = f->widget()->objectName().toStdString() + " " + text(f->geometry());
                EXPECT_GE(f->width(), least[i].width()) << what;
                EXPECT_GE(f->height(), least[i].height()) << what;
                EXPECT_TRUE(workArea().contains(f->geometry())) << what;
                EXPECT_EQ(shortOfContent(f), "") << what;
                for (std::size_t j = i + 1; apart && j < frames.size(); ++j)
                    EXPECT_FALSE(f->geometry().intersects(frames[j]->geometry()))
                        << what << " over " << frames[j]->widget()->objectName().toStdString() << " "
                        << text(frames[j]->geometry());
                if (apart) continue;
                for (std::size_t j = 0; j < frames.size(); ++j) {
                    if (j == i) continue;
                    EXPECT_FALSE(frames[j]->geometry().contains(f->geometry()))
                        << what << " wholly under " << frames[j]->widget()->objectName().toStdString();
                    if (i == 0)
                        EXPECT_FALSE(f->geometry().intersects(frames[j]->geometry()))
                            << "the cue list " << what << " under "
                            << frames[j]->widget()->objectName().toStdString() << " " << text(frames[j]->geometry());
                }
                // The start of the title bar, where its icon and name are.
                const int title = f->contentsMargins().top();
                const QRect inner = QRect(f->pos(), QSize(title, title)).adjusted(2, 2, -2, -2);
                for (const QPoint& p : {inner.topLeft(), inner.bottomRight()}) {
                    QWidget* at = z->mdiArea()->viewport()->childAt(p);
                    while (at && !qobject_cast<QMdiSubWindow*>(at)) at = at->parentWidget();
                    EXPECT_EQ(at, f) << what << " covered at " << p.x() << "," << p.y();
                }
            }
        }
        // Side by side and one above the other are two ways to lay them
        // (where they must overlap, the one way that keeps the cue list
        // clear may serve both).
        if (apart) EXPECT_NE(placed[0], placed[1]) << text(workArea());
    }
}

// The windows shown without the focus, chosen from their own menu or from
// the Window menu's list: the cue list keeps the keys, so a Space is its
// GO and presses none of their buttons (Add Trigger, Insert, Refresh), and
// the show gains nothing. A click on one of their buttons acts once and
// leaves the keys where they were.
TEST_F(MainWindowTest, ToolWindowsShownWithoutTheFocusLeaveSpaceToTheCueList) {
    clist* cues = cueListOf(12);
    struct Row {
        const char* what;
        WindowId id;
        Qt::Key menu;
        Qt::Key item;
        bool fromWindowMenu;
    };
    const Row rows[] = {
        {"Clock Display, View menu", WindowId::clock, Qt::Key_V, Qt::Key_D, false},
        {"Clock Display, Window menu", WindowId::clock, Qt::Key_V, Qt::Key_D, true},
        {"Clock Triggers, View menu", WindowId::clockTrigger, Qt::Key_V, Qt::Key_G, false},
        {"Clock Triggers, Window menu", WindowId::clockTrigger, Qt::Key_V, Qt::Key_G, true},
        {"Cue Trigger Map, MIDI menu", WindowId::cueTriggerMap, Qt::Key_M, Qt::Key_T, false},
        {"Cue Trigger Map, Window menu", WindowId::cueTriggerMap, Qt::Key_M, Qt::Key_T, true},
        {"External Triggers, View menu", WindowId::extTrig, Qt::Key_V, Qt::Key_X, false},
        {"External Triggers, Window menu", WindowId::extTrig, Qt::Key_V, Qt::Key_X, true},
    };
    const auto showSize = [] {
        std::size_t n = show().clockTriggers.size();
        for (int l = 1; l <= 4; ++l) n += show().trigList(l).size();
        return n;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        workIn(cues);
        choose(r.menu, r.item);
        QMdiSubWindow* f = frame(r.id);
        ASSERT_NE(f, nullptr);
        if (r.fromWindowMenu) {
            // The operator worked in the list since, then picks the window
            // from the list at the end of the Window menu.
            workIn(cues);
            ASSERT_NE(topmost(), f);
            chooseInWindowMenu(f);
            EXPECT_EQ(topmost(), f);
        }
        const std::size_t held = showSize();
        EXPECT_TRUE(spaceFiresGo()) << "no GO";
        EXPECT_EQ(showSize(), held);
        time().advance(500);  // past the GO's debounce

        // A click on a button of the window acts; a Space then presses none.
        QList<QPushButton*> buttons = f->widget()->findChildren<QPushButton*>();
        if (!buttons.isEmpty()) {
            QPushButton* b = buttons.first();
            const std::string name = b->objectName().toStdString();
            if (name == "addTrig" || name == "insTrig" || name == "refresh") {
                QTest::mouseClick(b, Qt::LeftButton);
                const std::size_t afterClick = showSize();
                QTest::keyClick(z->windowHandle(), Qt::Key_Space);
                EXPECT_EQ(showSize(), afterClick) << name << " pressed by Space";
                time().advance(500);
            }
        }
        f->close();
        QCoreApplication::sendPostedEvents();
    }
}

// The first widget a key press reaches: where it went, and eaten there, so
// a key sent only to see where it lands does nothing else.
class FirstKeyPress : public QObject {
public:
    FirstKeyPress() { qApp->installEventFilter(this); }
    QPointer<QWidget> receiver;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::KeyPress || !widget) return false;
        if (!receiver) receiver = widget;
        return true;
    }
};

// Typed as the operator types: each character to the active window.
void typeInto(QWindow* window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

// A window that takes the focus as it opens hands it to one of its
// controls, so the keys typed next land there at once: the Notepad's and
// the Messaging window's text boxes get the typing, the cue list's list
// the Space that fires the GO. Only a control that takes typing (a text or
// number box, a list) gets them: a window with none keeps them itself, so
// no Space presses a button, ticks a box or opens a drop-down.
TEST_F(MainWindowTest, AWindowOpenedWithTheFocusTakesTheTypingAtOnce) {
    networkingOn();
    clist* cues = cueListOf(4);
    struct Way {
        const char* what;
        Opening opening;  // a menu with no item key: the item is clicked, it has no access key
        Cmd command;
        const char* control;  // the control that takes the keys
        bool textBox;
    };
    constexpr Qt::Key shortcut = Qt::Key_unknown;
    const Way ways[] = {
        {"Shift+F1, Cue List", {WindowId::clist, shortcut, Qt::Key_F1}, Cmd::mnuCuelist, "cuelistlv", false},
        {"Shift+F2, Notepad", {WindowId::Comments, shortcut, Qt::Key_F2}, Cmd::mnuComments, "Text1", true},
        {"View, Hot Cues", {WindowId::hotscene, Qt::Key_V, Qt::Key_H}, Cmd::mnuHotScene, "hotscene", false},
        {"View, Serial Control", {WindowId::serial, Qt::Key_V, Qt::Key_S}, Cmd::mnuSerial, "eventString", true},
        {"Shift+F3, CD Player", {WindowId::CDplayer, shortcut, Qt::Key_F3}, Cmd::mnuCD, "CDplayer", false},
        {"Shift+F4, Messaging", {WindowId::network, shortcut, Qt::Key_F4}, Cmd::mnuMessaging, "outgoing", true},
        {"View, Transport", {WindowId::transport, Qt::Key_V, Qt::Key_T}, Cmd::mnuTransport, "transport", false},
        {"View, Simple GO! Button", {WindowId::goButton, Qt::Key_V, Qt::Key_B}, Cmd::mnuGoButton, "goButton", false},
        {"Shift+F5, Media Player", {WindowId::WavPlayer, shortcut, Qt::Key_F5}, Cmd::mnuWave, "Dispfname", false},
        {"Shift+F6, WavPlayer", {WindowId::DSplayer, shortcut, Qt::Key_F6}, Cmd::mnuDsplayer, "fadetime", false},
        {"Shift+F7, WavPlayer Files", {WindowId::dslist, shortcut, Qt::Key_F7}, Cmd::mnuDslist, "dslv", false},
        {"Shift+F8, Live Mixer", {WindowId::DSMixer, shortcut, Qt::Key_F8}, Cmd::mnuDSMixer, "DSMixer", false},
        {"Shift+F9, MIDI Command",
         {WindowId::MIDIControl, shortcut, Qt::Key_F9},
         Cmd::mnuControl,
         "Val1Combo",
         false},
        {"Shift+F11, MIDI Show Control",
         {WindowId::MSC, shortcut, Qt::Key_F11},
         Cmd::mnuShowControl,
         "hexstring",
         false},
        {"MIDI, MIDI Sequence", {WindowId::midiSeq, Qt::Key_M, Qt::Key_Q}, Cmd::mnuMidiSeq, "seqName", false},
        {"MIDI, Input Monitor", {WindowId::midiMonitor, Qt::Key_M, Qt::Key_I}, Cmd::mnuMidiMonitor, "ListView1", false},
        {"MIDI, Timecode Clock", {WindowId::timecode, Qt::Key_M, Qt::Key_D}, Cmd::mnuTimecode, "timecode", false},
        {"MIDI, Machine Control",
         {WindowId::machineControl, Qt::Key_M, shortcut},
         Cmd::mnuMachineControl,
         "machineControl",
         false},
    };
    // The cue list first as the new show left it (its list never had the
    // focus), then each window after the operator worked in the list.
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        if (w.opening.menu == shortcut || w.opening.item != shortcut) {
            open(w.opening);
        } else {
            QTest::keyClick(z, w.opening.menu, Qt::AltModifier);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr);
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(z->action(w.command)).center());
            ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }));
        }
        QWidget* window = reg().loadedWindow(w.opening.id);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(z->mdiArea()->activeSubWindow(), frame(w.opening.id));
        QWidget* control = window->objectName() == QLatin1String(w.control)
                               ? window
                               : window->findChild<QWidget*>(QLatin1String(w.control));
        if (w.opening.id == WindowId::MSC) control = static_cast<showcontrol::MscView*>(window)->hexstring;  // unnamed
        ASSERT_NE(control, nullptr);
        {
            FirstKeyPress key;
            QTest::keyClick(z->windowHandle(), Qt::Key_F13);
            EXPECT_EQ(key.receiver, control) << (key.receiver ? key.receiver->objectName().toStdString() : "none");
        }
        if (w.textBox) {
            typeInto(z->windowHandle(), "cafe");
            QString text;
            if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) text = plain->toPlainText();
            else if (auto* line = qobject_cast<QLineEdit*>(control)) text = line->text();
            EXPECT_TRUE(text.endsWith(QLatin1String("cafe"), Qt::CaseInsensitive)) << text.toStdString();
        }
        if (w.opening.id == WindowId::clist) {
            EXPECT_TRUE(spaceFiresGo()) << "no GO";
            time().advance(500);  // past the GO's debounce
        }
        workIn(cues);
    }
}

// Space meant for the show after a window was opened again, from its
// shortcut, its menu or the Window menu, presses nothing the operator left
// behind in it: the button last clicked there (a WavPlayer preview into the
// house, a MIDI event added to the cue again, the GO button), nor the
// drop-down last chosen in (it stays shut).
TEST_F(MainWindowTest, ASpaceAfterAWindowIsOpenedAgainPressesNothingLeftInIt) {
    clist* cues = cueListOf(4);
    struct Row {
        const char* what;
        Opening opening;
        bool byWindowMenu;    // opened again from the Window menu's list
        const char* control;  // the control last clicked in the window
    };
    constexpr Qt::Key shortcut = Qt::Key_unknown;
    const Row rows[] = {
        {"MIDI Command, add, Shift+F9", {WindowId::MIDIControl, shortcut, Qt::Key_F9}, false, "Add"},
        {"MIDI Command, add, Window menu", {WindowId::MIDIControl, shortcut, Qt::Key_F9}, true, "Add"},
        {"WavPlayer, Play, Shift+F6", {WindowId::DSplayer, shortcut, Qt::Key_F6}, false, "play"},
        {"WavPlayer, Play, Window menu", {WindowId::DSplayer, shortcut, Qt::Key_F6}, true, "play"},
        {"Simple GO! Button, GO, View menu", {WindowId::goButton, Qt::Key_V, Qt::Key_B}, false, "command"},
        {"WavPlayer, Action box, Shift+F6", {WindowId::DSplayer, shortcut, Qt::Key_F6}, false, "actioncombo"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        workIn(cues);
        open(r.opening);
        QWidget* window = reg().loadedWindow(r.opening.id);
        ASSERT_NE(window, nullptr);
        auto* control = window->findChild<QWidget*>(QLatin1String(r.control));
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }));
            QTest::keyClick(combo->view(), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([combo] { return !combo->view()->isVisible(); }));
            z->activateWindow();  // the closed drop-down leaves no window active here
            ASSERT_TRUE(QTest::qWaitForWindowActive(z));
        }
        time().advance(500);  // past a GO's debounce
        workIn(cues);
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));
        if (r.byWindowMenu) chooseInWindowMenu(frame(r.opening.id));
        else open(r.opening);
        ASSERT_EQ(z->mdiArea()->activeSubWindow(), frame(r.opening.id));

        int pressed = 0;
        QObject spy;  // the count's connections end with it
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            QObject::connect(b, &QAbstractButton::pressed, &spy, [&pressed] { ++pressed; });
        auto* events = window->findChild<QTreeWidget*>(QStringLiteral("EventList"));
        const int eventCount = events ? events->topLevelItemCount() : 0;
        const int16_t current = cuePositions().currentCue;
        QTest::keyClick(z->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(pressed, 0);
        for (QComboBox* combo : window->findChildren<QComboBox*>())
            EXPECT_FALSE(combo->view()->isVisible()) << combo->objectName().toStdString();
        if (events) EXPECT_EQ(events->topLevelItemCount(), eventCount) << "an event added again";
        EXPECT_EQ(cuePositions().currentCue, current) << "a GO from the window";
        time().advance(500);
    }
}

// Opened again, a window gives the focus back to the control the operator
// left it in, not to its first one.
TEST_F(MainWindowTest, AWindowOpenedAgainTakesTheTypingWhereItWasLeft) {
    auto* cues = reg().get<clist>(WindowId::clist);
    QTest::keyClick(z, Qt::Key_F9, Qt::ShiftModifier);  // MIDI Command
    QWidget* window = reg().loadedWindow(WindowId::MIDIControl);
    ASSERT_NE(window, nullptr);
    auto* comment = window->findChild<QLineEdit*>(QStringLiteral("comment"));
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(QApplication::focusWidget(), comment);  // not its first control
    QTest::mouseClick(comment, Qt::LeftButton);
    typeInto(z->windowHandle(), "go");
    ASSERT_EQ(comment->text(), QStringLiteral("go"));

    workIn(cues);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));
    QTest::keyClick(z, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), comment);
    typeInto(z->windowHandle(), "od");
    EXPECT_EQ(comment->text(), QStringLiteral("good"));
}

// The questions that end or replace the open show (the exit of Alt+F4,
// Close Show, and the save question of New Show and Open Show) take the
// Space or Enter meant for the show as Cancel, their default: the show
// stays open as it was and its file as it was saved. With no show open,
// the exit's question takes them as No.
TEST_F(MainWindowTest, AQuestionThatEndsTheShowTakesSpaceAndEnterAsCancel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("opening night.zel"));
    prompter().textAnswers = {file};
    choose(Qt::Key_F, Qt::Key_A);  // Save Show As...
    const auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray saved = contents();
    ASSERT_FALSE(saved.isEmpty());
    appendCue(show(), QStringLiteral("1.00"));  // an edit since
    const QString title = show().showTitle;
    const std::size_t cueCount = show().cueList.size();
    struct Question {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Question questions[] = {
        {"Alt+F4, the exit", Qt::Key_F4, Qt::AltModifier},
        {"Ctrl+F11, Close Show", Qt::Key_F11, Qt::ControlModifier},
        {"Ctrl+N, New Show", Qt::Key_N, Qt::ControlModifier},
        {"Ctrl+O, Open Show", Qt::Key_O, Qt::ControlModifier},
    };
    for (const Question& q : questions) {
        SCOPED_TRACE(q.what);
        prompter().clear();  // nothing scripted: the box answers what Enter and Space press
        QTest::keyClick(z->windowHandle(), q.key, q.mods);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(prompter().records.size(), 1u) << "no file dialog after the question";
        const PromptRecord& box = prompter().records.front();
        EXPECT_EQ(box.text, QStringLiteral("Do you want to save %1?").arg(title));
        EXPECT_EQ(box.defaultButton, MsgAnswer::Cancel);
        EXPECT_FALSE(reg().appClosing);
        EXPECT_TRUE(z->isVisible());
        EXPECT_EQ(show().showTitle, title);
        EXPECT_EQ(show().showPath, file);
        EXPECT_EQ(show().cueList.size(), cueCount);
        EXPECT_EQ(contents(), saved);
    }

    // With no show open the exit asks only whether to end the program:
    // a key meant for the show answers No and the program runs on.
    prompter().msgAnswers = {MsgAnswer::No};  // Close Show, its edits not kept
    QTest::keyClick(z->windowHandle(), Qt::Key_F11, Qt::ControlModifier);
    ASSERT_TRUE(show().showTitle.isEmpty());
    SCOPED_TRACE("Alt+F4, no show open");
    prompter().clear();
    QTest::keyClick(z->windowHandle(), Qt::Key_F4, Qt::AltModifier);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(prompter().records.size(), 1u);
    const PromptRecord& box = prompter().records.front();
    EXPECT_EQ(box.text, QStringLiteral("Are you sure you want to exit Zel?"));
    EXPECT_EQ(box.defaultButton, MsgAnswer::No);
    EXPECT_FALSE(reg().appClosing);
    EXPECT_TRUE(z->isVisible());
}

// The program's close (Quit) with a changed sequence in the sequence editor:
// after the exit question comes the editor's own; Cancel there keeps the program, the
// show and the editor with its rows; No ends the program.
// The sequence editor opened on a new sequence of one row, never saved.
sequences::SeqEdit& editorWithAChangedSequence() {
    auto& editor = dynamic_cast<sequences::SeqEdit&>(win<ISeqEdit>());
    editor.recMIDI();
    editor.seqEditEvent() = SeqEvent{};
    editor.seqEditEvent().eventType = sequences::kNoteOn;
    editor.seqEditEvent().channel = 1;
    editor.addEvent();
    EXPECT_TRUE(editor.state().seqChanged);
    return editor;
}

TEST_F(MainWindowTest, QuitAsksTheSequenceEditorAboutItsChangedSequence) {
    struct Case {
        const char* what;
        MsgAnswer editorAnswer;
        bool runsOn;
    };
    for (const Case& c : {Case{"Cancel keeps all", MsgAnswer::Cancel, true}, Case{"No ends", MsgAnswer::No, false}}) {
        SCOPED_TRACE(c.what);
        sequences::SeqEdit& editor = editorWithAChangedSequence();
        prompter().clear();
        prompter().msgAnswers = {MsgAnswer::No, c.editorAnswer};
        // The editor freezes the menus, and Alt+F4 or a frame's close is its
        // own Cancel: the program's own close is what Quit runs.
        z->close();
        QCoreApplication::sendPostedEvents();
        QStringList asked;
        for (const PromptRecord& r : prompter().boxes()) asked << r.text;
        EXPECT_EQ(asked, (QStringList{"Do you want to save newshow.zel?", "Do you wish to Save New Sequence?"}));
        EXPECT_EQ(z->isVisible(), c.runsOn);
        EXPECT_EQ(editor.editorMode() != 0, c.runsOn);
        if (c.runsOn) {
            EXPECT_EQ(editor.rowCount(), 1);
            EXPECT_FALSE(reg().appClosing);
            EXPECT_TRUE(reg().windowShown(WindowId::clist));
        }
    }
}

// The main window's close (the window manager's, or Alt+F4 that reached the
// program) with a changed sequence in the editor: the editor's question
// first; its Cancel stops there, its No goes on to the exit question, whose
// Cancel keeps the program and whose No ends it.
TEST_F(MainWindowTest, TheWindowsCloseGoesOnToTheExitQuestionAfterTheSequenceEditorsNo) {
    struct Case {
        const char* what;
        bool byKey;
        std::deque<MsgAnswer> answers;
        QStringList asked;
        bool editorStays, runsOn;
    };
    const QString editorQuestion = QStringLiteral("Do you wish to Save New Sequence?");
    const QString exitQuestion = QStringLiteral("Do you want to save newshow.zel?");
    const Case cases[] = {
        {"frame's close, Cancel in the editor", false, {MsgAnswer::Cancel}, {editorQuestion}, true, true},
        {"Alt+F4, No then Cancel", true, {MsgAnswer::No, MsgAnswer::Cancel}, {editorQuestion, exitQuestion}, false,
         true},
        {"frame's close, No then No", false, {MsgAnswer::No, MsgAnswer::No}, {editorQuestion, exitQuestion}, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sequences::SeqEdit& editor = editorWithAChangedSequence();
        prompter().clear();
        prompter().msgAnswers = c.answers;
        if (c.byKey) {
            QTest::keyClick(z->windowHandle(), Qt::Key_F4, Qt::AltModifier);
        } else {
            QCloseEvent request;  // as the window system sends it
            QCoreApplication::sendEvent(z->windowHandle(), &request);
        }
        QCoreApplication::sendPostedEvents();
        QStringList asked;
        for (const PromptRecord& r : prompter().boxes()) asked << r.text;
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(editor.editorMode() != 0, c.editorStays);
        EXPECT_EQ(z->isVisible(), c.runsOn);
        if (c.editorStays) {
            prompter().msgAnswers = {MsgAnswer::No};
            editor.closeRequest();
            QCoreApplication::sendPostedEvents();
        }
    }
}

}  // namespace

// The menus' keys held down, the repeats marked as such by the toolkit
// (as every window system but X11 marks them, and X11 where the toolkit
// found the pair): each command runs once per press, with the program's key
// filter and without it (the items themselves do not repeat).
TEST_F(MainWindowTest, AHeldMenuKeyRunsItsCommandOncePerPress) {
    cueListOf(20);
    struct Key {
        Qt::Key key;
        Cmd command;
    };
    const Key keys[] = {{Qt::Key_F12, Cmd::mnuSendcue}, {Qt::Key_F4, Cmd::mnuGoThisCue}, {Qt::Key_F6, Cmd::mnuNextAct},
                        {Qt::Key_F3, Cmd::mnuSendCur},  {Qt::Key_F8, Cmd::mnuStandby},   {Qt::Key_F11, Cmd::mnuSendPrev}};
    const auto runs = [&](Cmd command) {
        const QString line = QStringLiteral("command %1 runs").arg(static_cast<int>(command));
        const std::vector<LogRecord> lines = log().lines();
        return std::count_if(lines.begin(), lines.end(), [&](const LogRecord& r) { return r.text == line; });
    };
    for (const bool filtered : {false, true}) {
        std::optional<HeldKeys> held;
        if (filtered) held.emplace(*qApp);
        for (const Key& k : keys) {
            SCOPED_TRACE(testing::Message() << k.key << (filtered ? " with" : " without") << " the key filter");
            z->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(z));
            const auto before = runs(k.command);
            QWindow* w = z->windowHandle();
            qt_handleKeyEvent(w, QEvent::KeyPress, k.key, Qt::NoModifier);
            for (int i = 0; i < 20; ++i) {
                time().advance(40);
                qt_handleKeyEvent(w, QEvent::KeyRelease, k.key, Qt::NoModifier, {}, true);
                qt_handleKeyEvent(w, QEvent::KeyPress, k.key, Qt::NoModifier, {}, true);
            }
            qt_handleKeyEvent(w, QEvent::KeyRelease, k.key, Qt::NoModifier);
            time().advance(500);
            EXPECT_EQ(runs(k.command) - before, 1);
        }
    }
}

// Settings and Goto Cue closed any way but by their own buttons - the window
// manager's close (the frame's box, or Alt+F4 that it took), Alt+F4 or
// Escape reaching the dialog - go as by Cancel: the modal flag goes with
// the dialog, and F12 and Space fire the next GO at once.
TEST_F(MainWindowTest, ADialogClosedByItsFrameAltF4OrEscapeLeavesGoWorking) {
    clist* cues = cueListOf(20);
    struct Dialog {
        const char* what;
        Cmd open;
        WindowId id;
    };
    const Dialog dialogs[] = {{"Settings", Cmd::mnuSettings, WindowId::Settings},
                              {"Goto Cue", Cmd::mnuGotoCue, WindowId::gotocue}};
    struct Way {
        const char* what;
        std::function<void(QWindow*)> close;
    };
    const Way ways[] = {
        {"the window manager's close", [](QWindow* w) { w->close(); }},
        {"Alt+F4", [](QWindow* w) { QTest::keyClick(w, Qt::Key_F4, Qt::AltModifier); }},
        {"Escape", [](QWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    const auto goFires = [&](Qt::Key key) {
        z->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(z));
        const int16_t before = cuePositions().currentCue;
        QTest::keyClick(z->windowHandle(), key);
        time().advance(500);  // past the GO's debounce
        return cuePositions().currentCue != before;
    };
    for (const Dialog& d : dialogs) {
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(d.what) + " closed by " + w.what);
            ASSERT_TRUE(commands().run(d.open));
            QPointer<QWidget> dialog = reg().loadedWindow(d.id);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            ASSERT_TRUE(reg().modalOpen);

            w.close(dialog->windowHandle());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }));  // unloaded, as by Cancel
            EXPECT_FALSE(reg().modalOpen);
            EXPECT_FALSE(settingsdlg::settingsOpen());
            EXPECT_TRUE(goFires(Qt::Key_F12));
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));
            EXPECT_TRUE(goFires(Qt::Key_Space));
        }
    }
}

// The Snapshot List and the cue editor stand in the work area, so the
// window manager's close (Alt+F4 or the frame's box) goes to the main
// window; Alt+F4 also reaches it where no window manager took the key.
// Either is the dialog's Cancel, never the exit question, and GO works
// after it. Escape is the Snapshot List's Cancel too; the cue editor
// ignores it.
TEST_F(MainWindowTest, AltF4WithADialogInTheWorkAreaIsItsCancelNotTheExit) {
    clist* cues = cueListOf(20);
    struct Dialog {
        const char* what;
        WindowId id;
        std::function<void()> open;
        bool escapeCloses;
        std::function<QPushButton*()> cancel;  // what closes it where Escape does not
    };
    const Dialog dialogs[] = {
        {"the Snapshot List", WindowId::snapshot, [&] { ASSERT_TRUE(commands().run(Cmd::tbSnapshot)); }, true, {}},
        {"Add/Edit Cue", WindowId::Edit, [&] { QTest::keyClick(z->windowHandle(), Qt::Key_A, Qt::ControlModifier); },
         false, [&] { return reg().get<Edit>(WindowId::Edit)->Cancel; }},
        // A dialog with no Cancel of its own for these: its frame's box.
        {"Arrange Acts", WindowId::actArrange, [&] { ASSERT_TRUE(commands().run(Cmd::mnuRearrange)); }, false,
         [&] { return reg().get<actArrange>(WindowId::actArrange)->bCancel; }},
    };
    struct Way {
        const char* what;
        Qt::Key key;  // Key_unknown: the window manager's close of the main window
        Qt::KeyboardModifiers mods;
    };
    const Way ways[] = {
        {"Alt+F4 that reached the program", Qt::Key_F4, Qt::AltModifier},
        {"the window manager's close", Qt::Key_unknown, {}},
        {"Escape", Qt::Key_Escape, {}},
    };
    const auto shown = [&](WindowId id) {
        QWidget* w = reg().loadedWindow(id);
        return w && w->isVisible();
    };
    for (const Dialog& d : dialogs) {
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(d.what) + ", " + w.what);
            const std::size_t cueCount = show().cueList.size();
            workIn(cues);  // worked in
            d.open();
            ASSERT_TRUE(shown(d.id));
            ASSERT_TRUE(reg().modalOpen);
            prompter().clear();
            prompter().msgAnswers = {MsgAnswer::Cancel};  // an exit question, were it asked, keeps the program

            if (w.key == Qt::Key_unknown) {
                QCloseEvent request;  // as the window system sends it
                QCoreApplication::sendEvent(z->windowHandle(), &request);
            } else {
                QTest::keyClick(z->windowHandle(), w.key, w.mods);
            }
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(prompter().boxes().empty()) << prompter().boxes().front().text.toStdString();
            EXPECT_TRUE(z->isVisible());
            const bool closes = w.key != Qt::Key_Escape || d.escapeCloses;
            EXPECT_EQ(shown(d.id), !closes);
            EXPECT_EQ(reg().modalOpen, !closes);
            if (!closes) {
                QTest::mouseClick(d.cancel(), Qt::LeftButton);
                QCoreApplication::sendPostedEvents();
                ASSERT_FALSE(shown(d.id));
            }
            EXPECT_EQ(show().cueList.size(), cueCount);  // a Cancel adds no cue

            // The keys are back in the cue list: the next Space is a GO.
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(cues->cuelistlv));
            EXPECT_TRUE(spaceFiresGo());
            time().advance(500);  // past the GO's debounce
        }
    }
}

// Every field that names the characters the show file cannot keep, in its
// own window: while the operator types them, the note covers none of the
// window's controls, and where it lies the window itself is found.
TEST_F(MainWindowTest, TheNoteOfTextTheShowCannotKeepCoversNoControl) {
    const auto in = [this](WindowId id, const char* name) -> QWidget* {
        QWidget* w = reg().loadedWindow(id);
        return w ? w->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    };
    const struct {
        const char* field;
        Cmd open;
        std::function<QWidget*()> keysTo;
        bool dialog = false;  // cancelled after the check
    } fields[] = {
        {"cue description", Cmd::mnuAdd, [&] { return in(WindowId::Edit, "cuename"); }, true},
        {"cue page", Cmd::mnuAdd, [&] { return in(WindowId::Edit, "pagenum"); }, true},
        {"cue act", Cmd::mnuAdd,
         [&] {
             auto* act = qobject_cast<QComboBox*>(in(WindowId::Edit, "actCombo"));
             return act ? static_cast<QWidget*>(act->lineEdit()) : nullptr;
         },
         true},
        {"notepad", Cmd::mnuComments, [&] { return in(WindowId::Comments, "Text1"); }},
        {"external trigger title", Cmd::mnuExtTrig, [&] { return in(WindowId::extTrig, "eventTitle"); }},
        {"MIDI control comment", Cmd::mnuControl, [&] { return in(WindowId::MIDIControl, "comment"); }},
        {"keyzone description", Cmd::mnuKeyzone, [&] { return in(WindowId::zoneExplorer, "description"); }},
        {"MIDI channel name", Cmd::mnuMap,
         [&] {
             QWidget* w = reg().loadedWindow(WindowId::MIDIMapper);
             return w ? w->findChild<QLineEdit*>() : nullptr;
         }},
        {"serial port name", Cmd::mnuSettings,
         [&] {
             auto* tabs = reg().loadedWindow(WindowId::Settings)->findChild<QTabWidget*>();
             for (int i = 0; tabs && i < tabs->count(); ++i)
                 if (tabs->tabText(i) == QStringLiteral("Serial")) tabs->setCurrentIndex(i);
             return in(WindowId::Settings, "commName");
         },
         true},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        ASSERT_TRUE(commands().run(f.open));
        QWidget* field = f.keysTo();
        ASSERT_NE(field, nullptr);
        // An editable list takes the focus for its line, and names for it.
        QWidget* owner = qobject_cast<QComboBox*>(field->parentWidget()) ? field->parentWidget() : field;
        QWidget* window = field;  // the field's own window, in the work area or of its own
        while (window && !qobject_cast<ToolWindow*>(window)) window = window->parentWidget();
        ASSERT_NE(window, nullptr);
        QWidget* top = field->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == owner; }));
        for (const QChar ch : QStringLiteral("Łódź"))
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QLabel* note = ShowTextNotice::shownFor(owner);
        ASSERT_NE(note, nullptr);
        const QRect at(note->mapToGlobal(QPoint(0, 0)), note->size());
        EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(at))
            << "the note lies inside its window";
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w == note || w->isAncestorOf(note) || !w->isVisible() || w->window() != top) continue;
            EXPECT_FALSE(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersects(at))
                << "the note lies over " << w->objectName().toStdString() << " (" << w->metaObject()->className()
                << ")";
        }
        // A click where it lies finds nothing in the window: the note lets it
        // through and covers no control.
        EXPECT_EQ(window->childAt(window->mapFromGlobal(at.center())), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), owner);
        if (f.dialog) {
            QPointer<QWidget> dialog = window;
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->objectName().compare(QStringLiteral("cancel"), Qt::CaseInsensitive) == 0)
                    QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }));
        }
        z->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(z));
    }
}
