#pragma once
// Builds small shows for the cue list tests: cues appended to the end of
// the running order, each in a fresh slot.

#include "core/show.h"

#include <QString>

namespace zel::test {

// Appends a cue at the end of the running order and returns its slot.
inline int16_t appendCue(Show& s, const QString& number, const QString& description = QString()) {
    int16_t slot = takeCueSlot(s);
    int16_t last = 0;
    while (s.cueList[static_cast<std::size_t>(last)].nextCue != kEndOfChain)
        last = s.cueList[static_cast<std::size_t>(last)].nextCue;
    CueRecord& c = s.cueList[static_cast<std::size_t>(slot)];
    c = CueRecord{};
    c.cueNumber = number;
    c.description = description;
    c.page = QStringLiteral("0");
    c.act = QStringLiteral("Act 1");
    c.prevCue = last;
    c.nextCue = kEndOfChain;
    s.cueList[static_cast<std::size_t>(last)].nextCue = slot;
    return slot;
}

inline CueRecord& cue(Show& s, int16_t slot) { return s.cueList.at(static_cast<std::size_t>(slot)); }

// Gives the cue a wave row in which the given player follows on.
inline void setAutoFollow(Show& s, int16_t slot, int player, bool on) {
    CueRecord& c = cue(s, slot);
    if (c.wavRow == 0) c.wavRow = takeWavRow(s);
    s.wavEvents.edit(player, c.wavRow).autoFollow = on;
}

}  // namespace zel::test
