#pragma once
// The operator's actions: one vocabulary for every input that runs the show
// (the list's keys, the toolbar, the button box, MIDI system triggers, clock
// triggers, trigger lists, the network). An input maps its own events onto
// these and calls perform(); none keeps a switch of its own over the cue
// list's, the players' and the trigger lists' operations.

#include <cstdint>

namespace zel {

enum class OperatorAction {
    go,           // GO: the next cue
    stop,         // the staged stop, pressed as Escape is
    back,         // back to the cue before, pressed as Backspace is (its latch)
    previousCue,  // back to the cue before, as one step
    standbyPrev,  // the selection one cue up, and its standby toggled
    standbyNext,  // the selection one cue down, and its standby toggled
    previewPrev,  // the selection one cue up; argument 1 toggles its standby too
    previewNext,  // the selection one cue down; argument 1 toggles its standby too
    restart,      // back to the header cue
    sendCurrent,  // the selected cue's events again in place
    nextAct,      // GO to the first cue of the next act
    goToCue,      // GO to the cue in slot `argument`
    triggerCue,   // GO with the cue in slot `argument` as its forced target
    sendCue,      // the events of the cue in slot `argument` only
    pauseAll,     // every player paused
    resumeAll,    // every paused player on
    rewindAll,    // every player winding back, until stopSearch
    forwardAll,   // every player winding on, until stopSearch
    stopSearch,   // the winding ends
    fadeAll,      // every player fades out over `argument` seconds
    triggerList,  // the trigger list `argument` (1..4) fires its next entry
};

// Runs one action now, on the owner of its operations. Throws what the
// operation throws; an unknown action throws std::invalid_argument.
void perform(OperatorAction action, int argument = 0);

}  // namespace zel
