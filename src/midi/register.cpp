#include "midi/register.h"

#include "api/imidiout.h"
#include "core/commandtable.h"
#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/machinecontrol.h"
#include "midi/midiout.h"

namespace zel {

void registerMidi(WindowRegistry& reg) {
    // The ports live as long as the program; destroying them closes both.
    reg.setComponent(WindowId::midiout, [] { return std::make_shared<MidiOut>(); });
    reg.setFactory(WindowId::machineControl, [] { return std::make_unique<machineControl>(); });
    bindOpenCommand({Cmd::mnuMachineControl}, WindowId::machineControl);
    tickWithLayout({{WindowId::machineControl, Cmd::mnuMachineControl}});
    for (Cmd c : {Cmd::mnuMIDInotesoff, Cmd::tbNotesOff}) commands().bind(c, [] { win<Imidiout>().ALLNOTESOFF(); });
    commands().bind(Cmd::mnuFullNotesOff, [] { win<Imidiout>().EveryNoteOff(); });
    commands().bind(Cmd::mnuMIDIReset, [] { win<Imidiout>().resetcontrollers(); });
}

}  // namespace zel
