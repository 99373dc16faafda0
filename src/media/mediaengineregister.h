#pragma once

namespace zel {

class WindowRegistry;

// The media player's engine, which outlives its window: what the media room
// needs to run with no window. registerMedia adds the windows and menu items.
void registerMediaEngine(WindowRegistry& reg);

}  // namespace zel
