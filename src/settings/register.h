#pragma once

namespace zel {

class WindowRegistry;

// The settings dialog.
void registerSettings(WindowRegistry& reg);

}  // namespace zel
