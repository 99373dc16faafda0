#include "midi/midiinengineregister.h"

#include "core/windowregistry.h"
#include "midi/midiin.h"
#include "midi/timecode.h"

namespace zel {

void registerMidiInEngine(WindowRegistry& reg) {
    // The input lives as long as the program; destroying it closes the port.
    reg.setComponent(WindowId::midiin, [] { return std::make_shared<MidiIn>(); });
    // The engine counts and fires whether its window is shown or not; the window is its view.
    reg.setComponent(WindowId::timecode, [] { return std::make_shared<TimecodeEngine>(); });
}

}  // namespace zel
