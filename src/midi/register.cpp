#include "midi/register.h"

#include "core/windowregistry.h"
#include "midi/machinecontrol.h"
#include "midi/midiout.h"

namespace zel {

void registerMidi(WindowRegistry& reg) {
    // The ports live as long as the program; destroying them closes both.
    reg.setComponent(WindowId::midiout, [] { return std::make_shared<MidiOut>(); });
    reg.setFactory(WindowId::machineControl, [] { return std::make_unique<machineControl>(); });
}

}  // namespace zel
