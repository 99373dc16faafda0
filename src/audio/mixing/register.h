#pragma once

namespace zel {

class WindowRegistry;

// The live mixer (engine and window), the System Level window and the
// Waveform Viewer.
void registerAudioMixing(WindowRegistry& reg);

}  // namespace zel
