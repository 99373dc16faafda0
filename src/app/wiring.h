#pragma once

namespace zel {

class WindowRegistry;

// Registers every subsystem that is built: its windows, components and menu
// commands. A window or module left unregistered is a fault.
void registerSubsystems(WindowRegistry& reg);

}  // namespace zel
