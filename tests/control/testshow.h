#pragma once
// The show both ends of the network tests stand on: cues 1.00 and 2.50
// after the header cue, and trigger list 2 with twenty entries.
#include "core/show.h"

namespace zel::test {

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

}  // namespace zel::test
