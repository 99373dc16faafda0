/*
 * Answers row questions from the show's cue records and hands selection steps to the callback
 * given at construction.
 */
#include "cues/engine/cuelistdisplay.h"

#include "core/show.h"

#include <stdexcept>

namespace zel {

int WindowlessDisplay::rowCount() const { return static_cast<int>(show().cueList.size()); }

QString WindowlessDisplay::rowKeyAt(int row) const {
    // listRow is stored in each record, not derived from its index, hence the search.
    for (const CueRecord& c : show().cueList)
        if (c.listRow == row) return QLatin1Char('Q') + c.cueNumber;
    throw std::out_of_range("no such row in the cue list");
}

void WindowlessDisplay::step(bool standby, bool forward) {
    if (!step_) throw std::logic_error("this list has no selection step without its window");
    step_(standby, forward);
}

}  // namespace zel
