/*
 * Registers the MIDI output ports and the Machine Control window, and binds the commands that open
 * the window or silence and reset the ports. The port commands look up Imidiout when they run, not
 * while they are bound.
 */
#include "midi/register.h"

#include "api/imidiout.h"
#include "core/commandtable.h"
#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/machinecontrol.h"
#include "midi/midioutengineregister.h"

namespace zel {

void registerMidi(WindowRegistry& reg) {
    registerMidiOutEngine(reg);
    reg.setFactory(WindowId::machineControl, [] { return std::make_unique<machineControl>(); });
    bindOpenCommand({Cmd::mnuMachineControl}, WindowId::machineControl);
    tickWithLayout({{WindowId::machineControl, Cmd::mnuMachineControl}});
    // Both commands run the same ALLNOTESOFF.
    for (Cmd c : {Cmd::mnuMIDInotesoff, Cmd::tbNotesOff}) commands().bind(c, [] { win<Imidiout>().ALLNOTESOFF(); });
    commands().bind(Cmd::mnuFullNotesOff, [] { win<Imidiout>().EveryNoteOff(); });
    commands().bind(Cmd::mnuMIDIReset, [] { win<Imidiout>().resetcontrollers(); });
}

}  // namespace zel
