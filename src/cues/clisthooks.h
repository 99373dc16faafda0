#pragma once
// The cue list's refresh hooks for the expanded view: the windows that
// change a cue's events call them so that the event rows under the cue are
// drawn again. The expanded view is not built yet, so each hook records its
// call (the list below, and a line in the log) and changes no row; once the
// view exists the hooks reach its operations.

#include <QStringList>
#include <cstdint>

namespace zel::clist_hooks {

// One event was added to the selected cue's chain.
void addexpanded();
// One event was removed from the selected cue's chain.
void delexpanded();
// The event rows of this cue are redrawn in place.
void editMIDIExp(int16_t cue);

// The calls recorded since the start of the process: "addexpanded",
// "delexpanded", "editMIDIExp(3)".
const QStringList& recordedCalls();
void clearRecordedCalls();

}  // namespace zel::clist_hooks
