#include "midi/showcontrol/nametables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zel::showcontrol;

namespace {

// Stored shows hold row indexes, so the rows must keep their places: codes
// rise through each list, and in the category list a separator stands
// exactly where the code's upper digit changes.
TEST(NameTablesTest, RowsKeepTheirStoredPlaces) {
    std::vector<int> separators;
    int previous = -1;
    for (int row = 0; row < int(catcombo.size()); ++row) {
        if (isSeparatorRow(catcombo, row)) {
            EXPECT_EQ(catcombo[row], "--  -------");
            separators.push_back(row);
            continue;
        }
        const int code = rowCode(catcombo, row);
        EXPECT_GT(code, previous) << row;
        const bool afterSeparator = !separators.empty() && separators.back() == row - 1;
        EXPECT_EQ(previous >= 0 && (code >> 4) != (previous >> 4), afterSeparator) << row;
        previous = code;
    }
    EXPECT_EQ(separators, (std::vector<int>{7, 17, 29, 39, 46, 56, 62}));
    EXPECT_EQ(catcombo[8], "10  Sound (General)");
    EXPECT_EQ(catcombo[63], "7F  All-types");
    EXPECT_EQ(rowCode(catcombo, 8), 0x10);
    EXPECT_EQ(rowCode(catcombo, 63), 0x7F);

    for (auto rows : {std::span<const std::string_view>(comcombo), std::span<const std::string_view>(actioncombo)}) {
        for (std::size_t row = 1; row < rows.size(); ++row)
            EXPECT_GT(rowCode(rows, int(row)), rowCode(rows, int(row) - 1)) << rows[row];
    }
    EXPECT_EQ(comcombo[msccommand::GO_JAM_CLOCK], "10  GO/JAM_CLOCK");
    EXPECT_EQ(comcombo[msccommand::SET_CLOCK], "18  SET_CLOCK");
    EXPECT_EQ(actioncombo[kLocateRow], "44  Locate");
    EXPECT_EQ(actioncombo[10], "0D  MMC Reset");

    for (int v = 0; v < 128; ++v) {
        EXPECT_EQ(rowText(hexValueRows, v), QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(rowCode(hexValueRows, v), v);
    }
}

TEST(NameTablesTest, NamesAreTheTextFromTheFifthCharacter) {
    EXPECT_EQ(rowName(comcombo, msccommand::GO), "GO");
    EXPECT_EQ(rowName(comcombo, msccommand::STANDBY_PLUS), "STANDBY_+");
    EXPECT_EQ(rowName(actioncombo, 2), "Deffered Play");
    EXPECT_EQ(rowText(catcombo, 1), "01  Lighting (General)");
    // An index no list has (a damaged show) names nothing rather than failing.
    for (int row : {-1, 27, 1000}) {
        EXPECT_EQ(rowText(comcombo, row), QString());
        EXPECT_EQ(rowName(comcombo, row), QString());
        EXPECT_EQ(rowCode(comcombo, row), 0);
    }
    EXPECT_EQ(rowCode(catcombo, 7), 0);  // a separator reads as format 00
}

}  // namespace
