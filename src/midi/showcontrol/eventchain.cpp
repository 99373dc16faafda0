/*
 * Reads and edits the linked list of events that starts at a cue and runs through the show's pool
 * by slot number. Both editing functions and the membership test first take the chain as a vector
 * from chainOf, so its stopping rules protect them too.
 */
#include "midi/showcontrol/eventchain.h"

#include <algorithm>

namespace zel::showcontrol {

std::vector<int16_t> chainOf(const Show& s, int16_t cue) {
    std::vector<int16_t> chain;
    const std::size_t poolSize = s.mscEvents.size();
    std::vector<bool> passed(poolSize, false);
    int16_t slot = cueAt(s, cue).mscEvent;
    while (slot > 0 && static_cast<std::size_t>(slot) < poolSize && !passed[static_cast<std::size_t>(slot)]) {
        passed[static_cast<std::size_t>(slot)] = true;
        chain.push_back(slot);
        slot = s.mscEvents[static_cast<std::size_t>(slot)].next;
    }
    return chain;
}

bool inChain(const Show& s, int16_t cue, int16_t slot) {
    const std::vector<int16_t> chain = chainOf(s, cue);
    return std::find(chain.begin(), chain.end(), slot) != chain.end();
}

void appendToChain(Show& s, int16_t cue, int16_t slot) {
    // at() throws for a slot outside the pool before anything has been changed.
    MscEvent& event = s.mscEvents.at(static_cast<std::size_t>(slot));
    CueRecord& c = cueAt(s, cue);
    const std::vector<int16_t> chain = chainOf(s, cue);
    event.next = kEndOfChain;
    // On a damaged chain back() is the last sound event, so this write also replaces its bad link.
    if (chain.empty())
        c.mscEvent = slot;
    else
        s.mscEvents[static_cast<std::size_t>(chain.back())].next = slot;
}

bool unlinkFromChain(Show& s, int16_t cue, int16_t slot) {
    const std::vector<int16_t> chain = chainOf(s, cue);
    const auto at = std::find(chain.begin(), chain.end(), slot);
    if (at == chain.end()) return false;
    const int16_t next = s.mscEvents[static_cast<std::size_t>(slot)].next;
    // A cue without events holds 0, not the end mark, so the mark is translated here.
    if (at == chain.begin())
        cueAt(s, cue).mscEvent = next == kEndOfChain ? int16_t{0} : next;
    else
        s.mscEvents[static_cast<std::size_t>(*(at - 1))].next = next;
    return true;
}

}  // namespace zel::showcontrol
