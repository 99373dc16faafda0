#pragma once

namespace zel {

class WindowRegistry;

// The live mixer (engine and window) and the System Level window.
void registerAudioMixing(WindowRegistry& reg);

}  // namespace zel
