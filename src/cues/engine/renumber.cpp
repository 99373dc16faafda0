/*
 * Checks and applies evenly spaced cue numbers along the running order. checkRenumber() changes
 * nothing and returns a refusal text or the first cue's index; renumberCues() takes that index and
 * walks the same chain to its end.
 */
#include "cues/engine/renumber.h"

#include "cues/engine/cuerows.h"

namespace zel::cues {

using cuenumber::Value;

std::variant<QString, int16_t> checkRenumber(Value start, Value increment, bool fromSelected, int16_t selectedCue,
                                             const Show& s) {
    if (start < Value::whole(1) || start > Value::whole(800)) return QStringLiteral("Please enter a Starting Cue Number between 1.00 and 800.00");
    if (increment < Value::whole(1) || increment > Value::whole(10))
        return QStringLiteral("Please enter an Increment Value between 1.0 and 10.0");
    const CueRecord& selected = s.cueList.at(static_cast<std::size_t>(selectedCue));
    if (fromSelected && cuenumber::valueOf(s.cueList.at(static_cast<std::size_t>(selected.prevCue)).cueNumber) >= start)
        return QStringLiteral("Starting Point must be greater than previous cue!");
    // Index 0 is the header, so selecting it means the whole list, starting at the cue after it.
    const int16_t first = fromSelected && selectedCue != 0 ? selectedCue : s.cueList.at(0).nextCue;
    int count = 0;
    ChainWalker walker(s);
    for (int16_t c = first; c != kEndOfChain; c = walker.next(c)) ++count;
    // The last cue lies count - 1 steps past the start: from 800 by 10, 11 cues end exactly on 900
    // and pass, while 12 would reach 910 and are refused.
    if (count > 0 && Value::fromUnits(start.units() + (count - 1) * increment.units()) > Value::whole(900))
        return QStringLiteral(
            "Final cue values will exceed cue range 1.00 - 900.00. Please change Starting cue or increment value.");
    return first;
}

void renumberCues(Value start, Value increment, int16_t first, Show& s) {
    if (first == kEndOfChain) return;
    Value v = start;
    ChainWalker walker(s);
    for (int16_t c = first; c != kEndOfChain; c = walker.next(c)) {
        s.cueList.at(static_cast<std::size_t>(c)).cueNumber = cuenumber::formatNoLeadingZero(v);
        v = v + increment;
    }
}

}  // namespace zel::cues
