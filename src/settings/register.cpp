#include "settings/register.h"

#include "core/windowregistry.h"
#include "settings/settingsview.h"

namespace zel {

void registerSettings(WindowRegistry& reg) {
    reg.setFactory(WindowId::Settings, [] { return std::make_unique<Settings>(); });
}

}  // namespace zel
