/*
 * Plain conversions that keep no state between calls. The texts build on one another:
 * createHexString expects exactly the spacing that formatHexText writes, so typed hex has to pass
 * through formatHexText first.
 */
#include "control/serialtext.h"

#include "core/binarycodec.h"

namespace zel::serial {

namespace {
bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }
}  // namespace

QString formatHexText(const QString& text) {
    QString digits;
    for (QChar c : text.toUpper())
        if (isHexDigit(c)) digits += c;
    // The zero goes before the last digit, not the first, so earlier pairs stay as typed: "ABC"
    // becomes "AB0C" and then "AB 0C".
    if (digits.size() % 2 == 1) digits.insert(digits.size() - 1, u'0');
    QString out;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        if (i > 0) out += u' ';
        out += digits.mid(i, 2);
    }
    return out;
}

QString createHexString(const QString& pairs) {
    QByteArray bytes;
    // A step of three passes two digits and their blank.
    for (qsizetype i = 0; i < pairs.size(); i += 3) {
        bool ok = false;
        const int value = pairs.mid(i, 2).toInt(&ok, 16);
        // toInt also reads a sign, so the lower bound drops a pair such as "-1".
        if (ok && value >= 0 && value <= 255) bytes += static_cast<char>(value);
    }
    return fromWindows1252(bytes);
}

std::optional<QChar> admitKey(QChar key, bool hex) {
    if (key == QChar(8) || key == u' ') return key;
    if (hex) {
        const QChar upper = key.toUpper();
        return isHexDigit(upper) ? std::optional<QChar>(upper) : std::nullopt;
    }
    const bool letter = (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z');
    return letter || (key >= u'0' && key <= u'9') ? std::optional<QChar>(key) : std::nullopt;
}

QString settingsText(int32_t baud, int parity, int dataBits, int stopBits) {
    static const char kLetters[] = "NOEMS";
    const QChar letter = parity >= 0 && parity <= 4 ? QChar::fromLatin1(kLetters[parity]) : QChar(u'?');
    return QStringLiteral("%1,%2,%3,%4").arg(baud).arg(letter).arg(dataBits).arg(stopBits);
}

QString settingsText(const CommPortConfig& slot) {
    return settingsText(slot.baud, slot.parity, slot.dataBits, slot.stopBits);
}

}  // namespace zel::serial
