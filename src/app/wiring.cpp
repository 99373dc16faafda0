#include "app/wiring.h"

#include "core/windowregistry.h"
#include "cues/clist.h"
#include "cues/cuerows.h"
#include "cues/edit.h"
#include "ui/zel.h"

#include <QAction>
#include <QTreeWidget>

namespace zel {

namespace {

clist* cueList() { return registry().get<clist>(WindowId::clist); }

// The main window's commands that open the cue editor, through the cue list.
void wireCueEditing(Zel& z) {
    auto wire = [&z](const char* name, void (*command)()) {
        QAction* a = z.item(QString::fromLatin1(name));
        if (!a) return;
        z.setItemAvailable(a, true);
        QObject::connect(a, &QAction::triggered, &z, [command] {
            try {
                command();
            } catch (...) {
            }
        });
    };
    wire("mnuAdd", [] { cueList()->AddCue_Click(); });
    wire("mnuQadd", [] { cueList()->AddCue_Click(); });
    wire("mnuInsert", [] { cueList()->InsertCue_Click(); });
    wire("mnuQinsert", [] { cueList()->InsertCue_Click(); });
    // Edit Cue acts on a cue row only, not on an event row of the expanded view.
    wire("mnuEditCue", [] {
        clist* l = cueList();
        const QTreeWidgetItem* item = l->cuelistlv->currentItem();
        if (item && !item->text(cues::colCueNo).isEmpty()) l->EditCue();
    });
}

}  // namespace

void registerWindows() {
    WindowRegistry& reg = registry();
    reg.setMainWindowFactory([] {
        auto z = std::make_unique<Zel>();
        wireCueEditing(*z);
        return z;
    });
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
    reg.setFactory(WindowId::Edit, [] { return std::make_unique<Edit>(); });
}

}  // namespace zel
