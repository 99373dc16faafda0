#pragma once
// The operator's actions: one vocabulary for the inputs that run the show
// from outside the cue list's own keys. The MIDI system and note triggers
// (midi/midiin), the button box, the clock triggers, the external trigger
// lists and a network master's messages (control/) map their events onto
// these and call perform(), as do the menu items and toolbar buttons of GO
// of the selected cue (cues/register). The cue list's keys and its other
// menu items call the list's engine directly. Below all of them, so that
// no input reaches up into the cue list for it.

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
    goSelected,   // GO to the selected cue
};

// Runs one action now, on the owner of its operations. Throws what the
// operation throws; an unknown action throws std::invalid_argument.
void perform(OperatorAction action, int argument = 0);

}  // namespace zel
