#include "cues/register.h"

#include "core/processstate.h"
#include "core/windowregistry.h"
#include "cues/actarrangedialog.h"
#include "cues/clist.h"
#include "cues/cuemove.h"
#include "cues/edit.h"
#include "cues/editstate.h"
#include "cues/renumberdialog.h"

namespace zel {

void registerCues(WindowRegistry& reg) {
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
    reg.setFactory(WindowId::Edit, [] { return std::make_unique<Edit>(); });
    reg.setFactory(WindowId::actArrange, [] { return std::make_unique<actArrange>(); });
    reg.setFactory(WindowId::renumber, [] { return std::make_unique<renumber>(); });
    // The drag and the editor's hand-over, as a fresh process has them.
    addProcessReset("cues", [] {
        cues::dragState() = cues::DragState{};
        editState() = EditState{};
    });
}

}  // namespace zel
