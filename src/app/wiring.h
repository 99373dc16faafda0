#pragma once

namespace zel {

class WindowRegistry;

// Registers every subsystem that is built: its windows, components and menu
// commands. Only the parts not built yet are left to their placeholders
// (core/placeholders.h); a built window left unregistered is a fault.
void registerSubsystems(WindowRegistry& reg);

}  // namespace zel
