#include "media/cdregister.h"

#include "core/windowregistry.h"
#include "media/cdplayerview.h"

namespace zel {

void registerCdPlayer(WindowRegistry& reg) {
    reg.setFactory(WindowId::CDplayer, [] { return std::make_unique<CDplayer>(); });
}

}  // namespace zel
