#pragma once
// Process-wide values that windows of later subsystems own and the cue list
// reads: whether the sound engine has a device open and whether the
// operations log is switched on, and which wave players are fading. None is
// saved; all are off at start.

#include <array>

namespace zel {

struct ProcessValues {
    // The sound engine has at least one device open; wave players are fired
    // only then.
    bool dsAvailable = false;
    // The operations log window's check box; off at every start.
    bool opLogOn = false;
    // One flag per wave player 1..16 (element 0 unused), set while the
    // player's fade runs. The wave engine owns it (wavePlayers().playerFading
    // is a view of it); the stand-in wave player answers stopcurrentfade from
    // it, so tests can stand for running fades.
    std::array<bool, 17> playerFading{};

    bool operator==(const ProcessValues&) const = default;
};

ProcessValues& processValues();

}  // namespace zel
