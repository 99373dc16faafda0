#pragma once
// The chain of show-control events of a cue in the show's pool mscEvents:
// the cue's mscEvent is the first slot (0 for none), each event's next the
// following one, 999 after the last.
//
// A chain read from a file may be damaged: a link may leave the pool or
// come back to an event already passed. Every walk stops there, and never
// takes more steps than the pool has slots, so no walk loops or reads
// outside the pool.

#include "core/show.h"

#include <cstdint>
#include <vector>

namespace zel::showcontrol {

// The slots of the cue's chain in order, as far as the chain holds.
std::vector<int16_t> chainOf(const Show& s, int16_t cue);
// Whether the slot is an event of the cue's chain.
bool inChain(const Show& s, int16_t cue, int16_t slot);
// The slot becomes the last event of the cue's chain (its next 999).
void appendToChain(Show& s, int16_t cue, int16_t slot);
// Takes the slot out of the cue's chain, the events around it joined. A slot
// that is not in the chain changes nothing (false).
bool unlinkFromChain(Show& s, int16_t cue, int16_t slot);

}  // namespace zel::showcontrol
