#pragma once
// Child windows that edit like dialogs (MIDI Channel Setup, the Keyzone
// Explorer): they sit in the main window's work area, are placed at its
// centre, and close for good (the next use loads them afresh).

#include "core/toolwindow.h"

namespace zel {

// Hides the frame, clears the shown flag and unloads the window once the
// running event is over (queued on the window, so a window of the same id
// opened after it is not unloaded by its stale request).
void closeChild(ToolWindow& w);

}  // namespace zel
