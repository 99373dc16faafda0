#pragma once

namespace zel {

class WindowRegistry;

// The wave engine (the WavPlayer window's operations) with its window as
// its view, and the sound engine's device routines: registerWaveEngine,
// then the windows and their menu items.
void registerAudioEngine(WindowRegistry& reg);

}  // namespace zel
