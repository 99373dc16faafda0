/*
 * Reorders the show by whole acts: collectActs lists them, moveAct shifts one within that list,
 * and applyActOrder relinks and renumbers the cues to match. The running order stays as it was
 * until that last call.
 */
#include "cues/engine/actarrange.h"

#include "cues/engine/cuenumber.h"
#include "cues/engine/cuerows.h"

#include <algorithm>

namespace zel::cues {

std::vector<QString> collectActs(Show& s) {
    std::vector<QString> acts;
    ChainWalker walker(s);
    for (int16_t c = walker.next(0); c != kEndOfChain; c = walker.next(c)) {
        CueRecord& cue = s.cueList.at(static_cast<std::size_t>(c));
        // Stored in the record, not just listed, because applyActOrder finds an act's cues by
        // comparing this field.
        if (cue.act.isEmpty()) cue.act = QString::fromLatin1(kDefaultAct);
        if (std::find(acts.begin(), acts.end(), cue.act) == acts.end()) acts.push_back(cue.act);
    }
    return acts;
}

bool moveAct(std::vector<QString>& acts, int index, int delta) {
    const int other = index + delta;
    if (index < 0 || index >= static_cast<int>(acts.size()) || other < 0 || other >= static_cast<int>(acts.size()))
        return false;
    std::swap(acts[static_cast<std::size_t>(index)], acts[static_cast<std::size_t>(other)]);
    return true;
}

void applyActOrder(const std::vector<QString>& acts, Show& s) {
    std::vector<int16_t> order = runningOrder(s);
    order.erase(order.begin());  // the header
    if (order.empty()) return;
    std::vector<int16_t> reordered;
    reordered.reserve(order.size());
    // The list must name each act exactly once: cues of a missing act drop out of the chain, those
    // of a repeated one are linked twice.
    for (const QString& act : acts)
        for (int16_t c : order)
            if (s.cueList.at(static_cast<std::size_t>(c)).act == act) reordered.push_back(c);
    if (reordered.empty()) return;
    s.cueList.at(0).nextCue = reordered.front();
    // With slots 2, 3, 5 reordered, slot 2 becomes 1.00 with prevCue 0, and slot 5 becomes 3.00
    // and ends the chain.
    for (std::size_t k = 0; k < reordered.size(); ++k) {
        CueRecord& c = s.cueList.at(static_cast<std::size_t>(reordered[k]));
        c.cueNumber = cuenumber::format(cuenumber::Value::whole(k + 1));
        c.prevCue = k == 0 ? 0 : reordered[k - 1];
        c.nextCue = k + 1 < reordered.size() ? reordered[k + 1] : kEndOfChain;
    }
}

}  // namespace zel::cues
