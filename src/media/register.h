#pragma once

namespace zel {

class WindowRegistry;

// The media player engine (the Media Player window's operations:
// registerMediaEngine) and its window, show validation and the Media Files
// In Show window.
void registerMedia(WindowRegistry& reg);
// Only its menu items and toolbar buttons, which registerMedia binds too:
// the items then reach whatever the registry holds for its windows.
void registerMediaCommands(WindowRegistry& reg);

}  // namespace zel
