#pragma once
// The texts of the clock triggers and the clock display's proportions: pure
// rules, no widgets. A trigger's time is written the same way whatever the
// user's locale, "HH:MM:SS" on the 24-hour clock with a point in its sort
// key, so a show reads back the same on every machine; reading also takes
// what a machine set to another locale wrote.

#include <QString>
#include <QTime>
#include <optional>

namespace zel::clockrules {

// "14:30:00": the time of day on the 24-hour clock, two digits each.
QString clockTimeText(const QTime& t);
// "14:30": hours and minutes, as the minute check compares them.
QString minuteText(const QTime& t);
// The sort key: the time as a fraction of a day rounded to four decimals
// (halves to the even neighbour), written with a point and without a
// leading zero or trailing zeros: 14:30 ".6042", 12:00 ".5", 00:00 ".".
// Compared as text these keys sort in time-of-day order.
QString timeDecimalText(const QTime& t);
// A stored clockTime read back: hours, minutes and optional seconds split
// by ':' or '.', with an optional AM/PM marker before or after (in English
// or the system locale's words); none for a text that is not a time.
std::optional<QTime> parseClockTime(const QString& text);

// An hour or minute field put right when the operator leaves it: the
// number at its start (0 when there is none, rounded half to even), 0 when
// it is not above zero, `top` when it is above it, written with two digits.
QString fixClockField(const QString& text, int top);

// The clock display's size after the operator changed its height, in twips
// (outer sizes): the height it snaps to, and the width and font size it
// takes; no width or font where the table leaves them as they were.
struct ClockFit {
    int height = 0;
    std::optional<int> width;
    std::optional<double> fontPoints;
};
ClockFit clockDisplayFit(int heightTwips);

}  // namespace zel::clockrules
