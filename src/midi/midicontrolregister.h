#pragma once

namespace zel {

class WindowRegistry;

// The MIDI Command events engine with the MIDI Command window as its view,
// the mixer program-change offset dialog, MIDI Channel Setup with its
// engine, and the Keyzone Explorer.
void registerMidiControl(WindowRegistry& reg);
// Only its menu items and toolbar buttons, which registerMidiControl binds
// too: the items then reach whatever the registry holds for its windows.
void registerMidiControlCommands(WindowRegistry& reg);

}  // namespace zel
