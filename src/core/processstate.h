#pragma once
// Process-wide state is kept by its owner (the show and positions by core,
// the wave players' tables by the wave engine, ...). Each owner registers
// one reset that puts its state back as a fresh process has it, so the whole
// process can start over in one call: tests do it between tests, and no
// test sees what the one before left behind.

#include <functional>
#include <string_view>

namespace zel {

// Registers a subsystem's reset under its name ("cues", "audio.engine");
// registering a name again replaces its reset, so a subsystem may register
// on every start.
void addProcessReset(std::string_view owner, std::function<void()> reset);

// Unloads every window, runs the subsystems' resets (the last registered
// first) and then resets core's own state: the show, the cue positions, the
// settings, the process values, the registry's windows, components and
// factories, and the placeholders' notices. Runs while the platform is
// still installed, since unloading windows and closing devices use it.
void resetProcessState();

}  // namespace zel
