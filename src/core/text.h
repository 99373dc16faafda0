#pragma once
// Small text forms shared by every window.

#include <QString>

namespace zel {

// A number with at least two digits, zero-filled: 7 -> "07", 123 -> "123".
inline QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace zel
