#pragma once
// Numbers read from the editor's texts the forgiving way the editor always
// has: from the start of the text, stopping at the first character that is
// not a digit, no digit giving 0. Only short texts (a pair, a row's code, a
// time box) are read; the value saturates instead of overflowing.

#include <QStringView>

namespace zel::showcontrol {

// Hexadecimal digits 0-9, A-F, a-f; capped at 0xFFFF.
int readHex(QStringView text);
// Decimal digits 0-9; capped at 255, the largest value a byte can carry.
int readDecimal(QStringView text);

}  // namespace zel::showcontrol
