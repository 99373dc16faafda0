#pragma once

namespace zel {

class WindowRegistry;

// The Waveform Viewer's window.
void registerAudioMixing(WindowRegistry& reg);

}  // namespace zel
