#pragma once

namespace zel {

class WindowRegistry;

// Registers every subsystem that is built: its windows, components and menu
// commands. What is not registered stays a placeholder.
void registerSubsystems(WindowRegistry& reg);

}  // namespace zel
