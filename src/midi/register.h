#pragma once

namespace zel {

class WindowRegistry;

// The MIDI output ports (the hidden midiout window's operations) and the
// Machine Control window.
void registerMidi(WindowRegistry& reg);

}  // namespace zel
