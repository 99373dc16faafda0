/*
 * Ties the trigger engine and its window to the program: the engine is registered as a component,
 * and the window, open command, menu tick and process reset hang on the same window id.
 */
#include "control/exttrig.h"
#include "control/exttrigview.h"
#include "core/commandtable.h"
#include "core/toolwindow.h"
#include "control/register.h"
#include "core/processstate.h"
#include "core/windowregistry.h"
#include "core/showevents.h"

namespace zel {

namespace {
// The cast relies on registerExtTrig having put an ExtTrigEngine under this id.
ExtTrigEngine& extTrigEngine() { return *dynamic_cast<ExtTrigEngine*>(registry().component(WindowId::extTrig)); }
}  // namespace

void registerExtTrig(WindowRegistry& reg) {
    // The lists fire whether the window was ever shown or not.
    reg.setComponent(WindowId::extTrig, [] { return std::make_shared<ExtTrigEngine>(); });
    reg.setFactory(WindowId::extTrig, [] { return std::make_unique<extTrig>(&extTrigEngine()); });
    bindOpenCommand({Cmd::mnuExtTrig}, WindowId::extTrig, {.focus = false});
    untickWhenWindowsClose({Cmd::mnuExtTrig});
    tickWithLayout({{WindowId::extTrig, Cmd::mnuExtTrig}});
    addProcessReset("control.exttrig", [] {
        if (registry().componentCreated(WindowId::extTrig)) extTrigEngine().reset();
    });
}

}  // namespace zel
