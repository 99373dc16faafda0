#pragma once

namespace zel {

class WindowRegistry;

// The MIDI Command events engine and the MIDI Channel Setup engine as their
// windows' components, without any window (registerMidiControl adds the
// windows and the menu items).
void registerMidiControlEngine(WindowRegistry& reg);

}  // namespace zel
