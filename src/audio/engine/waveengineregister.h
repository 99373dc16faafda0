#pragma once

namespace zel {

class WindowRegistry;

// The wave engine (the WavPlayer window's operations) and the sound
// engine's device routines, with their process reset: what the engine needs
// to run with no window. registerAudioEngine adds the windows and menu items.
void registerWaveEngine(WindowRegistry& reg);

}  // namespace zel
