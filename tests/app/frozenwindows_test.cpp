// The windows an editor freezes, and the main window's own bars, driven with
// the mouse, the wheel, the keys and drops as an operator would while the
// editor stands: nothing in them acts, and the edit is committed whole on OK.
#include "api/windowid.h"
#include "core/show.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/edit.h"
#include "cues/engine/cuerows.h"
#include "cues/editstate.h"
#include "cues/showbuilder.h"
#include "app/zelwindowtest.h"
#include "core/commands.h"
#include "platform/guiprompter.h"
#include "ui/zel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace zel;
using zel::test::appendCue;
using zel::test::ZelWindowTest;

namespace {

// The show's cues in running order: number and description.
std::vector<std::pair<QString, QString>> runningOrder() {
    std::vector<std::pair<QString, QString>> out;
    const Show& s = show();
    for (int16_t at = s.cueList[0].nextCue; at != kEndOfChain; at = s.cueList[static_cast<std::size_t>(at)].nextCue)
        out.emplace_back(s.cueList[static_cast<std::size_t>(at)].cueNumber,
                         s.cueList[static_cast<std::size_t>(at)].description);
    return out;
}

// One way the mouse reaches a point of a widget.
struct Gesture {
    const char* name;
    std::function<void(QWidget*, QPoint, QPoint)> run;  // widget, point, a second point for a drag
};

// A wheel turn as the window system hands it on, through the application.
void turnWheel(QWidget* w, QPoint at) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// Text or a file dropped from another program.
void dropOn(QWidget* w, QPoint at) {
    QMimeData data;
    data.setText(QStringLiteral("9.00 Dropped"));
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.wav"))});
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(w, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(w, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(w, &drop);
}

// The menu the window system asks a widget for at a right-click (on its
// press) or at the Menu key; QTest's own events reach the widget alone.
void askForMenu(QWidget* w, QPoint at, QContextMenuEvent::Reason reason) {
    QContextMenuEvent e(reason, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

const Gesture kGestures[] = {
    // First: the right-click.
    {"right-click",
     [](QWidget* w, QPoint at, QPoint) {
         QTest::mousePress(w, Qt::RightButton, {}, at);
         askForMenu(w, at, QContextMenuEvent::Mouse);
         QTest::mouseRelease(w, Qt::RightButton, {}, at);
     }},
    {"click", [](QWidget* w, QPoint at, QPoint) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }},
    {"double-click", [](QWidget* w, QPoint at, QPoint) { QTest::mouseDClick(w, Qt::LeftButton, {}, at); }},
    {"drag",
     [](QWidget* w, QPoint from, QPoint to) {
         QTest::mousePress(w, Qt::LeftButton, {}, from);
         QTest::mouseMove(w, (from + to) / 2);
         QTest::mouseMove(w, to);
         QTest::mouseRelease(w, Qt::LeftButton, {}, to);
     }},
    {"wheel", [](QWidget* w, QPoint at, QPoint) { turnWheel(w, at); }},
    {"drop", [](QWidget* w, QPoint at, QPoint) { dropOn(w, at); }},
    {"keys",
     [](QWidget* w, QPoint, QPoint) {
         // The keys that act on a list or a window: delete, open, move,
         // the show's own, its menu and its closing.
         for (auto [key, mods] : {std::pair{Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier},
                                  {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier},
                                  {Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier},
                                  {Qt::Key_E, Qt::ControlModifier}, {Qt::Key_Escape, Qt::NoModifier}})
             QTest::keyClick(w, key, mods);
         askForMenu(w, w->rect().center(), QContextMenuEvent::Keyboard);
     }},
};

// A place on screen: the widget, a point of it, and where a drag from it ends.
struct Place {
    std::string what;
    QWidget* widget;
    QPoint at;
    QPoint to = at + QPoint(30, 30);
};

class FrozenWindowsTest : public ZelWindowTest {
protected:
    void open(Qt::Key shortcut) { QTest::keyClick(z, shortcut, Qt::ShiftModifier); }
    QMdiSubWindow* frame(QWidget* w) { return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; }

    // Four cues and the usual windows of a show, the cue list among them,
    // with row 3.00 chosen.
    void showWithWindows() {
        for (int i = 1; i <= 4; ++i) appendCue(show(), QStringLiteral("%1.00").arg(i), QStringLiteral("Cue %1").arg(i));
        for (Qt::Key k : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F8, Qt::Key_F9}) open(k);
        cues = reg().get<clist>(WindowId::clist);
        cues->refreshCuelist();
        lv = cues->cuelistlv;
        ASSERT_GE(lv->topLevelItemCount(), 5);
        chosen = lv->topLevelItem(3);
        ASSERT_EQ(chosen->text(cues::colCueNo), QStringLiteral("3.00"));
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(chosen).center());
        ASSERT_EQ(lv->currentItem(), chosen);
    }

public:
    using ZelWindowTest::choose;
    // Chooses an item of the menu that just popped up with the mouse.
    static void clickInPopup(const QString& caption) {
        QMenu* popup = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        for (QAction* a : popup->actions())
            if (a->text().startsWith(caption)) {
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
                return;
            }
        popup->close();
        FAIL() << "no item " << caption.toStdString();
    }

protected:
    // After a gesture: no menu opened and the toolbar stands (a menu closed
    // and the toolbar shown again where not, so the next gesture starts alike).
    void expectNoMenuAndTheToolbar() {
        QCoreApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup, nullptr) << "a menu opened";
        if (popup) popup->close();
        EXPECT_TRUE(z->Toolbar1->isVisible()) << "the toolbar was hidden";
        if (!z->Toolbar1->isVisible()) z->Toolbar1->show();
    }

    // Released: a right-click on the menu bar opens the main window's menu.
    void expectTheMenuBarAnswers(QPoint at) {
        kGestures[0].run(z->menuBar(), at, at);
        QWidget* popup = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()); }));
        if (popup) popup->close();
    }

    clist* cues = nullptr;
    QTreeWidget* lv = nullptr;
    QTreeWidgetItem* chosen = nullptr;
};

