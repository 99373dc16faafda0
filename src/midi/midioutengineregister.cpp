#include "midi/midioutengineregister.h"

#include "core/windowregistry.h"
#include "midi/midiout.h"

namespace zel {

void registerMidiOutEngine(WindowRegistry& reg) {
    // The ports live as long as the program; destroying them closes both.
    reg.setComponent(WindowId::midiout, [] { return std::make_shared<MidiOut>(); });
}

}  // namespace zel
