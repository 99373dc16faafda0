#pragma once

namespace zel {

class WindowRegistry;

// The expanded view's component, working on the cue list window's rows.
void registerExpandedView(WindowRegistry& reg);

}  // namespace zel
