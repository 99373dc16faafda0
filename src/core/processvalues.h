#pragma once
// Process-wide values that windows of later subsystems own and the cue list
// reads: whether the sound engine has a device open and whether the
// operations log is switched on. Neither is saved; both are off at start.

namespace zel {

struct ProcessValues {
    // The sound engine has at least one device open; wave players are fired
    // only then.
    bool dsAvailable = false;
    // The operations log window's check box; off at every start.
    bool opLogOn = false;

    bool operator==(const ProcessValues&) const = default;
};

ProcessValues& processValues();

}  // namespace zel
