#include "cues/cuemove.h"

#include "cues/cuerows.h"

#include <cmath>

namespace zel::cues {

namespace {

CueRecord& at(Show& s, int16_t slot) { return s.cueList.at(static_cast<std::size_t>(slot)); }
const CueRecord& at(const Show& s, int16_t slot) { return s.cueList.at(static_cast<std::size_t>(slot)); }

// Rounded to 15 significant digits, as the sums of the number rule are
// compared: 3.0 + 0.1 is 3.1, not 3.1000000000000001.
double round15(double v) { return QString::number(v, 'g', 15).toDouble(); }

QString formatCents(double v, bool leadingZero) {
    const double cents = std::round(round15(v * 100.0));
    const bool negative = cents < 0;
    const long long whole = static_cast<long long>(std::fabs(cents));
    QString text = QStringLiteral("%1.%2").arg(whole / 100).arg(whole % 100, 2, 10, QLatin1Char('0'));
    if (!leadingZero && whole < 100) text.remove(0, 1);
    return negative ? QLatin1Char('-') + text : text;
}

}  // namespace

DragState& dragState() {
    static DragState state;
    return state;
}

double leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
    bool point = false;
    while (end < t.size() && (t[end].isDigit() || (t[end] == QLatin1Char('.') && !point))) {
        if (t[end] == QLatin1Char('.')) point = true;
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

QString formatCueNumber(double v) { return formatCents(v, true); }
QString formatCueNumberNoLeadingZero(double v) { return formatCents(v, false); }

bool startDrag(const QString& cueNumberCell, int16_t arraypos, DragState& d, const Show& s) {
    if (cueNumberCell.isEmpty() || cueNumberCell == QLatin1String(kHeaderCueNumber)) return false;
    const CueRecord& c = at(s, arraypos);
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
    CueRecord& cd = at(s, D);
    if (T == D || (T != cd.nextCue && T != cd.prevCue)) return std::nullopt;
    CueRecord& ct = at(s, T);
    if (ct.cueNumber == QLatin1String(kHeaderCueNumber)) return std::nullopt;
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
    const double p = leadingNumber(pText);
    const double whole = std::floor(p) + 1;
    if (!nText) return formatCueNumber(whole);
    const double c = leadingNumber(cText);
    const double n = leadingNumber(*nText);
    if (n > whole) return formatCueNumber(whole);
    if (p < c && c < n) return cText;
    if (n > round15(p + 0.1)) return formatCueNumber(p + 0.1);
    if (n > round15(p + 0.01)) return formatCueNumber(p + 0.01);
    return std::nullopt;
}

void revertRunningOrder(const DragState& d, Show& s) {
    const int16_t D = d.dragCue;
    CueRecord& cd = at(s, D);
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
        const QString wanted = formatCueNumber(leadingNumber(*number));
        for (int16_t other : runningOrder(s)) {
            if (other == D || other == 0) continue;
            if (formatCueNumber(leadingNumber(at(s, other).cueNumber)) == wanted) {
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
