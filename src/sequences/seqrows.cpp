/*
 * Turns the list editor's text cells into numbers and writes a time into the cells that show it.
 * Reading never fails: text without a number counts as 0.
 */
#include "sequences/seqrows.h"

#include <cmath>
#include <limits>

namespace zel::sequences {

double cellNumber(const QString& cell) {
    int i = 0;
    const int n = static_cast<int>(cell.size());
    while (i < n && cell[i].isSpace()) ++i;
    const int start = i;
    if (i < n && (cell[i] == u'-' || cell[i] == u'+')) ++i;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const QChar c = cell[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            // A second point ends the number: "1.2.3" reads as 1.2.
            point = true;
        } else {
            break;
        }
    }
    // Catches an empty cell, a lone sign and a lone point.
    if (!digits) return 0.0;
    bool ok = false;
    const double v = cell.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int32_t cellInt(const QString& cell) {
    const double r = std::nearbyint(cellNumber(cell));  // the default rounding is half to even
    // 2.5 has become 2 and 3.5 has become 4. The limits are tested first, because casting a double
    // outside the range is undefined.
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

void setRowTime(SeqRow& row, int64_t t) {
    if (t < 0) t = 0;
    // 3723004 gives 1, 2, 3 and 4: key "0003723004", text "01:02:03:004".
    const int64_t hr = t / 3600000, min = (t / 60000) % 60, sec = (t / 1000) % 60, ms = t % 1000;
    row[colTimeFromZero] = QStringLiteral("%1").arg(t, 10, 10, QLatin1Char('0'));
    row[colHr] = QString::number(hr);
    row[colMin] = QString::number(min);
    row[colSec] = QString::number(sec);
    row[colMs] = QString::number(ms);
    row[colTime] = QStringLiteral("%1:%2:%3:%4")
                       .arg(hr, 2, 10, QLatin1Char('0'))
                       .arg(min, 2, 10, QLatin1Char('0'))
                       .arg(sec, 2, 10, QLatin1Char('0'))
                       .arg(ms, 3, 10, QLatin1Char('0'));
}

}  // namespace zel::sequences
