#pragma once
#include "api/windowid.h"
#include "core/commands.h"

#include <QWidget>
#include <functional>
#include <initializer_list>

class QCloseEvent;
class QPushButton;

namespace zel {

// Base of every window the registry holds. A window is created hidden; the
// registry runs onLoad() once it holds the window, so a load handler may
// call other windows (and itself) through the registry.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(WindowId id, QWidget* parent = nullptr);
    ~ToolWindow() override;

    WindowId windowId() const { return id_; }

    virtual void onLoad() {}
    virtual void onUnload() {}
    // Freezing goes through here so a window can refuse (and tests can make it fail).
    virtual void setWindowEnabled(bool on) { setEnabled(on); }
    virtual bool windowEnabled() const { return isEnabled(); }
    // MDI children live in the main window's work area; dialogs are top-level.
    virtual bool isMdiChild() const { return true; }
    // A frame the operator cannot resize, without minimise and maximise buttons.
    virtual bool fixedBorder() const { return false; }
    // The size (without the frame) that Tile gives a window that draws
    // what it shows to its size and keeps a shape of its own (a display):
    // the least at which it shows what it is for. Invalid for the others,
    // which Tile sizes by what their controls need.
    virtual QSize tiledSize() const { return {}; }

    // A window of its own is kept in front of the main window as it shows.
    void setVisible(bool visible) override;

    // Closed and waiting to be unloaded: opening its id again makes a new
    // window rather than bringing this one back.
    void markClosed() { closed_ = true; }
    bool closed() const { return closed_; }

    // The window holds the program modal while it is open: modalOpen is set
    // now, and `release` (by default: modalOpen cleared) runs exactly once,
    // however the window goes. Its own OK and Cancel call releaseModal();
    // a window of its own is closed by Escape or Alt+F4 that none of its
    // controls took, as by its frame (its closeEvent is its Cancel); a close
    // it accepts, and its destruction at the latest, give the flag back, so
    // the flag never outlives the window and GO is never left dead.
    void holdModal(std::function<void()> release = {});
    void releaseModal();
    bool holdsModal() const { return holdsModal_; }

    // The operator dismisses the window (Alt+F4, and Escape that none of
    // its controls took) as its Cancel: true when the window took it. By
    // default a window of its own that holds the program modal closes as
    // by its frame, and any other window takes nothing; a dialog inside the
    // work area overrides it to run its own Cancel.
    virtual bool dismiss();

protected:
    bool event(QEvent* event) override;

private:
    WindowId id_;
    bool closed_ = false;
    bool holdsModal_ = false;
    std::function<void()> releaseModal_;
};

// A window of its own (a dialog, or a box) stays in front of the main window:
// the window manager is told that the main window is its owner, so raising
// the main window cannot bury a dialog that holds the program modal (the
// menus greyed out, the program looking hung). Nothing when no main window
// is loaded, or for the main window itself or a window inside another.
void keepInFrontOfMainWindow(QWidget& w);

// Dialog-like windows. Centres the window on the main window (its left is
// the main window's left + half its inner width - half the window's width;
// the top likewise); nothing when no main window is loaded.
void centreOnMainWindow(QWidget& w);
// Child windows that edit like dialogs: centres the window's frame in the
// main window's work area; a window outside it on the main window.
void centreChild(ToolWindow& w);
// Hides the dialog, clears its shown flag and unloads it once the running
// event is over. Queued on the dialog itself: once it is gone, a dialog of
// the same id opened after it is not unloaded by its stale request; opened
// again before that, the id gets a new dialog and this one is let go.
void closeDialogWindow(ToolWindow& w);
// The close of a window that persists: it hides, keeping what it shows, and
// its menu item `menuItem` is unticked; only the program's exit closes it.
void hideOnClose(QCloseEvent& event, WindowId id, Cmd menuItem);

// For a window that previews the keys of all its controls: whether a key
// event seen on `watched` is where it arrived first (the focused control),
// not a repeat as the key is passed up to the control's parents. A key
// action run in the preview runs once this way.
bool keyArrivesFirst(const QObject* watched);

// How a menu command opens its window. By default the window is shown, its
// shown flag set, its item ticked and the window focused; some windows keep
// no flag, carry no tick, tick before they show (their load reads the tick),
// keep the focus where it was, or come back enabled after a freeze.
struct OpenRule {
    bool setShown = true;
    bool tick = true;
    bool tickFirst = false;
    bool focus = true;
    bool reenable = false;
};
// Opens the window as its menu item `menuItem` does; each step that fails is
// logged and the others still run.
void openFromMenu(WindowId id, Cmd menuItem, OpenRule rule = {});
// Shows the window without keeping its shown flag (windows opened like a
// dialog from a menu).
void showWithoutFlag(WindowId id);
// Binds the commands (a menu item and the toolbar buttons that do the same)
// to open the window; the first command is the item that is ticked.
void bindOpenCommand(std::initializer_list<Cmd> commands, WindowId id, OpenRule rule = {});

// A control with its own name, for the reader of a widget tree, and
// its tooltip when one is given.
template <class T>
T* named(T* w, const char* name, const char* tip = nullptr) {
    w->setObjectName(QString::fromLatin1(name));
    if (tip) w->setToolTip(QString::fromLatin1(tip));
    return w;
}

// A dialog's "Cancel" button and its bold "OK" button, named so, at their
// laid-out places (left, top, width, height in twips); a click runs the
// button's handler.
struct CancelOk {
    QPushButton* cancel = nullptr;
    QPushButton* ok = nullptr;
};
CancelOk addCancelOk(QWidget* dialog, const QRect& cancelTwips, const QRect& okTwips, std::function<void()> onCancel,
                     std::function<void()> onOk);

}  // namespace zel
