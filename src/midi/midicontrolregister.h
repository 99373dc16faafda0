#pragma once

namespace zel {

class WindowRegistry;

// The MIDI Command events engine with the MIDI Command window as its view,
// and the mixer program-change offset dialog.
void registerMidiControl(WindowRegistry& reg);

}  // namespace zel
