#pragma once

namespace zel {

class WindowRegistry;

// The media player engine (the Media Player window's operations) and its
// window, show validation and the Media Files In Show window.
void registerMedia(WindowRegistry& reg);

}  // namespace zel
