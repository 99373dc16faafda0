#pragma once

namespace zel {

class WindowRegistry;

// MIDI sequences: the players engine as the midiSeq window's component,
// created at start-up, and its window as the view.
void registerSequences(WindowRegistry& reg);

}  // namespace zel
