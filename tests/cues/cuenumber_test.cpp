/*
 * Checks how cue numbers are read from text, rounded, compared and proposed for new cues. Text
 * becomes a decimal value, which is formatted with two decimals or compared with its neighbours;
 * the proposals build on the same values. Tables pair inputs with the exact text expected, and
 * nullopt means that no number fits.
 */
#include "cues/engine/cuenumber.h"

#include <gtest/gtest.h>

using namespace zel::cuenumber;

namespace {

// The next whole number is tried first, then the next tenth, then the next hundredth, and the
// result must stay below the next cue. From 1.25 to 1.50 that gives 1.30, a full tenth rather than
// 1.25 plus 0.10.
TEST(CueNumber, InsertProposalsBetweenTheSelectedCueAndTheNext) {
    struct Case {
        const char* selected;
        const char* next;
        std::optional<QString> proposal;
    };
    const Case cases[] = {
        {"1.00", "3.00", "2.00"},
        {"1.00", "2.00", "1.10"},
        {"1.25", "1.50", "1.30"},
        {"0.70", "1.00", "0.80"},  // the next tenth, not 0.70 again
        {"1.95", "2.00", "1.96"},
        {"0.00", "1.00", "0.10"},  // after the header, before a first cue 1.00
        {"0.00", "2.00", "1.00"},
        {"1.00", "1.01", std::nullopt},
        {"5.99", "6.00", std::nullopt},
        // Sums that binary fractions get wrong at the boundary.
        {"1.10", "1.30", "1.20"},
        {"0.20", "0.40", "0.30"},
        {"2.90", "3.00", "2.91"},  // 2.9 + 0.1 is 3.00, which does not lie below 3.00
        {"899.50", "900.00", "899.60"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proposeInsert(c.selected, c.next), c.proposal) << c.selected << " -> " << c.next;
}

// The proposal itself must stay below 900, so 899.00 already gets none.
TEST(CueNumber, AddProposesTheNextWholeNumberBelow900) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"0.00", "1.00"},   {"5.50", "6.00"},         {"4.50", "5.00"},         {"898.50", "899.00"},
        {"0.10", "1.00"},   {"899.00", std::nullopt}, {"899.50", std::nullopt}, {"900.00", std::nullopt},
    };
    for (const auto& [last, proposal] : cases) EXPECT_EQ(proposeAdd(last), proposal) << last;
}

TEST(CueNumber, TextsReadTheirLeadingNumberAndFormatWithTwoDecimals) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "5.00"},       {"900", "900.00"}, {"7", "7.00"},      {"abc", "0.00"},    {"", "0.00"},
        {"5.001", "5.00"},   {"7.255", "7.26"}, {"7.245", "7.25"},  {"3.5", "3.50"},    {" 3.5x", "3.50"},
        {"-1", "-1.00"},     {"-0.005", "-0.01"}, {".5", "0.50"},   {"1.10", "1.10"},
        {"99999999999999999999", "1000000000.00"},  // saturates instead of overflowing
    };
    for (const auto& [text, formatted] : cases) EXPECT_EQ(formatText(text), formatted) << text;
    // Unlike formatText, this changes a text only if all of it, apart from outer spaces, is a
    // number.
    EXPECT_EQ(formatIfNumber("abc"), "abc");
    EXPECT_EQ(formatIfNumber("5x"), "5x");
    EXPECT_EQ(formatIfNumber(" 5.001 "), "5.00");
    EXPECT_TRUE(isNumber("0.00"));
    EXPECT_FALSE(isNumber("."));
    // The value keeps digits beyond the second decimal, so 900.001 exceeds the limit although it
    // would format as 900.00.
    EXPECT_GT(valueOf("900.001"), kHighestNumber);
    EXPECT_EQ(valueOf("900.00"), kHighestNumber);
}

TEST(CueNumber, RangeChecksCompareTheNumberAsItWillBeStored) {
    const Value three = Value::whole(3), four = Value::whole(4);
    EXPECT_TRUE(liesBetween("3.5", three, four));
    EXPECT_FALSE(liesBetween("4.00", three, four));
    EXPECT_FALSE(liesBetween("3", three, four));
    // 3.004 would be stored as 3.00, the number of the cue before it.
    EXPECT_FALSE(liesBetween("3.004", three, four));
    // 3.005 rounds up to 3.01 and so clears the lower bound, which is itself excluded.
    EXPECT_TRUE(liesBetween("3.005", three, four));
}

}  // namespace
