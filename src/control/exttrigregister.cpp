#include "control/exttrig.h"
#include "control/register.h"
#include "core/processstate.h"
#include "core/windowregistry.h"

namespace zel {

namespace {
ExtTrigEngine& extTrigEngine() { return *dynamic_cast<ExtTrigEngine*>(registry().component(WindowId::extTrig)); }
}  // namespace

void registerExtTrig(WindowRegistry& reg) {
    // The lists fire whether the window was ever shown or not.
    reg.setComponent(WindowId::extTrig, [] { return std::make_shared<ExtTrigEngine>(); });
    addProcessReset("control.exttrig", [] {
        if (registry().componentCreated(WindowId::extTrig)) extTrigEngine().reset();
    });
}

}  // namespace zel
