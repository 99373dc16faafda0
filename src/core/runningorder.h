#pragma once
// Walking the running order: from the header cue along CueRecord.nextCue
// up to 999, every step checked.

#include "core/show.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zel {

// The running order is broken: a next cue outside the list, or a chain that
// comes back on itself.
class BrokenChain : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Walks the running order from the header cue. The walker checks every
// step, so a damaged show ends the walk with BrokenChain instead of reading
// outside the list or going round for ever.
class ChainWalker {
public:
    explicit ChainWalker(const Show& s) : show_(s) {}
    // The cue after `cue`, or kEndOfChain.
    int16_t next(int16_t cue);

private:
    const Show& show_;
    std::size_t steps_ = 0;
};

// Fills tcDict afresh from the cues of the running order that a timecode
// fires ("hhmmssff" -> slot); of two cues on one time the first in running
// order keeps it. Throws BrokenChain for a broken running order.
void buildTimecodeTable(Show& s);

// The slots of every cue in running order, header first.
std::vector<int16_t> runningOrder(const Show& s);

// As far as the running order can be followed: the slots up to 999, or up to
// a break (a next cue outside the list, a chain that loops), which is logged.
// For listings that show what they can reach of a damaged show.
std::vector<int16_t> reachableRunningOrder(const Show& s);

}  // namespace zel
