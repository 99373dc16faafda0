#pragma once

namespace zel {

class WindowRegistry;

// The CD player window (it offers no operation to other windows).
void registerCdPlayer(WindowRegistry& reg);

}  // namespace zel
