#pragma once

namespace zel {

class WindowRegistry;

// MIDI Show Control: the show-control engine as the MSC window's component
// and the window as its view.
void registerShowControl(WindowRegistry& reg);

}  // namespace zel
