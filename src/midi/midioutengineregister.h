#pragma once

namespace zel {

class WindowRegistry;

// The MIDI output ports as the hidden midiout window's component, without
// any window: what an engine needs of the ports (registerMidi adds the
// Machine Control window and the menu items).
void registerMidiOutEngine(WindowRegistry& reg);

}  // namespace zel
