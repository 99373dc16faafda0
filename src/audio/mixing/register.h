#pragma once

namespace zel {

class WindowRegistry;

// The live mixer (engine and window), the System Level window, the
// Waveform Viewer, the buss remapper, the player names and the line-up tone.
void registerAudioMixing(WindowRegistry& reg);

}  // namespace zel
