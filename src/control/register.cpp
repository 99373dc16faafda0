#include "control/register.h"

#include "control/clockregister.h"

namespace zel {

void registerControl(WindowRegistry& reg) {
    registerClockTriggers(reg);
}

}  // namespace zel
