#include "cues/clisthooks.h"

#include "core/windowregistry.h"

namespace zel {

ClistHooks& clistHooks() {
    static ClistHooks hooks;
    return hooks;
}

namespace clisthooks {

void saveAs() {
    if (clistHooks().saveAs) clistHooks().saveAs();
    else registry().callLog() << QStringLiteral("Zel.mnuSaveas_Click");
}

void addExpandedRows(clist& list) {
    if (clistHooks().addExpandedRows) clistHooks().addExpandedRows(list);
    else registry().callLog() << QStringLiteral("clist.addExpandedRows");
}

void editexpanded(clist& list) {
    if (clistHooks().editexpanded) clistHooks().editexpanded(list);
    else registry().callLog() << QStringLiteral("clist.editexpanded");
}

void editSelectedCue() {
    if (clistHooks().editSelectedCue) clistHooks().editSelectedCue();
    else registry().callLog() << QStringLiteral("Edit.showedit");
}

}  // namespace clisthooks

}  // namespace zel
