#pragma once
// The cue list's refresh hooks for the expanded view: the windows that
// change a cue's events call them so that the event rows under the cue are
// drawn again. Each reaches the expanded view's operation of the same name.

#include <cstdint>

namespace zel::clist_hooks {

// One event was added to the selected cue's chain.
void addexpanded();
// One event was removed from the selected cue's chain.
void delexpanded();
// The event rows of this cue are redrawn in place.
void editMIDIExp(int16_t cue);

}  // namespace zel::clist_hooks
