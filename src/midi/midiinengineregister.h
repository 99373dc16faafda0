#pragma once

namespace zel {

class WindowRegistry;

// The MIDI input and the timecode engine as their windows' components,
// without any window (registerMidiIn adds the windows, the input monitor
// and the menu and toolbar items).
void registerMidiInEngine(WindowRegistry& reg);

}  // namespace zel
