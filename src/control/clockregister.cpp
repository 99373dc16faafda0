/*
 * Wires the clock windows into the application: a component factory for the trigger engine, a
 * factory for each of the three windows, and the menu commands that open them and carry their tick
 * marks. The factories are only handed over here; none is run by this function itself.
 */
#include "control/clockregister.h"

#include "control/clocktriggers.h"
#include "control/clocktriggerview.h"
#include "control/clockview.h"
#include "control/triggermapview.h"
#include "core/commandtable.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "core/showevents.h"

namespace zel {

void registerClockTriggers(WindowRegistry& reg) {
    // The engine carries the window's operations; it ticks only while the
    // window is loaded, which its load and close see to.
    reg.setComponent(WindowId::clockTrigger, [] { return std::make_shared<ClockTriggers>(); });
    reg.setFactory(WindowId::clockTrigger, [] {
        // The engine is looked up when the window is built, not when it is registered. The cast
        // gives null for a component of another type, which the window's constructor accepts.
        return std::make_unique<clockTrigger>(dynamic_cast<ClockTriggers*>(registry().component(WindowId::clockTrigger)));
    });
    reg.setFactory(WindowId::cueTriggerMap, [] { return std::make_unique<cueTriggerMap>(); });
    reg.setFactory(WindowId::clock, [] { return std::make_unique<clock>(); });
    bindOpenCommand({Cmd::mnuClock}, WindowId::clock, {.focus = false});
    bindOpenCommand({Cmd::mnuClockTriggers}, WindowId::clockTrigger, {.focus = false});
    bindOpenCommand({Cmd::mnuCueTrigTable}, WindowId::cueTriggerMap, {.tick = false, .focus = false});
    untickWhenWindowsClose({Cmd::mnuClock, Cmd::mnuClockTriggers});
    tickWithLayout({{WindowId::clock, Cmd::mnuClock},
                    {WindowId::clockTrigger, Cmd::mnuClockTriggers},
                    {WindowId::cueTriggerMap, Cmd::mnuCueTrigTable}});
}

}  // namespace zel
