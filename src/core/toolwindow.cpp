#include "core/toolwindow.h"

#include "core/windowregistry.h"

namespace zel {

ToolWindow::ToolWindow(WindowId id, QWidget* parent) : QWidget(parent), id_(id) {
    setWindowTitle(windowCaption(id));
    setObjectName(windowName(id));
}

ToolWindow::~ToolWindow() = default;

void centreOnMainWindow(QWidget& w) {
    const QWidget* main = registry().loadedMainWindow();
    if (!main) return;
    const QRect inner = main->geometry();
    w.move(main->x() + inner.width() / 2 - w.width() / 2, main->y() + inner.height() / 2 - w.height() / 2);
}

void closeDialogWindow(ToolWindow& w) {
    w.hide();
    const WindowId id = w.windowId();
    registry().setWindowShown(id, false);
    QMetaObject::invokeMethod(
        &w, [id] { registry().unloadWindow(id); }, Qt::QueuedConnection);
}

}  // namespace zel
