#pragma once

namespace zel {

class WindowRegistry;

// The MIDI input (the hidden midiin window's operations), the timecode
// engine with its Timecode window, and the MIDI Input Monitor.
void registerMidiIn(WindowRegistry& reg);

}  // namespace zel
