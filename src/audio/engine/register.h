#pragma once

namespace zel {

class WindowRegistry;

// The wave players and the sound engine's device routines.
void registerAudioEngine(WindowRegistry& reg);

}  // namespace zel
