#pragma once
// The run-time positions of the show: the cue fired last and its row, the
// cue every module window shows and fires, the standby and the pending jumps
// that steer the next GO, and the history that previous cue walks back.
// Every position is a slot of cueList (0 = the header cue, 999 = no cue),
// so moving and renumbering cues leaves every position naming the same cue.
// None of it is saved with the show.
//
// The history itself (cueHistory) lives in the show, since the empty show
// builds it; the operations on it are here.

#include "core/show.h"

#include <cstdint>

namespace zel {

struct CuePositions {
    int16_t currentCue = 0;   // the cue last fired; 0 before the first GO
    int16_t currentRow = 1;   // its row in the cue list (rows count from 1)
    int16_t selectedCue = 0;  // shown by every module window, fired by every module's cue routine
    bool standbySet = false;
    int16_t standbyCue = 0;
    bool gotoPending = false;  // the next GO goes to gotoCueIndex
    int16_t gotoCueIndex = 0;
    int16_t triggerCue = 0;  // forced target of the next GO; 0 = none
    // The cue list's flag: a GO, back or snapshot positioning is running.
    bool goBusy = false;
    // A show is being opened: no GO runs until it is (cues/engine/goengine.h).
    bool showOpening = false;

    bool operator==(const CuePositions&) const = default;
};

// The positions of this process; a fresh program holds the defaults above.
CuePositions& cuePositions();

// The cue list window's load: current and selected cue the header, row 1,
// no standby, not busy.
void resetPositionsOnLoad(CuePositions& p = cuePositions());
// New show and new cue list: current and selected cue the header, row 1, no
// standby.
void resetPositionsForNewShow(CuePositions& p = cuePositions());
// Opening a show: current cue the header, row 1 (the restart that follows
// resets the rest).
void resetPositionsForOpenedShow(CuePositions& p = cuePositions());

// The history: entries 0..last-1, oldest first, then a spare 0.
// Restart: the header cue and the spare.
void resetCueHistory(Show& s = show());
// Appends a cue that was current (GO, snapshot positioning).
void pushCueHistory(int16_t cue, Show& s = show());
// Removes and returns the newest entry (previous cue). A history without
// entries throws std::out_of_range, which the caller reports as its failure.
int16_t popCueHistory(Show& s = show());

}  // namespace zel
