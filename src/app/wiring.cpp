#include "app/wiring.h"

#include "audio/engine/dsplayer.h"
#include "core/windowregistry.h"
#include "cues/clist.h"
#include "ui/zel.h"

namespace zel {

void registerWindows() {
    WindowRegistry& reg = registry();
    reg.setMainWindowFactory([] { return std::make_unique<Zel>(); });
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
    reg.setFactory(WindowId::DSplayer, [] { return std::make_unique<DSplayer>(); });
}

}  // namespace zel
