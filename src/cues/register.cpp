#include "cues/register.h"

#include "core/windowregistry.h"
#include "cues/actarrangedialog.h"
#include "cues/clist.h"
#include "cues/edit.h"
#include "cues/renumberdialog.h"

namespace zel {

void registerCues(WindowRegistry& reg) {
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
    reg.setFactory(WindowId::Edit, [] { return std::make_unique<Edit>(); });
    reg.setFactory(WindowId::actArrange, [] { return std::make_unique<actArrange>(); });
    reg.setFactory(WindowId::renumber, [] { return std::make_unique<renumber>(); });
}

}  // namespace zel
