#pragma once

namespace zel {

class WindowRegistry;

// The MIDI Command events engine with the MIDI Command window as its view,
// the mixer program-change offset dialog, MIDI Channel Setup with its
// engine, and the Keyzone Explorer.
void registerMidiControl(WindowRegistry& reg);

}  // namespace zel
