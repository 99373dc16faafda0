#pragma once
// Process-wide values that windows of later subsystems own and others read:
// whether the operations log is switched on, whether MIDI triggers are
// disabled. None is saved; all are off at start.

namespace zel {

struct ProcessValues {
    // The operations log window's check box; off at every start.
    bool opLogOn = false;
    // The toolbar's "DISTRIG" toggle: while set, no Note On or program change
    // fires a system or cue trigger and timecode fires no cue.
    bool triggersDisabled = false;

    bool operator==(const ProcessValues&) const = default;
};

ProcessValues& processValues();

}  // namespace zel
