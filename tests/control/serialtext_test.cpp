// The texts of serial events: hex normalisation and bytes, the entry box's
// key filters and a slot's settings text.

#include "control/serialtext.h"
#include "core/binarycodec.h"

#include <gtest/gtest.h>

#include "support/qstringprint.h"

namespace zel::test {
namespace {

using namespace zel::serial;

// Checks the text functions behind serial events as plain input and output, without an engine or a
// port. An entry goes through formatHexText to become spaced pairs, and createHexString turns
// those pairs into the bytes to send. admitKey filters single keys on their way into the entry
// box, and settingsText builds the line that describes a slot's speed, parity, data and stop bits.
TEST(SerialText, HexEntriesBecomePairsAndThePairsBytes) {
    struct Case {
        const char* entry;
        const char* pairs;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"1B400D", "1B 40 0D", QByteArray::fromHex("1B400D")},
        {"ABC", "AB 0C", QByteArray::fromHex("AB0C")},
        {"A", "0A", QByteArray::fromHex("0A")},
        {"00", "00", QByteArray(1, '\0')},
        {"12345678", "12 34 56 78", QByteArray::fromHex("12345678")},
        // Pasted lower case keeps its digits.
        {"1b", "1B", QByteArray::fromHex("1B")},
        {"ff 0d", "FF 0D", QByteArray::fromHex("FF0D")},
        {"1B,40 zz 0D", "1B 40 0D", QByteArray::fromHex("1B400D")},
        {"xyz", "", QByteArray()},
        {"", "", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString pairs = formatHexText(QString::fromLatin1(c.entry));
        EXPECT_EQ(pairs, QString::fromLatin1(c.pairs));
        // createHexString gives text with one character for each byte, so it is encoded as
        // Windows-1252 to compare bytes.
        EXPECT_EQ(toWindows1252(createHexString(pairs)), c.bytes);
        // Normalising twice changes nothing (a stored event loads unchanged).
        EXPECT_EQ(formatHexText(pairs), pairs);
    }
}

TEST(SerialText, KeyFiltersTakeWhatEachFormatAllows) {
    struct Case {
        QChar key;
        bool hex;
        std::optional<QChar> taken;
    };
    // No value means that the key is refused. Hex takes digits, A to F and space, and raises b to
    // B; ASCII leaves case alone. QChar(8) is Backspace, which must pass in both formats or typing
    // could not be corrected.
    const Case cases[] = {
        {u'Z', false, u'Z'}, {u'z', false, u'z'}, {u'7', false, u'7'}, {u' ', false, u' '},
        {QChar(8), false, QChar(8)}, {u',', false, std::nullopt}, {u'-', false, std::nullopt},
        {u'b', true, u'B'},  {u'F', true, u'F'},  {u'0', true, u'0'}, {u' ', true, u' '},
        {QChar(8), true, QChar(8)}, {u'G', true, std::nullopt}, {u'g', true, std::nullopt}, {u',', true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.key).toStdString() + (c.hex ? " hex" : " ascii"));
        EXPECT_EQ(admitKey(c.key, c.hex), c.taken);
    }
}

TEST(SerialText, SettingsTextJoinsSpeedParityLetterDataAndStop) {
    EXPECT_EQ(settingsText(9600, 0, 8, 1), QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(settingsText(19200, 2, 7, 2), QStringLiteral("19200,E,7,2"));
    EXPECT_EQ(settingsText(300, 3, 5, 1), QStringLiteral("300,M,5,1"));
    EXPECT_EQ(settingsText(115200, 4, 8, 2), QStringLiteral("115200,S,8,2"));
    // A parity position without a letter gives a question mark instead of failing here.
    EXPECT_EQ(settingsText(9600, 7, 8, 1), QStringLiteral("9600,?,8,1"));
}

}  // namespace
}  // namespace zel::test
