/*
 * Checks how the text cells of a sequence row are read as numbers, and how a time in milliseconds
 * is written back into them. One row is rewritten three times, so each new time has to replace the
 * cells left by the one before.
 */
#include "sequences/seqrows.h"

#include <gtest/gtest.h>

namespace zel::sequences {
namespace {

// Text after the leading number is ignored, and a cell without one gives 0. A half goes to the
// even neighbour, so 2.5 gives 2 and 3.5 gives 4.
TEST(SeqRows, CellsReadTheirLeadingNumberRoundedHalfToEven) {
    struct Case {
        const char* cell;
        double number;
        int32_t whole;
    };
    const Case cases[] = {
        {"", 0, 0},          {"abc", 0, 0},      {"  42", 42, 42},     {"-7x", -7, -7},   {"+3", 3, 3},
        {"2.5", 2.5, 2},     {"3.5", 3.5, 4},    {"-2.5", -2.5, -2},   {"1.2.3", 1.2, 1}, {".5", 0.5, 0},
        {"-", 0, 0},         {"12ms", 12, 12},   {"99999999999", 99999999999.0, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_DOUBLE_EQ(cellNumber(QString::fromLatin1(c.cell)), c.number);
        EXPECT_EQ(cellInt(QString::fromLatin1(c.cell)), c.whole);
    }
}

TEST(SeqRows, TimeRewriteFillsEveryTimeCellWithoutWrappingHours) {
    SeqRow row;
    // 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4.
    setRowTime(row, 3723004);
    EXPECT_EQ(row[colTime], "01:02:03:004");
    EXPECT_EQ(row[colTimeFromZero], "0003723004");
    EXPECT_EQ(row[colHr], "1");
    EXPECT_EQ(row[colMin], "2");
    EXPECT_EQ(row[colSec], "3");
    EXPECT_EQ(row[colMs], "4");
    setRowTime(row, 90000000);
    EXPECT_EQ(row[colTime], "25:00:00:000");
    setRowTime(row, -5);  // never below the start
    EXPECT_EQ(row[colTimeFromZero], "0000000000");
    EXPECT_EQ(row[colTime], "00:00:00:000");
}

}  // namespace
}  // namespace zel::sequences
