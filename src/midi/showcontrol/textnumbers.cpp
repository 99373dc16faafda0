/*
 * Both readers share one digit loop and differ only in base and in the cap at which the value
 * saturates.
 */
#include "midi/showcontrol/textnumbers.h"

#include <algorithm>

namespace zel::showcontrol {

namespace {

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9') v = u - '0';
    else if (u >= 'A' && u <= 'F') v = u - 'A' + 10;
    else if (u >= 'a' && u <= 'f') v = u - 'a' + 10;
    return v < base ? v : -1;
}

int readLeading(QStringView text, int base, int cap) {
    int value = 0;
    for (QChar c : text) {
        const int d = digitValue(c, base);
        if (d < 0) break;
        // Capping at each digit keeps the int from overflowing: decimal "300" goes 3, 30, then
        // 255.
        value = std::min(value * base + d, cap);
    }
    return value;
}

}  // namespace

int readHex(QStringView text) { return readLeading(text, 16, 0xFFFF); }
int readDecimal(QStringView text) { return readLeading(text, 10, 255); }

}  // namespace zel::showcontrol
