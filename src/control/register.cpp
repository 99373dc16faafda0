/*
 * Ties window ids to the code behind them: engines go into the registry as components, views as
 * factories that are handed their engine, and menu commands are bound to opening windows or
 * calling an engine. registerControl runs the registrations in turn. The reset handlers run later
 * and first ask whether the component was created, so a reset acts on an engine already in use.
 */
#include "control/register.h"

#include "control/buttonbox.h"
#include "control/clockregister.h"
#include "control/network.h"
#include "control/networkview.h"
#include "core/commandtable.h"
#include "core/processstate.h"
#include "core/settings.h"
#include "control/serialengine.h"
#include "control/serialview.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "core/showevents.h"

namespace zel {

namespace {

// Relies on registerNetwork having set the component for this id; the lambdas below call it when
// they run, not at registration.
NetworkEngine& networkEngine() { return *dynamic_cast<NetworkEngine*>(registry().component(WindowId::network)); }

}  // namespace

void registerNetwork(WindowRegistry& reg) {
    // The link lives as long as the program, whether its window is shown or not.
    reg.setComponent(WindowId::network, [] { return std::make_shared<NetworkEngine>(); });
    reg.setFactory(WindowId::network, [] { return std::make_unique<network>(networkEngine()); });
    bindOpenCommand({Cmd::mnuMessaging}, WindowId::network);
    // The toolbar's messaging button does nothing while networking is off.
    commands().bind(Cmd::tbShowMessaging, [] {
        if (!settings().nonet) openFromMenu(WindowId::network, Cmd::mnuMessaging);
    });
    commands().bind(Cmd::mnuForceUpdate, [] {
        // Does nothing on a machine whose netmaster setting is off. The setting is read at each
        // command, so a change takes effect without binding again.
        if (settings().netmaster) networkEngine().masterforceupdate();
    });
    addProcessReset("control.network", [] {
        if (registry().componentCreated(WindowId::network)) networkEngine().reset();
    });
}

void registerControl(WindowRegistry& reg) {
    registerClockTriggers(reg);
    registerNetwork(reg);
    registerSerial(reg);
    registerButtonBox(reg);
    registerExtTrig(reg);
}

void registerButtonBox(WindowRegistry& reg) {
    reg.setComponent(WindowId::joystick, [] { return std::make_shared<ButtonBox>(); });
    addProcessReset("control.buttonbox", [] {
        if (registry().componentCreated(WindowId::joystick))
            dynamic_cast<ButtonBox*>(registry().component(WindowId::joystick))->reset();
    });
}

void registerSerial(WindowRegistry& reg) {
    using serial::SerialEngine;
    reg.setComponent(WindowId::serial, [] { return std::make_shared<SerialEngine>(); });
    reg.setFactory(WindowId::serial, [] {
        return std::make_unique<serial::SerialView>(dynamic_cast<SerialEngine*>(registry().component(WindowId::serial)));
    });
    bindOpenCommand({Cmd::mnuSerial}, WindowId::serial);
    // Covers the messaging item as well as the serial one, so registerNetwork has no tick handling
    // of its own.
    untickWhenWindowsClose({Cmd::mnuMessaging, Cmd::mnuSerial});
    tickWithLayout({{WindowId::network, Cmd::mnuMessaging}, {WindowId::serial, Cmd::mnuSerial}});
}

}  // namespace zel
