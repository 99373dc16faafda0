#pragma once

namespace zel {

class WindowRegistry;

// The clock trigger engine with its Clock Triggers window, the Cue MIDI
// Trigger Map and the clock display, with their View and MIDI menu items.
void registerClockTriggers(WindowRegistry& reg);

}  // namespace zel