// Each way the operator opens the cue editor, and the mode it opens in.
struct WayIn {
    const char* name;
    int mode;
    void (*open)(FrozenWindowsTest&, Zel* z, QTreeWidget* lv, QTreeWidgetItem* chosen);
};

void PrintTo(const WayIn& w, std::ostream* os) { *os << w.name; }

class EveryWayIntoTheEditor : public FrozenWindowsTest, public ::testing::WithParamInterface<WayIn> {};

void rightClickRow(QTreeWidget* lv, QTreeWidgetItem* row) {
    QTest::mouseClick(lv->viewport(), Qt::RightButton, {}, lv->visualItemRect(row).center());
}

const WayIn kWaysIn[] = {
    {"CtrlE", 2, [](FrozenWindowsTest&, Zel* z, QTreeWidget*, QTreeWidgetItem*) { QTest::keyClick(z, Qt::Key_E, Qt::ControlModifier); }},
    {"CtrlA", 1, [](FrozenWindowsTest&, Zel* z, QTreeWidget*, QTreeWidgetItem*) { QTest::keyClick(z, Qt::Key_A, Qt::ControlModifier); }},
    {"CtrlI", 3, [](FrozenWindowsTest&, Zel* z, QTreeWidget*, QTreeWidgetItem*) { QTest::keyClick(z, Qt::Key_I, Qt::ControlModifier); }},
    {"CueMenuEditCue", 2, [](FrozenWindowsTest& t, Zel*, QTreeWidget*, QTreeWidgetItem*) { t.choose(Qt::Key_C, Qt::Key_E); }},
    {"CueMenuAddCue", 1, [](FrozenWindowsTest& t, Zel*, QTreeWidget*, QTreeWidgetItem*) { t.choose(Qt::Key_C, Qt::Key_A); }},
    {"CueMenuInsertCue", 3, [](FrozenWindowsTest& t, Zel*, QTreeWidget*, QTreeWidgetItem*) { t.choose(Qt::Key_C, Qt::Key_I); }},
    {"DoubleClickOnTheRow", 2,
     [](FrozenWindowsTest&, Zel*, QTreeWidget* lv, QTreeWidgetItem* row) {
         QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(row).center());
     }},
    {"CueListPopupAddCue", 1,
     [](FrozenWindowsTest&, Zel*, QTreeWidget* lv, QTreeWidgetItem* row) {
         rightClickRow(lv, row);
         FrozenWindowsTest::clickInPopup(QStringLiteral("Add Cue"));
     }},
    {"CueListPopupInsertCue", 3,
     [](FrozenWindowsTest&, Zel*, QTreeWidget* lv, QTreeWidgetItem* row) {
         rightClickRow(lv, row);
         FrozenWindowsTest::clickInPopup(QStringLiteral("Insert Cue"));
     }},
};

