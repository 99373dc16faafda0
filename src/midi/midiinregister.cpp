#include "midi/midiinregister.h"

#include "core/windowregistry.h"
#include "midi/midiin.h"
#include "midi/midimonitor.h"
#include "midi/timecode.h"
#include "midi/timecodeview.h"

namespace zel {

void registerMidiIn(WindowRegistry& reg) {
    // The input lives as long as the program; destroying it closes the port.
    reg.setComponent(WindowId::midiin, [] { return std::make_shared<MidiIn>(); });
    // The engine counts and fires whether its window is shown or not; the window is its view.
    reg.setComponent(WindowId::timecode, [] { return std::make_shared<TimecodeEngine>(); });
    reg.setFactory(WindowId::timecode, [] {
        return std::make_unique<timecode>(dynamic_cast<TimecodeEngine*>(registry().component(WindowId::timecode)));
    });
    reg.setFactory(WindowId::midiMonitor, [] { return std::make_unique<midiMonitor>(); });
}

}  // namespace zel
