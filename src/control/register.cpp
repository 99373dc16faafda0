#include "control/register.h"

#include "control/serialengine.h"
#include "control/serialview.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"

namespace zel {

void registerControl(WindowRegistry& reg) {
    registerSerial(reg);
}

void registerSerial(WindowRegistry& reg) {
    using serial::SerialEngine;
    reg.setComponent(WindowId::serial, [] { return std::make_shared<SerialEngine>(); });
    reg.setFactory(WindowId::serial, [] {
        return std::make_unique<serial::SerialView>(dynamic_cast<SerialEngine*>(registry().component(WindowId::serial)));
    });
    bindOpenCommand({Cmd::mnuSerial}, WindowId::serial);
}

}  // namespace zel
