#pragma once
#include "core/commands.h"
#include "core/titlebar.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>

class QMdiArea;
class QKeyEvent;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace zel {

class ToolWindow;

// The frame of the main window that the shared helpers need: the eight top
// menus in their order, the toolbar, the MDI work area and the title-bar
// control. The full main window (ui/) derives from it.
class MainWindowBase : public QMainWindow {
    Q_OBJECT
public:
    MainWindowBase();
    ~MainWindowBase() override;

    // Runs once the registry holds the window (the window's load).
    virtual void onLoad() {}

    QMenu* mnuFile = nullptr;
    QMenu* mnuCue = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuAudio = nullptr;
    QMenu* mnuMidi = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHlp = nullptr;
    QToolBar* Toolbar1 = nullptr;
    vbalTitleBarModifier vbmod;

    std::array<QMenu*, 8> topMenus() const;
    static void setMenuEnabled(QMenu* menu, bool on);
    static bool menuEnabled(const QMenu* menu);

    // The pop-up menus of the full main window. This bare frame has none:
    // it throws, so a caller never takes a window without the menu for one
    // that has it. (Items are switched in the command table, which the full
    // main window mirrors.)
    virtual QMenu* popupMenu(Popup menu);

    QMdiArea* mdiArea() const { return mdi_; }
    // Puts a tool window into the work area (once) and returns its frame.
    QWidget* addChild(ToolWindow* window);
    // Puts a shown child's frame in front of the other children and, while
    // the work area is on screen, brings it inside the area's visible part:
    // a frame smaller than its least size grows to it, one larger than the
    // area shrinks to the area (never below its least size), and it moves
    // in (its top-left corner first where even its least size is larger
    // than the area). A maximised or minimised frame keeps its place.
    void bringIntoView(QWidget* frame);
    // The sizes a child's frame may take. A window the operator cannot
    // resize (or whose content has one size) keeps its content's size;
    // another never goes below what its content needs (its own minimum, or
    // what its layout needs to show every control) nor below the frame's own
    // minimum, nor beyond its content's maximum. Both with the frame's title
    // and borders.
    struct FrameLimits {
        QSize least;
        QSize most;
    };
    static FrameLimits frameLimits(const QMdiSubWindow* frame);
    // The least frame size at which a child shows what it is for: its least
    // size, grown where that leaves a list fewer than three rows or a text
    // box fewer than three lines, or either narrower than twelve
    // characters (those that grow with the window), and no
    // less than what the window asks for itself (ToolWindow::tiledSize).
    // Found by sizing the frame and looking, so the frame is laid out at
    // that size and then given back its place.
    static QSize roomToShow(QMdiSubWindow* frame);
    static bool keepsItsSize(const QMdiSubWindow* frame);
    // What a child shown without taking the focus leaves as it was: the
    // work area's active child, the widget with the focus, and the children
    // in front of the active one, lowest first.
    struct KeptFront {
        QPointer<QMdiSubWindow> active;
        QPointer<QWidget> focus;
        QList<QPointer<QMdiSubWindow>> inFront;
    };
    KeptFront keptFront() const;
    // bringIntoView for a child shown without taking the focus. Showing a
    // child makes the work area activate it: the kept active child gets the
    // activation back, the kept focus widget inside it the focus, the kept
    // children their places in front of it, and the new one comes in front.
    void bringIntoViewInactive(QWidget* frame, const KeptFront& kept);
    // Puts a child in front as the operator asks for it (a click, the
    // Window menu), the active one included.
    void raiseChild(QMdiSubWindow* sub);
    // A press anywhere in a child window brings it in front. The work area
    // only raises a window as it becomes the active one, so the active
    // window, once another was shown in front of it without taking the
    // focus, would stay behind when clicked. Called for each press the
    // freeze lets through (core/windows.cpp), never for one it keeps out.
    void pressedIn(QWidget* pressed);
    // True for the window itself and what it holds outside its work area:
    // the menu bar, the toolbar, the notices over the work area.
    bool inOwnBars(const QWidget* w) const;
    // The window handle the title-bar control attaches to.
    std::uintptr_t hWnd();

    // The window manager closes the active top-level window, and a dialog in
    // the work area is part of this one: its close (the frame's box, Alt+F4)
    // and Alt+F4 that reached it are meant for the dialog that is up, and
    // are its Cancel. The work area's active window is asked first, then
    // the others from the front, then the windows of their own, and last
    // the dialog that froze the program, closed by its frame. True when
    // one took it.
    bool dismissDialog();
    // The window's close from outside (the window manager's, or Alt+F4 that
    // reached it) as a dialog's Cancel: true when the close stops there.
    virtual bool dismissInsteadOfClose() { return dismissDialog(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Alt+F4 that no window manager took first is its close.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activated(QMdiSubWindow* sub);
    void raisedChild(QMdiSubWindow* sub);

    QMdiArea* mdi_ = nullptr;
    // The work area raises its active child whenever it activates it, also
    // when it activates the same child again (the main window was activated
    // again, a menu's closing included; the application lost the focus).
    // The children raised over the last active one since are kept in their
    // order, lowest first, and go back in front of it after such a raise.
    QPointer<QMdiSubWindow> lastActive_;
    QList<QPointer<QMdiSubWindow>> inFront_;
    bool operatorRaise_ = false;
    bool restoring_ = false;
};

}  // namespace zel
