#pragma once

namespace zel {

class WindowRegistry;

// External triggers, serial and network: windows, components and commands.
void registerControl(WindowRegistry& reg);

// The network link and its messaging window.
void registerNetwork(WindowRegistry& reg);

}  // namespace zel
