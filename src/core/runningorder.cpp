/*
 * Follows the next-cue links from slot 0 until 999 and turns them into slot lists or the timecode
 * table. The functions step through a ChainWalker, which throws at a bad link;
 * reachableRunningOrder alone catches that and keeps what it has gathered.
 */
#include "core/runningorder.h"

#include "platform/log.h"

namespace zel {

// The step count is not reset, so each walk needs a new walker. With three cues, the third step
// that is not 999 throws.
int16_t ChainWalker::next(int16_t cue) {
    const int16_t n = cueAt(show_, cue).nextCue;
    if (n == kEndOfChain) return n;
    // A chain can visit each slot once; one more step means it loops.
    if (n < 0 || static_cast<std::size_t>(n) >= show_.cueList.size() || ++steps_ >= show_.cueList.size())
        throw BrokenChain("the running order is broken after cue " + cueAt(show_, cue).cueNumber.toStdString());
    return n;
}

std::vector<int16_t> runningOrder(const Show& s) {
    std::vector<int16_t> order;
    ChainWalker walker(s);
    for (int16_t cue = 0; cue != kEndOfChain; cue = walker.next(cue)) order.push_back(cue);
    return order;
}

std::vector<int16_t> reachableRunningOrder(const Show& s) {
    std::vector<int16_t> order;
    if (s.cueList.empty()) return order;
    ChainWalker walker(s);
    try {
        for (int16_t cue = 0; cue != kEndOfChain; cue = walker.next(cue)) order.push_back(cue);
    } catch (const BrokenChain& e) {
        writeLog("cues", LogLevel::Warning, QString::fromUtf8(e.what()) + QStringLiteral("; the listing ends there"));
    }
    return order;
}

void buildTimecodeTable(Show& s) {
    // Filled aside and moved in last, so a broken chain leaves the old tcDict in place.
    Dictionary<int16_t> table;
    ChainWalker walker(s);
    for (int16_t cue = walker.next(0); cue != kEndOfChain; cue = walker.next(cue)) {
        const CueRecord& c = cueAt(s, cue);
        const QString key = timecodeKey(c);
        if (c.trigType == 3 && !table.exists(key)) table.add(key, cue);
    }
    s.tcDict = std::move(table);
}

}  // namespace zel
