#include "app/wiring.h"

#include "core/windowregistry.h"
#include "ui/zel.h"

namespace zel {

void registerWindows() {
    WindowRegistry& reg = registry();
    reg.setMainWindowFactory([] { return std::make_unique<Zel>(); });
}

}  // namespace zel
