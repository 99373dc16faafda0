#pragma once
// The input rules of the show-control editor's boxes, free of widgets: the
// five time boxes shared by the MSC and MMC tabs, and the hex filter of the
// "Hex String:" and system-exclusive boxes.

#include <QChar>
#include <QString>
#include <optional>

namespace zel::showcontrol {

enum class TimeBox { Hours, Mins, Secs, Frames, Subframes };

// The largest value a box keeps: 23, 59, 59, 29 and 30.
int timeBoxMaximum(TimeBox box);
// The text a disabled box shows: "hh", "mm", "ss", "fr", "sf".
QString disabledTimeText(TimeBox box);

// A time box admits only the digits and Backspace; with its length limit of
// two it holds at most two digits.
bool admitTimeKey(QChar key);
// After a change: a value above the box's maximum becomes the maximum ("75"
// in hours gives "23"); any other text stays as it is.
QString clampTimeText(TimeBox box, const QString& text);
// On leaving the box: two digits, an empty box "00" ("5" gives "05").
QString normaliseTimeText(const QString& text);

// The hex key filter: the key upper-cased when admitted, nothing when
// refused. Digits, A-F and Backspace are admitted; a blank only when the
// text does not already end in one (an empty text admits it). The end of the
// text decides, not the caret.
std::optional<QChar> admitHexKey(QStringView text, QChar key);

}  // namespace zel::showcontrol
