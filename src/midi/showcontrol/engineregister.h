#pragma once

namespace zel {

class WindowRegistry;

// The show-control engine as the MSC window's component, and the check of
// each incoming show's system-exclusive events, without the window
// (registerShowControl adds the window and its menu item).
void registerShowControlEngine(WindowRegistry& reg);

}  // namespace zel
