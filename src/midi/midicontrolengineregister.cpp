#include "midi/midicontrolengineregister.h"

#include "core/windowregistry.h"
#include "midi/midicontrol.h"
#include "midi/midimapper.h"

namespace zel {

void registerMidiControlEngine(WindowRegistry& reg) {
    reg.setComponent(WindowId::MIDIControl, [] { return std::make_shared<MIDIControlEngine>(); });
    // The channel descriptions' refresh runs without loading the window.
    reg.setComponent(WindowId::MIDIMapper, [] { return std::make_shared<MIDIMapperEngine>(); });
}

}  // namespace zel
