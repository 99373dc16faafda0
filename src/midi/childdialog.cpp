/*
 * Hides a window at once and leaves its unloading to the event queue.
 */
#include "midi/childdialog.h"

#include "core/windowregistry.h"


namespace zel {

void closeChild(ToolWindow& w) {
    const WindowId id = w.windowId();
    registry().hideWindow(id);
    QMetaObject::invokeMethod(
        &w, [id] { registry().unloadWindow(id); }, Qt::QueuedConnection);
}

}  // namespace zel