// The cue editor, opened each way the operator opens it, with its
// description typed; every other window shown, its frame and its controls,
// right-clicked, clicked, double-clicked, dragged on, wheeled, dropped on
// and typed at (the cue list on its rows): no menu opens, no box asks
// anything, no window comes in front of the editor, and the edit, the cue
// and the running order stay as they are. OK then commits the edit whole.
TEST_P(EveryWayIntoTheEditor, NothingInAWindowTheCueEditorFreezesAnswersTheOperator) {
    const WayIn& way = GetParam();
    showWithWindows();
    ASSERT_FALSE(HasFatalFailure());
    way.open(*this, z, lv, chosen);
    ASSERT_FALSE(HasFatalFailure());
    auto* edit = reg().get<Edit>(WindowId::Edit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    ASSERT_EQ(editState().editMode, way.mode);
    const QString number = edit->cuenum->text();
    if (way.mode == 2) ASSERT_EQ(number, QStringLiteral("3.00"));
    edit->cuename->selectAll();
    QTest::keyClicks(edit->cuename, QStringLiteral("Blackout"));
    ASSERT_EQ(edit->cuename->text(), QStringLiteral("Blackout"));

    const auto before = runningOrder();
    const std::size_t boxes = prompter().records.size();
    std::vector<ToolWindow*> frozen;
    for (WindowId id : frozenWindows())
        if (reg().windowShown(id))
            if (auto* w = qobject_cast<ToolWindow*>(reg().loadedWindow(id))) frozen.push_back(w);
    ASSERT_GE(frozen.size(), 7u);

    // Every place tried: the cue list's rows, each window's middle and its frame's title bar.
    std::vector<Place> places;
    places.push_back({"the cue list's row 1.00", lv->viewport(), lv->visualItemRect(lv->topLevelItem(1)).center(),
                      lv->visualItemRect(lv->topLevelItem(4)).center()});
    places.push_back({"the cue list's row 4.00", lv->viewport(), lv->visualItemRect(lv->topLevelItem(4)).center(),
                      lv->visualItemRect(lv->topLevelItem(1)).center()});
    for (ToolWindow* w : frozen) {
        const std::string name = windowName(w->windowId()).toStdString();
        QPoint middle = w->rect().center();
        QWidget* inner = w->childAt(middle);
        QWidget* target = inner ? inner : w;
        const QPoint at = target->mapFrom(w, middle);
        places.push_back({name + "'s middle", target, at, at + QPoint(40, 20)});
        if (QMdiSubWindow* f = frame(w)) {
            const QPoint title(f->width() / 2, std::max(2, f->widget()->geometry().top() / 2));
            places.push_back({name + "'s title bar", f, title, title + QPoint(60, 40)});
        }
    }
    ASSERT_NE(frame(edit), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return z->mdiArea()->activeSubWindow() == frame(edit); }));
    const QList<QMdiSubWindow*> stacking = z->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    QMdiSubWindow* const active = z->mdiArea()->activeSubWindow();
    for (const Place& p : places) {
        for (const Gesture& g : kGestures) {
            SCOPED_TRACE(p.what + ", " + g.name);
            const QRect frameAt = frame(p.widget) ? frame(p.widget)->geometry() : QRect();
            g.run(p.widget, p.at, p.to);
            expectNoMenuAndTheToolbar();
            EXPECT_EQ(prompter().records.size(), boxes) << "a box asked";
            EXPECT_TRUE(edit->isVisible());
            EXPECT_EQ(editState().editMode, way.mode);
            EXPECT_EQ(edit->cuenum->text(), number);
            EXPECT_EQ(edit->cuename->text(), QStringLiteral("Blackout"));
            EXPECT_EQ(z->mdiArea()->subWindowList(QMdiArea::StackingOrder), stacking) << "a frozen window was raised";
            EXPECT_EQ(z->mdiArea()->activeSubWindow(), active) << "a frozen window was activated";
            if (frame(p.widget)) EXPECT_EQ(frame(p.widget)->geometry(), frameAt) << "a frozen window moved";
            EXPECT_EQ(runningOrder(), before);
            EXPECT_EQ(lv->currentItem(), chosen);
        }
    }

    // Ctrl+Tab typed in the editor, the work area's way from window to
    // window, brings no frozen window to the front either.
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        QTest::keyPress(edit->cuename, Qt::Key_Tab, mods);
        QTest::keyRelease(edit->cuename, Qt::Key_Tab, mods);
        QTest::keyRelease(edit->cuename, Qt::Key_Control, mods & ~Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(z->mdiArea()->activeSubWindow(), active) << "Ctrl+Tab activated a frozen window";
        EXPECT_EQ(z->mdiArea()->subWindowList(QMdiArea::StackingOrder), stacking) << "Ctrl+Tab raised a frozen window";
    }

    QTest::mouseClick(edit->OK, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }));
    EXPECT_EQ(prompter().records.size(), boxes) << "no box at OK";
    auto after = before;
    // Chosen is the third cue of the running order.
    if (way.mode == 2) after[2].second = QStringLiteral("Blackout");
    if (way.mode == 1) after.emplace_back(number, QStringLiteral("Blackout"));
    if (way.mode == 3) after.insert(after.begin() + 3, {number, QStringLiteral("Blackout")});
    EXPECT_EQ(runningOrder(), after);
    EXPECT_EQ(editState().editMode, 0);
    EXPECT_TRUE(lv->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(FrozenWindowsTest, EveryWayIntoTheEditor, ::testing::ValuesIn(kWaysIn),
                         [](const ::testing::TestParamInfo<WayIn>& info) { return std::string(info.param.name); });


// The main window's own bars while the cue editor stands, with a notice up
// beside the show: the menu bar (on a menu's title and beside the menus),
// the toolbar (a button, the wind button held, its empty end), the notice's
// OK, and the editor's own empty face (a right-click there goes on to the
// main window), each right-clicked, clicked, double-clicked, dragged on,
// wheeled, dropped on and typed at: no menu opens (the main window's
// "Toolbar" menu among them), the toolbar and the menu bar stay, the
// editor stays where it is, the notice stands, no box asks, and the edit
// stays whole. Once the editor is closed the same right-click on the menu
// bar opens the main window's menu again.
TEST_F(FrozenWindowsTest, TheMainWindowsOwnBarsAnswerNothingWhileTheCueEditorStands) {
    showWithWindows();
    ASSERT_FALSE(HasFatalFailure());
    GuiPrompter notices([this]() -> QWidget* { return z; });
    ASSERT_TRUE(notices.notice(QStringLiteral("Synth"), QStringLiteral("MIDI Devices"),
                               QStringLiteral("MIDI device lost: Synth")));
    QToolButton* noticeOK = z->findChild<QToolButton*>(QStringLiteral("noticeOK"));
    ASSERT_NE(noticeOK, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeOK->isVisible(); }));

    QTest::keyClick(z, Qt::Key_E, Qt::ControlModifier);
    auto* edit = reg().get<Edit>(WindowId::Edit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return z->mdiArea()->activeSubWindow() == frame(edit); }));
    edit->cuename->selectAll();
    QTest::keyClicks(edit->cuename, QStringLiteral("Blackout"));
    // The notice keeps its place over the work area, in front of the editor.
    noticeOK->window()->raise();
    noticeOK->parentWidget()->parentWidget()->raise();

    QMenuBar* bar = z->menuBar();
    const QRect fileTitle = bar->actionGeometry(z->mnuFile->menuAction());
    const QRect lastTitle = bar->actionGeometry(z->mnuHlp->menuAction());
    QToolBar* tools = z->Toolbar1;
    QWidget* wind = tools->widgetForAction(z->action(Cmd::tbRewindAll));
    QWidget* newShow = tools->widgetForAction(z->action(Cmd::tbNewShow));
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(newShow, nullptr);
    QPoint face;  // a point of the editor with no control under it
    for (int y = 2; y < edit->height() && face.isNull(); y += 3)
        for (int x = 2; x < edit->width(); x += 3)
            if (!edit->childAt(x, y)) {
                face = QPoint(x, y);
                break;
            }
    ASSERT_FALSE(face.isNull());
    const Place places[] = {
        {"the menu bar's File title", bar, fileTitle.center()},
        {"the menu bar beside the menus", bar, QPoint(std::min(bar->width() - 4, lastTitle.right() + 40), bar->height() / 2)},
        {"the toolbar's New Show button", newShow, newShow->rect().center()},
        {"the toolbar's wind button", wind, wind->rect().center()},
        {"the toolbar's empty end", tools, QPoint(tools->width() - 4, tools->height() / 2)},
        {"the notice's OK", noticeOK, noticeOK->rect().center()},
        {"the editor's own face", edit, face},
    };
    const QRect editAt = frame(edit)->geometry();
    const QPoint editOnScreen = edit->mapToGlobal(QPoint(0, 0));
    const std::size_t boxes = prompter().records.size();
    for (const Place& p : places) {
        for (const Gesture& g : kGestures) {
            if (p.widget == edit && std::string(g.name) == "keys") continue;  // the editor's own keys are its own
            SCOPED_TRACE(p.what + ", " + g.name);
            g.run(p.widget, p.at, p.to);
            expectNoMenuAndTheToolbar();
            EXPECT_TRUE(bar->isVisible());
            EXPECT_TRUE(notices.noticeStanding(QStringLiteral("Synth"))) << "the notice answered";
            EXPECT_TRUE(noticeOK->isVisible());
            EXPECT_EQ(prompter().records.size(), boxes) << "a box asked";
            EXPECT_TRUE(edit->isVisible());
            EXPECT_EQ(editState().editMode, 2);
            EXPECT_EQ(edit->cuename->text(), QStringLiteral("Blackout"));
            EXPECT_EQ(frame(edit)->geometry(), editAt) << "the editor moved";
            EXPECT_EQ(edit->mapToGlobal(QPoint(0, 0)), editOnScreen) << "the editor moved on screen";
        }
    }

    QTest::mouseClick(edit->OK, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }));
    EXPECT_EQ(runningOrder()[2].second, QStringLiteral("Blackout"));
    expectTheMenuBarAnswers(places[1].at);
    QTest::mouseClick(noticeOK, Qt::LeftButton);
    EXPECT_FALSE(notices.noticeStanding(QStringLiteral("Synth")));
}

