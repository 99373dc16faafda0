#pragma once

namespace zel {

class WindowRegistry;

// The buss remapper, the player names and the line-up tone generator.
void registerAudioOutputs(WindowRegistry& reg);

}  // namespace zel
