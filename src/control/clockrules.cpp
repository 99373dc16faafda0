/*
 * Turns times of day into fixed texts and back, and works out the clock display's size, with no
 * state kept between calls. Reading runs in stages: the AM/PM marker is cut off first, the rest is
 * split into fields, and a field that fails gives -1, which ends as an empty result. Only the
 * marker words depend on the system locale.
 */
#include "control/clockrules.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace zel::clockrules {

namespace {

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Removes an AM/PM marker at either end; -1 none, 0 AM, 1 PM.
int takeMarker(QString& text) {
    const QLocale system = QLocale::system();
    // Longer spellings stand first: if "a" were tried before "a.m.", only that letter would be cut
    // from the front of "a.m. 2:30".
    const QString words[2][4] = {{QStringLiteral("a.m."), QStringLiteral("am"), QStringLiteral("a"), system.amText()},
                                 {QStringLiteral("p.m."), QStringLiteral("pm"), QStringLiteral("p"), system.pmText()}};
    for (int pm = 0; pm < 2; ++pm)
        for (const QString& w : words[pm]) {
            // Every text ends with the empty string, so an empty locale word would pass for a
            // marker on any time.
            if (w.isEmpty()) continue;
            if (text.endsWith(w, Qt::CaseInsensitive)) {
                text.chop(w.size());
            } else if (text.startsWith(w, Qt::CaseInsensitive)) {
                text.remove(0, w.size());
            } else {
                continue;
            }
            text = text.trimmed();
            return pm;
        }
    return -1;
}

// One field of one or two digits (any script's digits); -1 otherwise.
int field(const QString& f) {
    if (f.isEmpty() || f.size() > 2) return -1;
    int v = 0;
    for (QChar c : f) {
        const int d = c.digitValue();
        if (d < 0) return -1;
        v = v * 10 + d;
    }
    return v;
}

}  // namespace

QString clockTimeText(const QTime& t) { return two(t.hour()) + u':' + two(t.minute()) + u':' + two(t.second()); }

QString minuteText(const QTime& t) { return two(t.hour()) + u':' + two(t.minute()); }

QString timeDecimalText(const QTime& t) {
    // Exact: seconds * 10000 / 86400 = seconds * 25 / 216, no float on the way.
    const int num = (t.hour() * 3600 + t.minute() * 60 + t.second()) * 25;
    int q = num / 216;
    const int twice = 2 * (num % 216);
    if (twice > 216 || (twice == 216 && q % 2 == 1)) ++q;
    // The zeros in front hold the place value: 00:01:00 gives q = 7, written 0007 and so .0007,
    // where a bare 7 would read as .7.
    QString digits = QStringLiteral("%1").arg(q, 4, 10, QLatin1Char('0'));
    while (digits.endsWith(u'0')) digits.chop(1);
    // A whole day cannot come out of a time of day: 23:59:59 is .9999 at most.
    return u'.' + digits;
}

std::optional<QTime> parseClockTime(const QString& text) {
    QString t = text.trimmed();
    const int marker = takeMarker(t);
    // Empty pieces are kept, so "14:30:" gives three parts and is refused for its empty last
    // field.
    const QStringList parts = t.split(QRegularExpression(QStringLiteral("[:.]")));
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    int h = field(parts[0]);
    const int m = field(parts[1]);
    const int s = parts.size() == 3 ? field(parts[2]) : 0;
    if (h < 0 || m < 0 || s < 0 || m > 59 || s > 59) return std::nullopt;
    if (marker >= 0) {
        if (h < 1 || h > 12) return std::nullopt;
        // 12 counts as 0 before the half day is added: 12 AM gives 0, 12 PM gives 12, and "2.30
        // pm" gives 2 + 12 = 14.
        h = h % 12 + (marker == 1 ? 12 : 0);
    } else if (h > 23) {
        return std::nullopt;
    }
    return QTime(h, m, s);
}

QString fixClockField(const QString& text, int top) {
    // The number at the start: blanks, a sign, digits, a fraction.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    const qsizetype from = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i, ++digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i, ++digits;
    }
    const double value = digits > 0 ? text.mid(from, i - from).toDouble() : 0.0;
    // The limits come before the rounding: with a top of 23, "-5" gives 00, "75" gives 23, and
    // "2.5" rounds to the even 02.
    double v = value > 0 ? value : 0.0;
    if (v > top) v = top;
    return two(static_cast<int>(std::nearbyint(v)));
}

ClockFit clockDisplayFit(int h) {
    ClockFit fit;
    // 1230 lies inside its own snapping range, so fitting the result again changes nothing: 1100
    // becomes 1230, with width 2.5 * 1230 = 3075 and a font of about 36 points.
    if (h > 1000 && h < 1400) h = 1230;
    fit.height = h;
    if (h > 1000 && h < 1600) {
        fit.width = static_cast<int>(std::lround(2.5 * h));
        fit.fontPoints = h / 34.2;
    } else if (h > 1600) {
        fit.width = static_cast<int>(std::lround(2.7 * h));
        fit.fontPoints = h / 30.0;
    } else if (h < 1000) {
        fit.width = static_cast<int>(std::lround(2.2 * h));
        fit.fontPoints = h / 40.0;
    }
    return fit;
}

}  // namespace zel::clockrules
