/*
 * Checks how the editor's fields become show-control messages, and how the same fields become the
 * hex text of the preview. Each kind of message (MSC, MMC and free SysEx) has a build function
 * that returns bytes and a preview function that returns text, and the tables run both on the same
 * input. For ordinary input the two must agree pair for pair. They part where input is refused or
 * unusual: the preview still shows what was typed, while the builder returns no message or other
 * bytes. The helpers at the top make field sets in which a case changes only what it is about.
 */
#include "midi/showcontrol/messages.h"
#include "midi/showcontrol/nametables.h"

#include <gtest/gtest.h>

using namespace zel::showcontrol;

namespace {

// toHex gives lower-case digits, so the text is raised to upper case to compare with the tables.
QString spaced(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

TimeBoxes timeOf(const char* h, const char* m, const char* s, const char* f, const char* sf) {
    return {h, m, s, f, sf};
}
// These placeholders are what disabled boxes show. They hold no digits, so they count as zero
// wherever a time is read.
const TimeBoxes kDisabledTime = timeOf("hh", "mm", "ss", "fr", "sf");

// The editor's values as an MSC tab shows them after choosing a command:
// lists at row 0, the time boxes disabled unless a case fills them.
MscFields msc(int command, int category, int device) {
    MscFields f;
    f.comcombo = command;
    f.catcombo = category;
    f.devcombo = device;
    f.time = kDisabledTime;
    return f;
}

TEST(MscMessageTest, BuildsAndPreviewsTheSameMessage) {
    using namespace msccommand;
    struct Case {
        const char* what;
        MscFields fields;
        const char* message;  // also the preview, pair for pair
    };
    // Takes the fields by value and returns the changed copy, so a case can alter a few fields
    // inside the table's initialiser. The setter is a template parameter because each lambda has a
    // type of its own.
    auto with = [](MscFields f, auto set) { set(f); return f; };
    // In "F0 7F 01 02 10 01 31 2E 35 00 00 F7", 01 is the device, 02 marks show control, 10 is the
    // format of row 8, 01 is GO, and the rest up to F7 is the cue. GO keeps both separators even
    // when its Q boxes are empty, whereas OPEN_CUE_LIST with an empty box sends no data at all. An
    // odd last digit in the Hex String is a pair of its own, so "12 34 5" ends in 05.
    const Case cases[] = {
        {"GO, Q Num 1.5", with(msc(GO, 8, 1), [](MscFields& f) { f.qnum = "1.5"; }),
         "F0 7F 01 02 10 01 31 2E 35 00 00 F7"},
        {"GO, Q Num 5 alone", with(msc(GO, 8, 1), [](MscFields& f) { f.qnum = "5"; }),
         "F0 7F 01 02 10 01 35 00 00 F7"},
        {"GO, all Q boxes empty: both separators", msc(GO, 1, 1), "F0 7F 01 02 01 01 00 00 F7"},
        {"GO with all three Q boxes", with(msc(GO, 1, 1), [](MscFields& f) { f.qnum = "1"; f.qlist = "2"; f.qpath = "3"; }),
         "F0 7F 01 02 01 01 31 00 32 00 33 F7"},
        {"TIMED_GO, time then the cue",
         with(msc(TIMED_GO, 1, 0), [](MscFields& f) { f.time = timeOf("1", "2", "3", "4", "5"); f.qnum = "7"; }),
         "F0 7F 00 02 01 04 01 02 03 04 05 37 00 00 F7"},
        {"TIMED_GO, hours 23 and 9-style values",
         with(msc(TIMED_GO, 1, 0), [](MscFields& f) { f.time = timeOf("23", "59", "9", "29", "30"); }),
         "F0 7F 00 02 01 04 17 3B 09 1D 1E 00 00 F7"},
        {"SET, controls and values then the time",
         with(msc(SET, 1, 1), [](MscFields& f) {
             f.cont1combo = 5, f.cont2combo = 0, f.val1Combo = 0x7F, f.val2Combo = 1;
             f.time = timeOf("00", "00", "00", "00", "00");
         }),
         "F0 7F 01 02 01 06 05 00 7F 01 00 00 00 00 00 F7"},
        {"FIRE, macro 7F", with(msc(FIRE, 1, 1), [](MscFields& f) { f.macrocombo = 0x7F; }),
         "F0 7F 01 02 01 07 7F F7"},
        {"ALL_OFF", msc(ALL_OFF, 8, 1), "F0 7F 01 02 10 08 F7"},
        {"RESTORE", msc(RESTORE, 8, 1), "F0 7F 01 02 10 09 F7"},
        {"RESET", msc(RESET, 8, 1), "F0 7F 01 02 10 0A F7"},
        {"OPEN_CUE_LIST, Q List 12", with(msc(OPEN_CUE_LIST, 1, 1), [](MscFields& f) { f.qlist = "12"; }),
         "F0 7F 01 02 01 1B 31 32 F7"},
        {"OPEN_CUE_LIST, Q List empty", msc(OPEN_CUE_LIST, 1, 1), "F0 7F 01 02 01 1B F7"},
        {"CLOSE_CUE_PATH, Q Path 3", with(msc(CLOSE_CUE_PATH, 1, 1), [](MscFields& f) { f.qpath = "3"; }),
         "F0 7F 01 02 01 1E 33 F7"},
        {"SET_CLOCK, time 10:0:0:0:0 and Q List 3",
         with(msc(SET_CLOCK, 1, 1), [](MscFields& f) { f.time = timeOf("10", "00", "00", "00", "00"); f.qlist = "3"; }),
         "F0 7F 01 02 01 18 0A 00 00 00 00 33 F7"},
        {"Reserved, Hex String 12 34 5", with(msc(Reserved, 0, 1), [](MscFields& f) { f.hexstring = "12 34 5"; }),
         "F0 7F 01 02 00 00 12 34 05 F7"},
        {"Reserved, a lone F", with(msc(Reserved, 0, 1), [](MscFields& f) { f.hexstring = "F"; }),
         "F0 7F 01 02 00 00 0F F7"},
        {"Reserved, empty Hex String", msc(Reserved, 0, 1), "F0 7F 01 02 00 00 F7"},
        {"Reserved, Hex String of blanks only", with(msc(Reserved, 0, 1), [](MscFields& f) { f.hexstring = " "; }),
         "F0 7F 01 02 00 00 F7"},
        {"format row 63, device 7F like any other", msc(ALL_OFF, 63, 0x7F), "F0 7F 7F 02 7F 08 F7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MscBuild built = buildMscMessage(c.fields);
        // A failed assertion leaves the whole test, so the cases after it are not tried; the
        // EXPECT checks let the loop go on.
        ASSERT_TRUE(built);
        EXPECT_EQ(spaced(built.message), c.message);
        EXPECT_EQ(previewMsc(c.fields), QString(c.message));
    }
}

// Every command with every field filled: each row takes exactly its own data
// and ignores the rest of the tab.
TEST(MscMessageTest, EachCommandCarriesOnlyItsOwnData) {
    // Every field gets a value that can be told apart in the result, so data leaking from a field
    // the command does not use shows up in the message.
    MscFields f = msc(0, 1, 1);
    f.hexstring = "44";
    f.qnum = "1", f.qlist = "2", f.qpath = "3";
    f.cont1combo = 0x0A, f.cont2combo = 0x0B, f.val1Combo = 0x0C, f.val2Combo = 0x0D, f.macrocombo = 0x0E;
    f.time = timeOf("1", "2", "3", "4", "5");
    const char* const cue = "31 00 32 00 33";
    const char* const time = "01 02 03 04 05";
    // Indexed by the row in the command list, so the order must follow comcombo; an empty string
    // means the command carries no data. The assertion below stops the build when a row is added
    // to only one of the two.
    const QString data[] = {
        "44", cue, cue, cue, QString(time) + " " + cue, cue, QString("0A 0B 0C 0D ") + time, "0E", "", "", "",
        cue, cue, "32", "32", "32", "32", "32", "32", "32", QString(time) + " 32", "32", "32", "32", "32",
        "33", "33",
    };
    static_assert(std::size(data) == comcombo.size());
    for (int row = 0; row < int(comcombo.size()); ++row) {
        f.comcombo = row;
        // The list's own text starts with the two-digit command code, so the expected code is read
        // from there and not written out a second time.
        const QString code = rowText(comcombo, row).left(2);
        const QString expected = "F0 7F 01 02 01 " + code + (data[row].isEmpty() ? "" : " " + data[row]) + " F7";
        SCOPED_TRACE(rowText(comcombo, row).toStdString());
        EXPECT_EQ(spaced(buildMscMessage(f).message), expected);
        EXPECT_EQ(previewMsc(f), expected);
    }
}

TEST(MscMessageTest, RefusesDataBytesOf80HexOrAbove) {
    using namespace msccommand;
    struct Case {
        const char* what;
        int command;
        const char* hexstring;
        QString qnum;
        QString qlist;
        MscBuildStatus status;
        const char* preview;
    };
    const QString eAcute = QString::fromUtf8("\u00e9");  // E9 in Windows-1252
    const QString euro = QString::fromUtf8("\u20ac");    // 80
    // Only bytes that would be sent are judged. STANDBY_PLUS sends the list alone, so an accented
    // Q Num does not stop it, while the same character in a GO does. 7F is the highest data byte
    // accepted and 80 the first refused.
    const Case cases[] = {
        {"Q Num outside ASCII", GO, "", "1" + eAcute, "", MscBuildStatus::HighDataByte,
         "F0 7F 01 02 01 01 31 E9 00 00 F7"},
        {"Q List of a euro sign", OPEN_CUE_LIST, "", "", euro, MscBuildStatus::HighDataByte,
         "F0 7F 01 02 01 1B 80 F7"},
        {"Hex String pair 80", Reserved, "7F 80", "", "", MscBuildStatus::HighDataByte, "F0 7F 01 02 01 00 7F 80 F7"},
        {"Hex String pair 7F is sent", Reserved, "7F", "", "", MscBuildStatus::Built, "F0 7F 01 02 01 00 7F F7"},
        {"a Q box the command does not send", STANDBY_PLUS, "", eAcute, "1", MscBuildStatus::Built,
         "F0 7F 01 02 01 11 31 F7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MscFields f = msc(c.command, 1, 1);
        f.hexstring = c.hexstring, f.qnum = c.qnum, f.qlist = c.qlist;
        const MscBuild built = buildMscMessage(f);
        EXPECT_EQ(built.status, c.status);
        // A refused build must leave the message empty, so no partial bytes are there to send.
        EXPECT_EQ(built.message.isEmpty(), c.status != MscBuildStatus::Built);
        // The preview shows what the operator typed, so the refusal can be understood.
        EXPECT_EQ(previewMsc(f), QString(c.preview));
    }
}

TEST(MscMessageTest, NoCommandRowBuildsAndPreviewsNothing) {
    // The rows just outside the list at either end: -1, which a combo box reports when nothing is
    // chosen, and one past the last. The preview is then absent, which differs from an empty text.
    for (int row : {-1, int(comcombo.size())}) {
        const MscFields f = msc(row, 1, 1);
        EXPECT_EQ(buildMscMessage(f).status, MscBuildStatus::NoCommand);
        EXPECT_FALSE(buildMscMessage(f));
        EXPECT_EQ(previewMsc(f), std::nullopt);
    }
}

TEST(MscMessageTest, QBoxesRenderEachCodeWithoutLeadingZeros) {
    // A control character has a one-digit code in the preview, as it always
    // has; the byte itself is the same.
    MscFields f = msc(msccommand::GO, 1, 1);
    f.qnum = QString("1") + QChar(9);
    // Only the characters typed in the box lose the leading zero; the separators are still shown
    // as 00.
    EXPECT_EQ(previewMsc(f), QString("F0 7F 01 02 01 01 31 9 00 00 F7"));
    EXPECT_EQ(spaced(buildMscMessage(f).message), "F0 7F 01 02 01 01 31 09 00 00 F7");
}

TEST(HexstringFormatTest, RegroupsIntoPairsWithATrailingBlank) {
    // Blanks are dropped before pairing, so "1 2 3 4" becomes "12 34 ". A digit left over gets a
    // zero in front: "123" gives "12 03 ". Text without digits gives an empty string, with no
    // trailing blank.
    const std::pair<const char*, const char*> cases[] = {
        {"123", "12 03 "}, {"12 34 5", "12 34 05 "}, {"5", "05 "}, {"F07F", "F0 7F "},
        {"1 2 3 4", "12 34 "}, {"", ""}, {"   ", ""},
    };
    for (auto [text, formatted] : cases) EXPECT_EQ(hexstringFormat(QString(text)), QString(formatted)) << text;
}

TEST(TimeBytesTest, ReadsTheBoxesAsPlainDecimalValues) {
    struct Case {
        TimeBoxes time;
        const char* timeHex;
        std::array<uint8_t, 5> bytes;
    };
    // Reading stops at the first character that is not a digit: "7a" is 7, "1 2" is 1 and "x7" is
    // 0. The only limit here is the size of a byte, so 300 becomes 255 while 99 stays 99 (63 hex),
    // even in a seconds box.
    const Case cases[] = {
        {timeOf("23", "59", "59", "29", "30"), "17 3B 3B 1D 1E", {23, 59, 59, 29, 30}},
        {timeOf("9", "10", "05", "0", "1"), "09 0A 05 00 01", {9, 10, 5, 0, 1}},
        {kDisabledTime, "00 00 00 00 00", {0, 0, 0, 0, 0}},
        {timeOf("", "", "", "", ""), "00 00 00 00 00", {0, 0, 0, 0, 0}},
        {timeOf("7a", "x7", "99", "300", "1 2"), "07 00 63 FF 01", {7, 0, 99, 255, 1}},
    };
    for (const Case& c : cases) {
        const TimeBytes t = buildTimeBytes(c.time);
        EXPECT_EQ(t.timeHex, QString(c.timeHex));
        EXPECT_EQ(t.timeBytes, c.bytes) << c.timeHex;
    }
}

TEST(MmcMessageTest, BuildsAndPreviewsTheSameMessage) {
    struct Case {
        const char* what;
        MmcFields fields;
        const char* message;
    };
    const TimeBoxes filled = timeOf("1", "2", "3", "4", "5");
    // The command code is not simply the row plus one: row 9 sends 0A, but row 10 sends 0D. In a
    // Locate, the 06 after 44 counts the bytes that follow it, the 01 and five time bytes. The
    // clamped case turns 200, 99, 300, 255 and 128 into 23, 59, 59, 29 and 30.
    const Case cases[] = {
        {"Stop on device 00", {0, 0, kDisabledTime}, "F0 7F 00 06 01 F7"},
        {"Play on device 7F", {1, 0x7F, kDisabledTime}, "F0 7F 7F 06 02 F7"},
        {"row 2 sends 03", {2, 0, kDisabledTime}, "F0 7F 00 06 03 F7"},
        {"row 10 sends 0D", {10, 0, kDisabledTime}, "F0 7F 00 06 0D F7"},
        {"Locate on device 7F", {kLocateRow, 0x7F, filled}, "F0 7F 7F 06 44 06 01 01 02 03 04 05 F7"},
        {"Locate to 23:59", {kLocateRow, 0, timeOf("23", "59", "00", "00", "00")},
         "F0 7F 00 06 44 06 01 17 3B 00 00 00 F7"},
        {"any other command ignores the time", {9, 0, filled}, "F0 7F 00 06 0A F7"},
        // A stored time is not bounded by the boxes: each field is held to
        // its box's maximum, never a status byte in the message.
        {"Locate from times above the boxes' ranges", {kLocateRow, 0, timeOf("200", "99", "300", "255", "128")},
         "F0 7F 00 06 44 06 01 17 3B 3B 1D 1E F7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spaced(buildMmcMessage(c.fields)), c.message);
        EXPECT_EQ(previewMmc(c.fields), QString(c.message));
    }
}

TEST(SysexMessageTest, DigitsPairUpIgnoringBlanksAndOnlyAFramedMessageIsSendable) {
    struct Case {
        const char* text;
        const char* preview;
        // Kept apart from the preview because the two can differ: "G1 1G" is previewed as typed
        // but builds 00 01.
        const char* bytes;
        bool sendable;
    };
    // Pairing ignores where the blanks stand, so "F0 7F 7 F7" regroups as F0 7F 7F 07 and loses
    // its closing F7. To be sendable, the bytes must start with F0, end with F7 and have nothing
    // above 7F between; F0 F7 with no data passes.
    const Case cases[] = {
        {"F07F7F0601F7", "F0 7F 7F 06 01 F7", "F07F7F0601F7", true},
        {"F0 7F 7 F7", "F0 7F 7F 07", "F07F7F07", false},  // no F7 at the end
        {"5", "05", "05", false},
        {"F0 7D 01 02 03 F7", "F0 7D 01 02 03 F7", "F07D010203F7", true},
        {"F0 F7", "F0 F7", "F0F7", true},
        {"7D 01", "7D 01", "7D01", false},                  // no F0 or F7 of its own
        {"F0 80 FF F7", "F0 80 FF F7", "F080FFF7", false},  // data bytes above 7F
        {"F0 7D F7 F7", "F0 7D F7 F7", "F07DF7F7", false},  // an F7 inside
        {"F0", "F0", "F0", false},
        {"", "", "", false},
        {"   ", "", "", false},
        // Pasted text the key filter did not see: a pair counts with the
        // value of its leading hex digits.
        {"G1 1G", "G1 1G", "0001", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(previewSysex(QString(c.text)), QString(c.preview)) << c.text;
        // Building does not judge the message: unsendable text still yields its bytes, and
        // sysexSendable decides on them afterwards.
        const QByteArray built = buildSysexMessage(QString(c.text));
        EXPECT_EQ(built, QByteArray::fromHex(c.bytes)) << c.text;
        EXPECT_EQ(sysexSendable(built), c.sendable) << c.text;
    }
}

}  // namespace
