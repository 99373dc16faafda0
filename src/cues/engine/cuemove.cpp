/*
 * Reorders the show's cues by relinking their prevCue and nextCue chain while a row is dragged,
 * one neighbour swap at a time. startDrag has to come first, because the later steps read the cue
 * and the original neighbours it stores in DragState. At the drop, changecuenumber either writes a
 * number that fits the new place or has revertRunningOrder undo the swaps.
 */
#include "cues/engine/cuemove.h"

#include "cues/engine/cuenumber.h"
#include "cues/engine/cuerows.h"

namespace zel::cues {

DragState& dragState() {
    static DragState state;
    return state;
}

bool startDrag(const QString& cueNumberCell, int16_t arraypos, DragState& d, const Show& s) {
    if (cueNumberCell.isEmpty() || cueNumberCell == QLatin1String(kHeaderCueNumber)) return false;
    // Read before d is written, so a cueAt that throws leaves the previous drag state intact.
    const CueRecord& c = cueAt(s, arraypos);
    d.dragCue = arraypos;
    d.dragPrevCue = c.prevCue;
    d.dragNextCue = c.nextCue;
    d.dragTarget = arraypos;
    d.dragActive = true;
    return true;
}

std::optional<RowSwap> instantmove(int16_t target, int selectedRow, DragState& d, Show& s) {
    const int16_t D = d.dragCue;
    const int16_t T = target;
    d.dragTarget = T;
    CueRecord& cd = cueAt(s, D);
    // The links decide who is a neighbour, so a pointer that skips several rows swaps nothing,
    // though dragTarget has already changed.
    if (T == D || (T != cd.nextCue && T != cd.prevCue)) return std::nullopt;
    CueRecord& ct = cueAt(s, T);
    if (ct.cueNumber == QLatin1String(kHeaderCueNumber)) return std::nullopt;
    if (selectedRow > cd.listRow) {
        // T follows D: P, D, T, N becomes P, T, D, N.
        const int16_t P = cd.prevCue, N = ct.nextCue;
        ct.prevCue = P;
        cd.nextCue = N;
        ct.nextCue = D;
        cd.prevCue = T;
        cueAt(s, P).nextCue = T;
        if (N != kEndOfChain) cueAt(s, N).prevCue = D;
    } else {
        // T precedes D: P, T, D, N becomes P, D, T, N.
        const int16_t P = ct.prevCue, N = cd.nextCue;
        cd.prevCue = P;
        ct.nextCue = N;
        cd.nextCue = T;
        ct.prevCue = D;
        cueAt(s, P).nextCue = D;
        if (N != kEndOfChain) cueAt(s, N).prevCue = T;
    }
    // With D in row 4 and T in row 5 the result is {4, T, 5, D}; the next call compares
    // selectedRow with D's new listRow.
    const int16_t rowD = cd.listRow, rowT = ct.listRow;
    cd.listRow = rowT;
    ct.listRow = rowD;
    return RowSwap{rowD, T, rowT, D};
}

std::optional<QString> movedCueNumber(const QString& pText, const QString& cText, const std::optional<QString>& nText) {
    using cuenumber::Value;
    const Value p = cuenumber::valueOf(pText);
    const Value whole = p.floorWhole() + Value::whole(1);
    if (!nText) return cuenumber::format(whole);
    const Value c = cuenumber::valueOf(cText);
    const Value n = cuenumber::valueOf(*nText);
    // The next whole number wins even where the cue's own number would fit: 2.50 between 1.00 and
    // 3.00 becomes 2.00, while 1.50 between 1.00 and 2.00 stays.
    if (n > whole) return cuenumber::format(whole);
    if (p < c && c < n) return cText;
    const Value tenth = p + Value::fromHundredths(10);
    if (n > tenth) return cuenumber::format(tenth);
    const Value hundredth = p + Value::fromHundredths(1);
    if (n > hundredth) return cuenumber::format(hundredth);
    return std::nullopt;
}

void revertRunningOrder(const DragState& d, Show& s) {
    const int16_t D = d.dragCue;
    CueRecord& cd = cueAt(s, D);
    // Swaps move D alone, so closing the gap around it makes its old neighbours adjacent again.
    // This must precede the writes to cd, whose current links it reads.
    if (cd.nextCue != kEndOfChain) cueAt(s, cd.nextCue).prevCue = cd.prevCue;
    cueAt(s, cd.prevCue).nextCue = cd.nextCue;
    cd.prevCue = d.dragPrevCue;
    cd.nextCue = d.dragNextCue;
    cueAt(s, d.dragPrevCue).nextCue = D;
    if (d.dragNextCue != kEndOfChain) cueAt(s, d.dragNextCue).prevCue = D;
}

std::optional<QString> changecuenumber(DragState& d, Show& s) {
    const int16_t D = d.dragCue;
    CueRecord& cd = cueAt(s, D);
    std::optional<QString> n;
    if (cd.nextCue != kEndOfChain) n = cueAt(s, cd.nextCue).cueNumber;
    std::optional<QString> number = movedCueNumber(cueAt(s, cd.prevCue).cueNumber, cd.cueNumber, n);
    // Cue numbers name cues (row keys, links and network messages by
    // number): a number another cue already has is refused like one that
    // does not fit.
    if (number && *number != cd.cueNumber) {
        // Both sides are formatted, so "5" and "5.00" count as the same number.
        const QString wanted = cuenumber::formatText(*number);
        for (int16_t other : runningOrder(s)) {
            if (other == D || other == 0) continue;
            if (cuenumber::formatText(cueAt(s, other).cueNumber) == wanted) {
                number.reset();
                break;
            }
        }
    }
    if (!number) {
        revertRunningOrder(d, s);
        return std::nullopt;
    }
    cd.cueNumber = *number;
    return number;
}

}  // namespace zel::cues