// Gestures nobody named, at points nobody chose: while the cue editor
// stands, a seeded run of gestures at random points of the main window
// outside the editor (its bars, the notice, the work area's background,
// the frozen windows and their frames) leaves everything as it was. The
// seed is printed; ZEL_FROZEN_SEED=<seed> replays a run.
TEST_F(FrozenWindowsTest, RandomGesturesAnywhereOutsideTheEditorChangeNothing) {
    const unsigned seed = qEnvironmentVariableIsSet("ZEL_FROZEN_SEED")
                              ? qEnvironmentVariable("ZEL_FROZEN_SEED").toUInt()
                              : std::random_device{}();
    std::printf("random gestures: seed %u (ZEL_FROZEN_SEED=%u replays it)\n", seed, seed);
    SCOPED_TRACE("ZEL_FROZEN_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    showWithWindows();
    ASSERT_FALSE(HasFatalFailure());
    GuiPrompter notices([this]() -> QWidget* { return z; });
    ASSERT_TRUE(notices.notice(QStringLiteral("Synth"), QStringLiteral("MIDI Devices"),
                               QStringLiteral("MIDI device lost: Synth")));
    QTest::keyClick(z, Qt::Key_E, Qt::ControlModifier);
    auto* edit = reg().get<Edit>(WindowId::Edit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return z->mdiArea()->activeSubWindow() == frame(edit); }));
    edit->cuename->selectAll();
    QTest::keyClicks(edit->cuename, QStringLiteral("Blackout"));

    const auto before = runningOrder();
    const std::size_t boxes = prompter().records.size();
    const QList<QMdiSubWindow*> stacking = z->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    const QRect editAt = frame(edit)->geometry();
    std::uniform_int_distribution<int> x(0, z->width() - 1), y(0, z->height() - 1);
    std::uniform_int_distribution<std::size_t> gesture(0, std::size(kGestures) - 1);
    int tried = 0;
    for (int i = 0; i < 400; ++i) {
        const QPoint at(x(random), y(random));
        const Gesture& g = kGestures[gesture(random)];
        QWidget* w = z->childAt(at);
        if (!w) w = z;
        // The editor's own input, its frame's title bar among it, is its own.
        if (frame(edit)->isAncestorOf(w) || w == frame(edit)) continue;
        ++tried;
        const QPoint local = w->mapFrom(z, at);
        SCOPED_TRACE(std::string(g.name) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " on " +
                     w->metaObject()->className() + " " + w->objectName().toStdString());
        g.run(w, local, local + QPoint(25, 15));
        expectNoMenuAndTheToolbar();
        ASSERT_TRUE(notices.noticeStanding(QStringLiteral("Synth"))) << "the notice answered";
        ASSERT_EQ(prompter().records.size(), boxes) << "a box asked";
        ASSERT_TRUE(edit->isVisible());
        ASSERT_EQ(editState().editMode, 2);
        ASSERT_EQ(edit->cuename->text(), QStringLiteral("Blackout"));
        ASSERT_EQ(frame(edit)->geometry(), editAt) << "the editor moved";
        ASSERT_EQ(z->mdiArea()->subWindowList(QMdiArea::StackingOrder), stacking) << "a frozen window was raised";
        ASSERT_EQ(z->mdiArea()->activeSubWindow(), frame(edit)) << "a frozen window was activated";
        ASSERT_EQ(runningOrder(), before);
        ASSERT_EQ(lv->currentItem(), chosen);
    }
    std::printf("random gestures: %d tried outside the editor\n", tried);
    EXPECT_GT(tried, 0);
    QTest::mouseClick(edit->OK, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }));
    EXPECT_EQ(runningOrder()[2].second, QStringLiteral("Blackout"));
}

