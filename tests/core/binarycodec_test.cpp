/*
 * Checks the conversion between QString and Windows-1252 bytes, then the BinaryWriter and
 * BinaryReader that use it for texts. The writer appends values with no type marks between them,
 * so a reader has to ask for the same types in the same order. Texts carry a two-byte count in
 * front, except fixed texts, which are padded to their width. Text too long for the count, and
 * reads past the end of the data, throw BinaryFormatError.
 */
#include "core/binarycodec.h"

#include "core/hextest.h"

#include <gtest/gtest.h>

using namespace zel;

namespace {


// All 256 values are tried, including those the code page leaves undefined, so no byte of a text
// is altered by being read and written back.
TEST(Windows1252Test, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(toWindows1252(fromWindows1252(all)), all);
}

TEST(Windows1252Test, MapsTheCodePageAndReplacesWhatItLacks) {
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Cue 1.00", "Cue 1.00"},
        {QString::fromUtf8("Caf\u00e9 \u00ff"), hex("436166e920ff")},
        {QString::fromUtf8("\u20ac \u201cq\u201d \u2013 \u2122 \u0178"), hex("802093719420962099209f")},
        {QString::fromUtf8("\u03a9"), "?"},                 // Greek Omega: no byte
        {QString::fromUtf8("a\U0001F600b"), "a?b"},         // one "?" per character, not per UTF-16 unit
        {QString(QChar(0x0081)), hex("81")},                // an undefined byte keeps its own number
    };
    // Only encoding is checked here, because a character replaced by "?" can't be recovered by
    // decoding.
    for (const Case& c : cases) EXPECT_EQ(toWindows1252(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(fromWindows1252(hex("80939499")), QString::fromUtf8("\u20ac\u201c\u201d\u2122"));
}

// What the show file cannot keep is named before it is lost: each character
// without a byte once, in order; Western accents, the code page's own marks
// and a typed "?" are kept.
TEST(Windows1252Test, NamesTheCharactersItCannotKeep) {
    const struct {
        const char* text;
        const char* outside;
    } cases[] = {
        {"Crème brûlée – Ñoño Æsir ß €", ""},
        {"Why? ‘quoted’", ""},
        {"Łódź cue", "Łź"},
        {"Łódź Teatr/dźwięk 500.wav", "Łźę"},
        {"ΩmegaΩ", "Ω"},
        {"a\U0001F600b\U0001F600", "\U0001F600"},
    };
    // In "Łódź Teatr/dźwięk 500.wav" the second ź is not reported again and ó has a byte of its
    // own, which leaves "Łźę".
    for (const auto& c : cases)
        EXPECT_EQ(charactersOutsideWindows1252(QString::fromUtf8(c.text)), QString::fromUtf8(c.outside)) << c.text;
    EXPECT_EQ(toWindows1252(QString::fromUtf8("Crème brûlée – Ñoño")), hex("4372e86d65206272fb6ce965209620d16ff16f"));
}

TEST(BinaryCodecTest, WritesLittleEndianValuesFlagsAndTexts) {
    BinaryWriter w;
    // 1272 is 0x04F8 and is stored low byte first as f8 04. The -2 after it is two's complement,
    // fe ff.
    w.writeInteger(1272);
    w.writeInteger(-2);
    // A long takes four bytes: 14737632 is 0xE0E0E0, stored as e0 e0 e0 00.
    w.writeLong(14737632);
    w.writeByte(255);
    w.writeSingle(1.5f);
    w.writeDouble(-2.0);
    // A flag fills two bytes, ffff for true and 0000 for false.
    w.writeFlag(true);
    w.writeFlag(false);
    // An empty string is its count alone, 0000.
    w.writeString("");
    w.writeString(QString::fromUtf8("\u20acx"));
    // Three characters and five spaces fill the width of 8, with no count in front.
    w.writeFixedText("2.4", 8);
    const QByteArray bytes = w.bytes();
    EXPECT_EQ(bytes, hex("f804" "feff" "e0e0e000" "ff" "0000c03f" "00000000000000c0" "ffff" "0000" "0000"
                             "02008078" "322e342020202020"));

    BinaryReader r(bytes);
    EXPECT_EQ(r.readInteger(), 1272);
    EXPECT_EQ(r.readInteger(), -2);
    EXPECT_EQ(r.readLong(), 14737632);
    EXPECT_EQ(r.readByte(), 255);
    EXPECT_EQ(r.readSingle(), 1.5f);
    EXPECT_EQ(r.readDouble(), -2.0);
    EXPECT_TRUE(r.readFlag());
    EXPECT_FALSE(r.readFlag());
    EXPECT_EQ(r.readString(), "");
    EXPECT_EQ(r.readString(), QString::fromUtf8("\u20acx"));
    // The padding comes back with the text, so a caller that wants "2.4" has to trim it.
    EXPECT_EQ(r.readFixedText(8), "2.4     ");
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(BinaryCodecTest, StringOf300CharactersHasItsCountInFront) {
    BinaryWriter w;
    w.writeString(QString(300, 'a'));
    const QByteArray bytes = w.take();
    // Two count bytes and 300 characters. 300 is 0x012C, hence 2c 01 below.
    ASSERT_EQ(bytes.size(), 302);
    EXPECT_EQ(bytes.left(2), hex("2c01"));
    BinaryReader r(bytes);
    EXPECT_EQ(r.readString(), QString(300, 'a'));
}

TEST(BinaryCodecTest, StringLongerThanItsCountCanHoldIsRefused) {
    BinaryWriter w;
    w.writeString(QString(65535, 'a'));  // the largest count
    EXPECT_THROW(w.writeString(QString(65536, 'a')), BinaryFormatError);
    const QByteArray bytes = w.take();  // nothing of the refused text
    ASSERT_EQ(bytes.size(), 2 + 65535);
    // The count here is ffff, which must be read as unsigned. Taken as a signed 16-bit value it
    // would be -1.
    BinaryReader r(bytes);
    EXPECT_EQ(r.readString().size(), 65535);
}

TEST(BinaryCodecTest, ReaderNeverReadsPastTheEnd) {
    const QByteArray data = hex("0500616263");  // a count of 5 with only 3 bytes after it
    BinaryReader r(data);
    EXPECT_THROW(r.readString(), BinaryFormatError);
    const QByteArray three = hex("010203");
    BinaryReader shortLong(three);
    EXPECT_THROW(shortLong.readLong(), BinaryFormatError);
    const QByteArray none;
    BinaryReader empty(none);
    EXPECT_THROW(empty.readByte(), BinaryFormatError);
    uint8_t out[4];
    // Both calls below ask this reader for 4 bytes when it holds 3, one for raw bytes and one for
    // text.
    BinaryReader threeBytes(three);
    EXPECT_THROW(threeBytes.readBytes(out, 4), BinaryFormatError);
    EXPECT_THROW(threeBytes.readFixedText(4), BinaryFormatError);
}

}  // namespace
