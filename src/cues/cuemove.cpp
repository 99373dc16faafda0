/*
 * Moves a dragged cue through the running order one neighbour at a time, then gives it a number
 * that fits its new place. The order is a doubly linked chain of slots in the show's cue list, so
 * a move rewrites links and row numbers while the records stay in their slots. startDrag has to
 * run first: it notes the cue and its neighbours in DragState, which the moves read and
 * revertRunningOrder uses to undo them.
 */
#include "cues/cuemove.h"

#include "cues/cuenumber.h"
#include "cues/cuerows.h"


namespace zel::cues {

namespace {

CueRecord& at(Show& s, int16_t slot) { return s.cueList.at(static_cast<std::size_t>(slot)); }
const CueRecord& at(const Show& s, int16_t slot) { return s.cueList.at(static_cast<std::size_t>(slot)); }

}  // namespace

DragState& dragState() {
    static DragState state;
    return state;
}

bool startDrag(const QString& cueNumberCell, int16_t arraypos, DragState& d, const Show& s) {
    if (cueNumberCell.isEmpty() || cueNumberCell == QLatin1String(kHeaderCueNumber)) return false;
    const CueRecord& c = at(s, arraypos);
    d.dragCue = arraypos;
    // revertRunningOrder puts the cue back between these two, so they must be taken before the
    // first instantmove.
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
    CueRecord& cd = at(s, D);
    if (T == D || (T != cd.nextCue && T != cd.prevCue)) return std::nullopt;
    CueRecord& ct = at(s, T);
    if (ct.cueNumber == QLatin1String(kHeaderCueNumber)) return std::nullopt;
    // listRow still holds the rows from before the swap, which gives the direction. P needs no end
    // check: neither the dragged cue nor the target is the header, so a cue stands before the
    // pair.
    if (selectedRow > cd.listRow) {
        // T follows D: P, D, T, N becomes P, T, D, N.
        const int16_t P = cd.prevCue, N = ct.nextCue;
        ct.prevCue = P;
        cd.nextCue = N;
        ct.nextCue = D;
        cd.prevCue = T;
        at(s, P).nextCue = T;
        if (N != kEndOfChain) at(s, N).prevCue = D;
    } else {
        // T precedes D: P, T, D, N becomes P, D, T, N.
        const int16_t P = ct.prevCue, N = cd.nextCue;
        cd.prevCue = P;
        ct.nextCue = N;
        cd.nextCue = T;
        ct.prevCue = D;
        at(s, P).nextCue = D;
        if (N != kEndOfChain) at(s, N).prevCue = T;
    }
    const int16_t rowD = cd.listRow, rowT = ct.listRow;
    cd.listRow = rowT;
    ct.listRow = rowD;
    return RowSwap{rowD, T, rowT, D};
}

std::optional<QString> movedCueNumber(const QString& pText, const QString& cText, const std::optional<QString>& nText) {
    using cuenumber::Value;
    const Value p = cuenumber::valueOf(pText);
    // A whole number wins even where the old number fits: between 3 and 5 a cue 4.5 becomes 4.
    // Between 3 and 3.05 a cue 7 becomes 3.01, since 3.1 is too high; between 3 and 3.01 nothing
    // fits.
    const Value whole = p.floorWhole() + Value::whole(1);
    if (!nText) return cuenumber::format(whole);
    const Value c = cuenumber::valueOf(cText);
    const Value n = cuenumber::valueOf(*nText);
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
    CueRecord& cd = at(s, D);
    // Closing the gap at the present place first makes this work for a cue that has not moved,
    // too. listRow keeps its values.
    if (cd.nextCue != kEndOfChain) at(s, cd.nextCue).prevCue = cd.prevCue;
    at(s, cd.prevCue).nextCue = cd.nextCue;
    cd.prevCue = d.dragPrevCue;
    cd.nextCue = d.dragNextCue;
    at(s, d.dragPrevCue).nextCue = D;
    if (d.dragNextCue != kEndOfChain) at(s, d.dragNextCue).prevCue = D;
}

std::optional<QString> changecuenumber(DragState& d, Show& s) {
    const int16_t D = d.dragCue;
    CueRecord& cd = at(s, D);
    std::optional<QString> n;
    if (cd.nextCue != kEndOfChain) n = at(s, cd.nextCue).cueNumber;
    std::optional<QString> number = movedCueNumber(at(s, cd.prevCue).cueNumber, cd.cueNumber, n);
    // Cue numbers name cues (row keys, links and network messages by
    // number): a number another cue already has is refused like one that
    // does not fit.
    if (number && *number != cd.cueNumber) {
        // Both sides go through formatText, so two spellings of one number compare as equal.
        const QString wanted = cuenumber::formatText(*number);
        for (int16_t other : runningOrder(s)) {
            if (other == D || other == 0) continue;
            if (cuenumber::formatText(at(s, other).cueNumber) == wanted) {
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
