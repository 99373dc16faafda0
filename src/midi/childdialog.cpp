#include "midi/childdialog.h"

#include "core/windowregistry.h"

#include <QMdiSubWindow>

namespace zel {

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

void closeChild(ToolWindow& w) {
    const WindowId id = w.windowId();
    registry().hideWindow(id);
    QMetaObject::invokeMethod(
        &w, [id] { registry().unloadWindow(id); }, Qt::QueuedConnection);
}

}  // namespace zel
