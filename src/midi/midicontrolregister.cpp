/*
 * Connects the MIDI windows to the registry and their menu commands to the actions behind them.
 * The engines are registered first as components, then a factory for each window, then the
 * commands. The factories and command handlers are stored as lambdas, so windows are built later,
 * when the registry asks for them.
 */
#include "midi/midicontrolregister.h"

#include "api/imidicontrol.h"
#include "core/commandtable.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/showevents.h"
#include "midi/keyzoneexplorer.h"
#include "midi/midicontrol.h"
#include "midi/midicontrolengineregister.h"
#include "midi/midicontrolview.h"
#include "midi/midimapper.h"
#include "midi/midimapperview.h"
#include "midi/offsetpcdialog.h"

namespace zel {

void registerMidiControl(WindowRegistry& reg) {
    registerMidiControlEngine(reg);
    reg.setFactory(WindowId::MIDIControl, [] {
        // The window works on the registry's own engine instead of making one, so edits and sends
        // share the same state. The cast yields null if the component is of another type.
        return std::make_unique<MIDIControl>(dynamic_cast<MIDIControlEngine*>(registry().component(WindowId::MIDIControl)));
    });
    reg.setFactory(WindowId::offsetPC, [] { return std::make_unique<offsetPC>(); });
    reg.setFactory(WindowId::MIDIMapper, [] { return std::make_unique<MIDIMapper>(); });
    reg.setFactory(WindowId::zoneExplorer, [] { return std::make_unique<zoneExplorer>(); });
    registerMidiControlCommands(reg);
}

void registerMidiControlCommands(WindowRegistry&) {
    // Two commands open the same window, but only the menu item is given a tick to keep in step.
    bindOpenCommand({Cmd::mnuControl, Cmd::tbShowMidiCommand}, WindowId::MIDIControl);
    untickWhenWindowsClose({Cmd::mnuControl});
    tickWithLayout({{WindowId::MIDIControl, Cmd::mnuControl}});
    // The channel setup keeps no shown flag.
    bindOpenCommand({Cmd::mnuMap}, WindowId::MIDIMapper, {.setShown = false, .tick = false, .focus = false});
    bindOpenCommand({Cmd::mnuKeyzone}, WindowId::zoneExplorer, {.tick = false, .focus = false});
    // Goes through the interface to the engine, so the tool runs without opening the MIDI Command
    // window.
    commands().bind(Cmd::mnuReplicatePC, [] { win<IMIDIControl>().replicateMixerPC(); });
    commands().bind(Cmd::mnuOffsetPC, [] { registry().showWindow(WindowId::offsetPC); });
}

}  // namespace zel