// Every other window that freezes the rest, opened by its menu item: while
// it stands, the menu bar, the toolbar and the cue list answer no
// right-click, click, wheel, drop or key, and closing it releases them.
struct Freezer {
    const char* name;
    Cmd item;
    WindowId window;
};
const Freezer kFreezers[] = {
    {"CueManagement", Cmd::mnuRearrange, WindowId::actArrange},
    {"ShowMediaFiles", Cmd::mnuMediaFiles, WindowId::mediafiles},
    {"WavPlayerSnapshots", Cmd::mnuSnapshots, WindowId::snapshot},
    {"PlayerNameSetup", Cmd::mnuWavMapper, WindowId::waveMapper},
    {"MidiChannelSetup", Cmd::mnuMap, WindowId::MIDIMapper},
    {"SequenceManager", Cmd::mnuSeqMan, WindowId::seqManager},
};

void PrintTo(const Freezer& f, std::ostream* os) { *os << f.name; }

class EveryWindowThatFreezesTheRest : public FrozenWindowsTest, public ::testing::WithParamInterface<Freezer> {};

TEST_P(EveryWindowThatFreezesTheRest, KeepsTheMainWindowsBarsAndTheFrozenWindowsOutOfReach) {
    const Freezer& f = GetParam();
    showWithWindows();
    ASSERT_FALSE(HasFatalFailure());
    QAction* item = z->action(f.item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QWidget* freezer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        freezer = reg().loadedWindow(f.window);
        return freezer && freezer->isVisible() && reg().modalOpen;
    }));
    ASSERT_TRUE(freezer->isEnabled());
    ASSERT_FALSE(lv->isEnabled());
    QMenuBar* bar = z->menuBar();
    QToolBar* tools = z->Toolbar1;
    const std::size_t boxes = prompter().records.size();
    const auto before = runningOrder();
    const Place places[] = {
        {"the menu bar", bar, QPoint(bar->width() - 4, bar->height() / 2)},
        {"the toolbar", tools, QPoint(tools->width() - 4, tools->height() / 2)},
        {"the cue list's row 1.00", lv->viewport(), lv->visualItemRect(lv->topLevelItem(1)).center()},
    };
    for (const Place& p : places) {
        for (const Gesture& g : kGestures) {
            SCOPED_TRACE(std::string(f.name) + ": " + p.what + ", " + g.name);
            g.run(p.widget, p.at, p.to);
            expectNoMenuAndTheToolbar();
            EXPECT_EQ(prompter().records.size(), boxes) << "a box asked";
            EXPECT_TRUE(freezer->isVisible());
            EXPECT_TRUE(reg().modalOpen);
            EXPECT_EQ(runningOrder(), before);
            EXPECT_EQ(lv->currentItem(), chosen);
        }
    }
    // Closed as by its frame's close box.
    (frame(freezer) ? frame(freezer) : freezer)->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reg().modalOpen; }));
    EXPECT_TRUE(lv->isEnabled());
    expectTheMenuBarAnswers(places[0].at);
}

INSTANTIATE_TEST_SUITE_P(FrozenWindowsTest, EveryWindowThatFreezesTheRest, ::testing::ValuesIn(kFreezers),
                         [](const ::testing::TestParamInfo<Freezer>& info) { return std::string(info.param.name); });

}  // namespace
