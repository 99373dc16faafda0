#pragma once

namespace zel {

// Registers the real class of every window that is built; the rest stay stubs.
void registerWindows();

// Installs the real modules behind the seams of core/modules.h (the sound
// engine). Tests leave the recording stand-ins or install their own.
void installModules();

}  // namespace zel
