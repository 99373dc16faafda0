#include "app/wiring.h"

#include "core/windowregistry.h"
#include "cues/actarrangedialog.h"
#include "cues/clist.h"
#include "cues/renumberdialog.h"
#include "ui/zel.h"

namespace zel {

void registerWindows() {
    WindowRegistry& reg = registry();
    reg.setMainWindowFactory([] { return std::make_unique<Zel>(); });
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
    reg.setFactory(WindowId::actArrange, [] { return std::make_unique<actArrange>(); });
    reg.setFactory(WindowId::renumber, [] { return std::make_unique<renumber>(); });
}

}  // namespace zel
