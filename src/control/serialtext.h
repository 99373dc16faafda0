#pragma once
// The texts of serial events: hex entries normalised to pairs, pairs turned
// into bytes, the entry box's key filters and a slot's settings text.

#include "core/records.h"

#include <QChar>
#include <QString>
#include <optional>

namespace zel::serial {

// Keeps the hex digits of a text (upper-cased first, so "1b" keeps both
// digits) and writes them as pairs joined by single blanks; an odd last
// digit becomes the pair "0" and that digit. No digit gives an empty text.
QString formatHexText(const QString& text);
// The bytes of normalised hex pairs, one character per byte (as the show
// stores them); a pair that does not read as hex gives nothing.
QString createHexString(const QString& pairs);
// The typed key as the entry box takes it, or nothing when it is refused:
// hex takes 0-9 and A-F (a lower-case letter comes in upper case), ASCII
// letters and digits; both take Backspace and the blank.
std::optional<QChar> admitKey(QChar key, bool hex);
// "9600,N,8,1" from a slot's speed, parity, data and stop bits; a parity
// outside 0..4 gives "?" (which no port takes).
QString settingsText(const CommPortConfig& slot);
QString settingsText(int32_t baud, int parity, int dataBits, int stopBits);

}  // namespace zel::serial
