#pragma once
// Deleting a cue from the show and deleting one event of a cue. The show
// side of the delete lives here so it runs without the cue list window; the
// window rebuilds its rows and moves its selection afterwards.

#include "cues/engine/eventrow.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <source_location>

namespace zel {
class LinkCountdown;
}

namespace zel::cues {

// Takes the cue at slot `cue` out of the running order and out of every
// table that names it: its events (module by module, through the windows),
// hot buttons and trigger lists (in the show data, then the windows redraw), the timecode and MIDI triggers, its act
// when no other cue uses it, the links of other cues, the history and the
// current cue. The slot then reads "997" (next cue 997) and goes on
// freeCues. cueBefore and cueAfter are its neighbours (cueAfter 999 for the
// last cue). The module operations act on selectedCue, which must be `cue`.
//
// A link countdown that would fire the cue is stopped, and snapshots taken
// on the cue lose their cue, so that no later GO reaches the freed slot.
//
// A failing step shows "Failure in Cue delete" and the next step runs; a
// delete is never rolled back.
void deleteCueData(int16_t cue, int16_t cueBefore, int16_t cueAfter, LinkCountdown* countdown = nullptr);

// One step of deleting a cue: when it fails, the skip is logged with the
// caller's line, "Failure in Cue delete" is shown and the delete goes on.
void deleteStep(const std::function<void()>& step, std::source_location where = std::source_location::current());

// Deletes the event an event row of the expanded view shows: `cue` is its
// cue, `kind` and `number` what the row keeps of itself. The module that
// owns the event finds it in the show by that number, deletes it and
// redraws the rows itself.
void deleteEvent(int16_t cue, EventKind kind, int number);

}  // namespace zel::cues
