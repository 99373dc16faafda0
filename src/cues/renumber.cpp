/*
 * Works along the chain of cue links, not by position in the list. checkRenumber yields either a
 * refusal text or the cue to begin at, and renumberCues writes numbers from that cue to the end of
 * the chain. renumberCues repeats none of the range checks, so the check has to come first.
 */
#include "cues/renumber.h"

#include "cues/cuemove.h"
#include "cues/cuerows.h"

namespace zel::cues {

std::variant<QString, int16_t> checkRenumber(double start, double increment, bool fromSelected, int16_t selectedCue,
                                             const Show& s) {
    if (start < 1.0 || start > 800.0) return QStringLiteral("Please enter a Starting Cue Number between 1.00 and 800.00");
    if (increment < 1.0 || increment > 10.0)
        return QStringLiteral("Please enter an Increment Value between 1.0 and 10.0");
    const CueRecord& selected = s.cueList.at(static_cast<std::size_t>(selectedCue));
    if (fromSelected && leadingNumber(s.cueList.at(static_cast<std::size_t>(selected.prevCue)).cueNumber) >= start)
        return QStringLiteral("Starting Point must be greater than previous cue!");
    const int16_t first = fromSelected && selectedCue != 0 ? selectedCue : s.cueList.at(0).nextCue;
    int count = 0;
    ChainWalker walker(s);
    for (int16_t c = first; c != kEndOfChain; c = walker.next(c)) ++count;
    // The first cue takes the start itself, hence count - 1: ten cues from 1 by 10 end at 1 + 9 *
    // 10 = 91.
    if (count > 0 && start + (count - 1) * increment > 900.0)
        return QStringLiteral(
            "Final cue values will exceed cue range 1.00 - 900.00. Please change Starting cue or increment value.");
    return first;
}

void renumberCues(double start, double increment, int16_t first, Show& s) {
    if (first == kEndOfChain) return;
    // One step back, so that the first pass of the loop lands on start.
    double v = start - increment;
    ChainWalker walker(s);
    for (int16_t c = first; c != kEndOfChain; c = walker.next(c)) {
        v += increment;
        s.cueList.at(static_cast<std::size_t>(c)).cueNumber = formatCueNumberNoLeadingZero(v);
    }
}

}  // namespace zel::cues
