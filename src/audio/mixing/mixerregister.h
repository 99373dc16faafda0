#pragma once

namespace zel {

class WindowRegistry;

// The live mixer's engine, which outlives its window: what the mixing room
// needs to run with no window. registerAudioMixing adds the windows and
// menu items.
void registerMixerEngine(WindowRegistry& reg);

}  // namespace zel
