#pragma once
// Process-wide values that windows of later subsystems own and the cue list
// reads: whether the operations log is switched on. None is saved; all are
// off at start.

namespace zel {

struct ProcessValues {
    // The operations log window's check box; off at every start.
    bool opLogOn = false;

    bool operator==(const ProcessValues&) const = default;
};

ProcessValues& processValues();

}  // namespace zel
