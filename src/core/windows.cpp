#include "core/windows.h"

#include "core/attempt.h"
#include "core/mainwindowbase.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>

namespace zel {

namespace {
int idx(WindowId id) { return static_cast<int>(id); }

// The operator's input: the mouse, the wheel, the keys, a drag.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}

// True when `w` lies in a tool window that is frozen (disabled), its frame
// in the work area included.
bool inFrozenWindow(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (auto* tool = qobject_cast<const ToolWindow*>(w)) return !tool->isEnabled();
        if (auto* frame = qobject_cast<const QMdiSubWindow*>(w))
            if (auto* tool = qobject_cast<const ToolWindow*>(frame->widget())) return !tool->isEnabled();
        if (w->isWindow()) return false;
    }
    return false;
}

// Keys reach the main window itself only from the control that has the
// focus, in the window the freeze lets through; Alt+F4 there is that
// window's Cancel.
bool isKey(QEvent::Type type) { return type == QEvent::KeyPress || type == QEvent::ShortcutOverride; }

// The one gate of the operator's input while windows are frozen: it sees
// every event before any window's own filter does. Qt keeps the mouse and
// keys from a disabled widget's own handlers, but not from the event
// filters that the windows put on their lists and controls (the cue list's
// right-click menu and double-click, the toolbar's wind buttons), and it
// hands a right-click on a disabled bar to the main window, whose menu
// would hide the toolbar: all of these would act on a window the operator
// cannot be working in while an editor or dialog holds the program. A
// press it lets through brings its window in front.
class OperatorInput final : public QObject {
public:
    explicit OperatorInput(QApplication& app) : QObject(&app) { app.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isInput(event->type()) || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (windows().keepsOut(w, event->type())) return true;
        if (event->type() == QEvent::MouseButtonPress) windows().pressedIn(w);
        return false;
    }
};
}  // namespace

Windows& windows() {
    static Windows host;
    return host;
}

void installWindows(QApplication& app) {
    registry().setHost(&windows());
    static QPointer<OperatorInput> input;
    if (!input) input = new OperatorInput(app);
}

bool Windows::keepsOut(const QWidget* w, QEvent::Type input) const {
    if (inFrozenWindow(w)) return true;
    const MainWindowBase* m = main_.data();
    if (!barsFrozen_ || !m || !m->inOwnBars(w)) return false;
    return w != m || !isKey(input);
}

void Windows::pressedIn(QWidget* w) {
    if (main_) main_->pressedIn(w);
}

ToolWindow* Windows::toolWindow(WindowId id) {
    auto& slot = windows_[idx(id)];
    if (slot && slot->closed()) {
        // A dialog closed in this pass of the event loop, its unload still
        // queued: it goes now, out of reach, and is destroyed once the
        // running event is over; the id gets a new one below.
        QPointer<ToolWindow> old = slot;
        slot = nullptr;
        try {
            old->onUnload();
        } catch (...) {
            logSkipped();
        }
        QWidget* frame = qobject_cast<QMdiSubWindow*>(old->parentWidget());
        (frame ? frame : old.data())->deleteLater();
    }
    if (slot) return slot.data();
    if (!hasToolWindow(id)) throw WindowMismatch(windowName(id).toStdString() + " has no tool window");
    registry().checkWindowRegistered(id);
    const WindowRegistry::Factory& factory = registry().factory(id);
    std::unique_ptr<ToolWindow> created = factory();
    // Held before the load runs, so a load handler that reaches its own
    // window through the registry gets this instance, not a second one.
    slot = created.release();
    try {
        slot->onLoad();
    } catch (...) {
        delete slot.data();
        slot = nullptr;
        throw;
    }
    return slot.data();
}

QObject* Windows::window(WindowId id) { return toolWindow(id); }

// A closed dialog waiting for its unload counts as gone already.
QObject* Windows::loadedWindow(WindowId id) const {
    ToolWindow* w = windows_[idx(id)].data();
    return w && !w->closed() ? w : nullptr;
}

void Windows::unloadIfStill(WindowId id, const QObject* w) {
    if (w && windows_[idx(id)].data() == w) registry().unloadWindow(id);
}

MainWindowBase* Windows::main() {
    if (main_) return main_.data();
    const WindowRegistry::MainFactory& factory = registry().mainWindowFactory();
    std::unique_ptr<MainWindowBase> created = factory ? factory() : std::make_unique<MainWindowBase>();
    main_ = created.release();
    try {
        main_->onLoad();
    } catch (...) {
        delete main_.data();
        main_ = nullptr;
        throw;
    }
    return main_.data();
}

QObject* Windows::mainWindow() { return main(); }

QObject* Windows::loadedMainWindow() const { return main_.data(); }

