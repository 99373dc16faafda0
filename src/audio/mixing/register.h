#pragma once

namespace zel {

class WindowRegistry;

// The live mixer (engine and window), the System Level window, the
// Waveform Viewer, the buss remapper, the player names and the line-up tone:
// registerMixerEngine, then the windows and their menu items.
void registerAudioMixing(WindowRegistry& reg);
// Only its menu items and toolbar buttons, which registerAudioMixing binds
// too: the items then reach whatever the registry holds for its windows.
void registerAudioMixingCommands(WindowRegistry& reg);

}  // namespace zel
