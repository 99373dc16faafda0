/*
 * Decides which keys the time and hex boxes take and what a box's text turns into, with no widget
 * involved. The caller asks about a key before it reaches the box, clamps the text after each
 * change and pads it when focus leaves. No state is kept between calls, so the caller has to write
 * a returned text back into the box itself.
 */
#include "midi/showcontrol/boxrules.h"

#include "midi/showcontrol/textnumbers.h"

#include <algorithm>

namespace zel::showcontrol {

namespace {
constexpr char16_t kBackspace = 8;
}

int timeBoxMaximum(TimeBox box) {
    switch (box) {
    case TimeBox::Hours: return 23;
    case TimeBox::Mins:
    case TimeBox::Secs: return 59;
    case TimeBox::Frames: return 29;
    case TimeBox::Subframes: return 30;
    }
    return 0;
}

QString disabledTimeText(TimeBox box) {
    switch (box) {
    case TimeBox::Hours: return QStringLiteral("hh");
    case TimeBox::Mins: return QStringLiteral("mm");
    case TimeBox::Secs: return QStringLiteral("ss");
    case TimeBox::Frames: return QStringLiteral("fr");
    case TimeBox::Subframes: return QStringLiteral("sf");
    }
    return {};
}

bool admitTimeKey(QChar key) { return (key >= u'0' && key <= u'9') || key == kBackspace; }

QString clampTimeText(TimeBox box, const QString& text) {
    const int maximum = timeBoxMaximum(box);
    // Text within range comes back unchanged, so a caller that writes back only differences stops
    // after one correction.
    return readDecimal(text) > maximum ? QString::number(maximum) : text;
}

QString normaliseTimeText(const QString& text) {
    // Only digits can be typed; anything else is left for the change rule.
    const bool digits = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    // all_of also holds for an empty text, which therefore goes on to the padding.
    if (!digits) return text;
    return QStringLiteral("%1").arg(readDecimal(text), 2, 10, QLatin1Char('0'));
}

std::optional<QChar> admitHexKey(QStringView text, QChar key) {
    const QChar upper = key.toUpper();
    const bool hexDigit = (upper >= u'0' && upper <= u'9') || (upper >= u'A' && upper <= u'F');
    if (hexDigit || upper == kBackspace) return upper;
    if (upper == u' ' && !text.endsWith(u' ')) return upper;
    return std::nullopt;
}

}  // namespace zel::showcontrol
