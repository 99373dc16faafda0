#include "core/toolwindow.h"

#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/mainwindowbase.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "core/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

namespace zel {

ToolWindow::ToolWindow(WindowId id, QWidget* parent) : QWidget(parent), id_(id) {
    setWindowTitle(windowCaption(id));
    setObjectName(windowName(id));
}

ToolWindow::~ToolWindow() {
    // Whatever destroyed the window, the flag it held goes with it.
    releaseModal();
}

void ToolWindow::holdModal(std::function<void()> release) {
    releaseModal_ = release ? std::move(release) : [] { registry().modalOpen = false; };
    holdsModal_ = true;
    registry().modalOpen = true;
}

void ToolWindow::releaseModal() {
    if (!holdsModal_) return;
    holdsModal_ = false;
    const std::function<void()> release = std::move(releaseModal_);
    releaseModal_ = nullptr;
    try {
        release();
    } catch (...) {
        logSkipped();
        // The flag itself is cleared whatever the rest of the release did.
        registry().modalOpen = false;
    }
}

namespace {

// The keys that close a window as its frame's close box does: Escape, and
// Alt+F4 where no window manager took it first.
bool closesWindow(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Escape) return mods == Qt::NoModifier;
    return key.key() == Qt::Key_F4 && mods == Qt::AltModifier;
}

}  // namespace

bool ToolWindow::dismiss() {
    if (!holdsModal_ || !isWindow()) return false;
    close();
    return true;
}

bool ToolWindow::event(QEvent* e) {
    // Some events end the window (a deferred delete); nothing of it is read then.
    const QPointer<ToolWindow> self(this);
    const bool handled = QWidget::event(e);
    if (!self) return handled;
    if (e->type() == QEvent::KeyPress && !e->isAccepted() && closesWindow(*static_cast<QKeyEvent*>(e)) && dismiss()) {
        e->accept();
        return true;
    }
    if (!self || !holdsModal_) return handled;
    // A close the window let happen (by its frame, the window manager or a
    // key) without its own way out having run.
    if (e->type() == QEvent::Close && e->isAccepted()) releaseModal();
    return handled;
}

void ToolWindow::setVisible(bool visible) {
    if (visible && isWindow()) keepInFrontOfMainWindow(*this);
    QWidget::setVisible(visible);
}

void keepInFrontOfMainWindow(QWidget& w) {
    QWidget* main = registry().loadedMainWindow();
    if (!main || main == &w || !w.isWindow()) return;
    // Only a dialog's frame names an owner to the window manager; a plain
    // window would keep its own place in the stacking order.
    if (w.windowType() == Qt::Window) w.setWindowFlags((w.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    main->winId();
    w.winId();
    w.windowHandle()->setTransientParent(main->windowHandle());
}

void centreOnMainWindow(QWidget& w) {
    const QWidget* main = registry().loadedMainWindow();
    if (!main) return;
    const QRect inner = main->geometry();
    w.move(main->x() + inner.width() / 2 - w.width() / 2, main->y() + inner.height() / 2 - w.height() / 2);
}

void centreChild(ToolWindow& w) {
    auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    if (!frame || !frame->parentWidget()) {
        centreOnMainWindow(w);
        return;
    }
    frame->adjustSize();
    const QWidget* area = frame->parentWidget();
    frame->move(std::max(0, (area->width() - frame->width()) / 2), std::max(0, (area->height() - frame->height()) / 2));
}

bool keyArrivesFirst(const QObject* watched) {
    const QWidget* focus = QApplication::focusWidget();
    return focus == nullptr || watched == focus;
}

void hideOnClose(QCloseEvent& event, WindowId id, Cmd menuItem) {
    attempt([&] { registry().hideWindow(id); });
    attempt([&] { commands().setTicked(menuItem, false); });
    if (registry().appClosing) event.accept();
    else event.ignore();
}

void openFromMenu(WindowId id, Cmd menuItem, OpenRule rule) {
    WindowRegistry& reg = registry();
    if (!rule.focus) reg.setKeepsKeysAway(id);
    // Without the focus step the window the operator works in keeps the
    // focus (a Space in the cue list still fires the GO).
    auto* main = reg.loadedMainWindow();
    const MainWindowBase::KeptFront kept = main ? main->keptFront() : MainWindowBase::KeptFront{};
    if (rule.tick && rule.tickFirst) attempt([&] { commands().setTicked(menuItem, true); });
    attempt([&] { reg.showWindow(id); });
    attempt([&] { reg.setWindowShown(id, rule.setShown); });
    if (rule.reenable) attempt([&] { reg.setWindowEnabled(id, true); });
    if (rule.tick && !rule.tickFirst) attempt([&] { commands().setTicked(menuItem, true); });
    if (rule.focus) {
        attempt([&] { reg.focusWindow(id); });
    } else {
        attempt([&] {
            auto* sub = qobject_cast<QMdiSubWindow*>(reg.window(id)->parentWidget());
            if (sub && main) main->bringIntoViewInactive(sub, kept);
        });
    }
}

void showWithoutFlag(WindowId id) {
    WindowRegistry& reg = registry();
    reg.showWindow(id);
    reg.setWindowShown(id, false);
}

void bindOpenCommand(std::initializer_list<Cmd> commandList, WindowId id, OpenRule rule) {
    const Cmd item = *commandList.begin();
    if (!rule.focus) registry().setKeepsKeysAway(id);
    for (Cmd c : commandList) commands().bind(c, [id, item, rule] { openFromMenu(id, item, rule); });
}

void closeDialogWindow(ToolWindow& w) {
    w.hide();
    w.markClosed();
    const WindowId id = w.windowId();
    registry().setWindowShown(id, false);
    QMetaObject::invokeMethod(
        &w,
        [id, self = &w] { windows().unloadIfStill(id, self); },
        Qt::QueuedConnection);
}

CancelOk addCancelOk(QWidget* dialog, const QRect& cancelTwips, const QRect& okTwips, std::function<void()> onCancel,
                     std::function<void()> onOk) {
    CancelOk b;
    b.cancel = named(new QPushButton(QStringLiteral("Cancel"), dialog), "Cancel");
    place(b.cancel, cancelTwips.x(), cancelTwips.y(), cancelTwips.width(), cancelTwips.height());
    b.ok = named(new QPushButton(QStringLiteral("OK"), dialog), "OK");
    place(b.ok, okTwips.x(), okTwips.y(), okTwips.width(), okTwips.height());
    QFont bold = b.ok->font();
    bold.setBold(true);
    b.ok->setFont(bold);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, [onCancel = std::move(onCancel)] { onCancel(); });
    QObject::connect(b.ok, &QPushButton::clicked, dialog, [onOk = std::move(onOk)] { onOk(); });
    return b;
}

}  // namespace zel
