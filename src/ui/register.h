#pragma once

namespace zel {

class WindowRegistry;

// The main window with its menu commands, and the splash screen.
void registerUi(WindowRegistry& reg);

}  // namespace zel
