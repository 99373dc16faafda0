#include "core/positions.h"

#include <stdexcept>

namespace zel {

CuePositions& cuePositions() {
    static CuePositions current;
    return current;
}

void resetPositionsOnLoad(CuePositions& p) {
    resetPositionsForNewShow(p);
    p.goBusy = false;
}

void resetPositionsForNewShow(CuePositions& p) {
    resetPositionsForOpenedShow(p);
    p.selectedCue = 0;
    p.standbySet = false;
}

void resetPositionsForOpenedShow(CuePositions& p) {
    p.currentRow = 1;
    p.currentCue = 0;
}

void resetCueHistory(Show& s) { s.cueHistory = {0, 0}; }

void pushCueHistory(int16_t cue, Show& s) {
    s.cueHistory.back() = cue;
    s.cueHistory.push_back(0);
}

int16_t popCueHistory(Show& s) {
    std::vector<int16_t>& h = s.cueHistory;
    if (h.size() < 2) throw std::out_of_range("the cue history is empty");
    int16_t cue = h[h.size() - 2];
    h.pop_back();
    // The popped element becomes the spare, which always holds 0: a delete
    // that removes a cue's entries must never take the spare with them.
    h.back() = 0;
    return cue;
}

}  // namespace zel
