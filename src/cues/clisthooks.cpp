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

void addexpanded(clist& list) {
    if (clistHooks().addexpanded) clistHooks().addexpanded(list);
    else registry().callLog() << QStringLiteral("clist.addexpanded");
}

void delexpanded(clist& list) {
    if (clistHooks().delexpanded) clistHooks().delexpanded(list);
    else registry().callLog() << QStringLiteral("clist.delexpanded");
}

void removeExItem(clist& list, int16_t cue) {
    if (clistHooks().removeExItem) clistHooks().removeExItem(list, cue);
    else registry().callLog() << QStringLiteral("clist.removeExItem(%1)").arg(cue);
}

void updateModules(clist& list) {
    if (clistHooks().updateModules) clistHooks().updateModules(list);
    else registry().callLog() << QStringLiteral("clist.updateModules");
}

void editSelectedCue() {
    if (clistHooks().editSelectedCue) clistHooks().editSelectedCue();
    else registry().callLog() << QStringLiteral("Edit.showedit");
}

}  // namespace clisthooks

}  // namespace zel