void Windows::showWindow(WindowId id) {
    ToolWindow* w = toolWindow(id);
    if (!w->isMdiChild()) {
        w->show();
        w->raise();
        return;
    }
    MainWindowBase* m = main();
    QWidget* frame = m->addChild(w);
    // Its buttons never hold the focus: a Space or an Escape meant for the
    // show cannot press one.
    if (registry().keepsKeysAway(id))
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) b->setFocusPolicy(Qt::NoFocus);
    w->show();
    frame->show();
    // Shown, whether or not it takes the focus, means seen: a window opened
    // again after it was hidden keeps its old place in the stacking order
    // (behind the list the operator worked in since) and the place it had
    // in a work area of another size.
    m->bringIntoView(frame);
}

void Windows::hideFrame(WindowId id) {
    ToolWindow* w = windows_[idx(id)].data();
    if (!w) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->hide();
    else w->hide();
}

void Windows::unloadWindow(WindowId id) {
    QPointer<ToolWindow> w = windows_[idx(id)];
    windows_[idx(id)] = nullptr;
    if (!w) return;
    try {
        w->onUnload();
    } catch (...) {
        logSkipped();
        // An unload handler that fails must not keep the window alive.
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) delete sub;
    else delete w.data();
}

void Windows::unloadMainWindow() {
    delete main_.data();
    main_ = nullptr;
}

namespace {

// A control of the window that can hold the keys now.
bool takesKeys(const QWidget* window, const QWidget* c) {
    return c && c != window && window->isAncestorOf(c) && c->isVisibleTo(window) && c->isEnabled() &&
           c->focusPolicy() != Qt::NoFocus;
}

// A control whose keys are typing: a text or number box, a list. Space
// there types, or moves a selection; on a button, a check or radio box, a
// drop-down or a tab it would press, tick, open or switch what the operator
// did not aim at (a preview into the house, an event added again).
bool takesTyping(const QWidget* c) {
    if (auto* combo = qobject_cast<const QComboBox*>(c)) return combo->isEditable();
    return qobject_cast<const QLineEdit*>(c) || qobject_cast<const QAbstractSpinBox*>(c) ||
           qobject_cast<const QTextEdit*>(c) || qobject_cast<const QPlainTextEdit*>(c) ||
           qobject_cast<const QAbstractItemView*>(c);
}

// Where a window's focus goes, so that typing lands at once: the control the
// window hands its focus to (the box its keys are for), else the control
// that had it last, else its first control in tab order that takes typing;
// nullptr for a window without such a control, which then keeps the keys
// itself. The work area's own activation of a new frame picks the first
// control it finds, whatever the window hands its focus to, so a handed-on
// focus comes before the last one.
QWidget* focusTarget(QWidget* window) {
    const auto fits = [window](QWidget* c) { return takesKeys(window, c) && takesTyping(c); };
    if (QWidget* proxy = window->focusProxy(); fits(proxy)) return proxy;
    if (QWidget* last = window->focusWidget(); fits(last)) return last;
    for (QWidget* c = window->nextInFocusChain(); c && c != window; c = c->nextInFocusChain())
        if (fits(c) && (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy()) return c;
    return nullptr;
}

}  // namespace

void Windows::focusWindow(WindowId id) {
    ToolWindow* w = toolWindow(id);
    // Chosen first: activating the frame moves the focus into the window by
    // itself, to a control that was not the operator's.
    QWidget* target = focusTarget(w);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else if (w->isWindow() && w->isVisible()) {
        w->raise();
        w->activateWindow();
    }
    (target ? target : w)->setFocus(Qt::OtherFocusReason);
}

void Windows::setWindowEnabled(WindowId id, bool on) {
    ToolWindow* w = toolWindow(id);
    // The frame in the work area freezes with its window. The work area
    // activates no disabled frame, so its own way from window to window
    // (Ctrl+Tab in the editor) brings no frozen window over the one that
    // froze it. What the operator's input reaches is the gate's alone
    // (OperatorInput).
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (frame && on) frame->setEnabled(true);
    w->setWindowEnabled(on);
    if (frame && !on) frame->setEnabled(false);
}

void Windows::freezeMainMenus() {
    MainWindowBase* m = main();
    barsFrozen_ = true;
    for (QMenu* menu : m->topMenus()) MainWindowBase::setMenuEnabled(menu, false);
    m->Toolbar1->setEnabled(false);
}

void Windows::releaseMainMenus() {
    barsFrozen_ = false;
    MainWindowBase* m = nullptr;
    try {
        m = main();
    } catch (...) {
        logSkipped();
        return;
    }
    attempt([&] { MainWindowBase::setMenuEnabled(m->mnuFile, true); });
    attempt([&] {
        if (registry().windowShown(WindowId::clist)) MainWindowBase::setMenuEnabled(m->mnuCue, true);
    });
    attempt([&] { MainWindowBase::setMenuEnabled(m->mnuView, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(m->mnuAudio, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(m->mnuMidi, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(m->mnuTools, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(m->mnuWindow, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(m->mnuHlp, true); });
    attempt([&] { m->Toolbar1->setEnabled(true); });
}

void Windows::detachTitleBar() { main()->vbmod.detach(); }

void Windows::attachTitleBar() {
    MainWindowBase* m = main();
    m->vbmod.attach(m->hWnd());
}



}  // namespace zel
