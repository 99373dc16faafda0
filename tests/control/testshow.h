#pragma once
// Shows the control tests stand on.
#include "core/show.h"

namespace zel::test {

// Both ends of the network tests: cues 1.00 and 2.50 after the header cue,
// and trigger list 2 with twenty entries.
inline void buildNetworkTestShow() {
    Show& s = show();
    s.cueList.resize(3);
    s.cueList[0].nextCue = 1;
    s.cueList[1].cueNumber = QStringLiteral("1.00");
    s.cueList[1].nextCue = 2;
    s.cueList[2].cueNumber = QStringLiteral("2.50");
    s.cueList[2].nextCue = 999;
    s.trigList(2).resize(20);
}

// Cues "0.00" (the header) to "<count - 1>.00" in slot order, each
// described "cue <slot>".
inline void buildNumberedCues(int count) {
    Show& s = show();
    s.cueList.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CueRecord& c = s.cueList[static_cast<std::size_t>(i)];
        c.cueNumber = QStringLiteral("%1.00").arg(i);
        c.description = QStringLiteral("cue %1").arg(i);
        c.nextCue = static_cast<int16_t>(i == count - 1 ? kEndOfChain : i + 1);
        c.prevCue = static_cast<int16_t>(i == 0 ? 0 : i - 1);
    }
}

}  // namespace zel::test
