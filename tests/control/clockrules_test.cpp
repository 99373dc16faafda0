// The clock triggers' texts (written one way whatever the locale, read back
// from other locales' forms), the hour and minute fields, and the clock
// display's resize table.

#include "control/clockrules.h"
#include "support/qstringprint.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace clockrules;

// The sort text is the time as a fraction of the day, to at most four decimals, with the leading
// zero and trailing zeros dropped. 14:30 is 870 of 1440 minutes, about .60417, so .6042; noon is
// .5, and midnight leaves just the point.
TEST(ClockTexts, TimeAndSortTextsOfTheDesignsExamplesAndTheDaysEnds) {
    struct Case {
        QTime time;
        const char* clockTime;
        const char* timeDecimal;
    };
    const Case cases[] = {
        {QTime(14, 30), "14:30:00", ".6042"}, {QTime(7, 5), "07:05:00", ".2951"}, {QTime(12, 0), "12:00:00", ".5"},
        {QTime(6, 0), "06:00:00", ".25"},     {QTime(0, 0), "00:00:00", "."},     {QTime(23, 59), "23:59:00", ".9993"},
        // 00:09 is exactly .00625 of a day: the half goes to the even neighbour.
        {QTime(0, 9), "00:09:00", ".0062"},   {QTime(0, 1), "00:01:00", ".0007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockTimeText(c.time), c.clockTime);
        EXPECT_EQ(timeDecimalText(c.time), c.timeDecimal) << c.clockTime;
    }
}

TEST(ClockTexts, EveryMinuteReadsBackAndItsSortTextFollowsTheDay) {
    QString previous;
    for (int m = 0; m < 24 * 60; ++m) {
        const QTime t(m / 60, m % 60);
        EXPECT_EQ(parseClockTime(clockTimeText(t)), t) << m;
        const QString key = timeDecimalText(t);
        // The sort texts are compared as strings, so each must be greater than the one before. One
        // minute is about .0007 of a day, more than the last decimal, which keeps neighbours
        // apart.
        if (m > 0) { EXPECT_LT(previous, key) << m; }
        previous = key;
    }
}

TEST(ClockTexts, OtherLocalesFormsReadAsTheirTimeAndOthersAsNone) {
    // Seconds may be missing and dots may stand for colons, but 1430 has no separator and four
    // fields are too many. Hours 13 with PM and 0 with AM give no time.
    struct Case {
        const char* text;
        std::optional<QTime> time;
    };
    const Case cases[] = {
        {"2:30:00 PM", QTime(14, 30)},  {"02:30:00 pm", QTime(14, 30)}, {"12:00:00 AM", QTime(0, 0)},
        {"12:15:00 PM", QTime(12, 15)}, {"7:05:00 a.m.", QTime(7, 5)},  {"PM 2:30:00", QTime(14, 30)},
        {"14.30.00", QTime(14, 30)},    {"7:05", QTime(7, 5)},          {" 18:00:00 ", QTime(18, 0)},
        {"", std::nullopt},             {"garbage", std::nullopt},      {"25:00:00", std::nullopt},
        {"14:60:00", std::nullopt},     {"13:00:00 PM", std::nullopt},  {"1430", std::nullopt},
        {"14:30:00:00", std::nullopt},  {"1:2:3:4", std::nullopt},      {"0:00 AM", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseClockTime(QString::fromUtf8(c.text)), c.time) << c.text;
}

TEST(ClockTexts, HourAndMinuteFieldsArePutRightOnLeaving) {
    // The highest value allowed is top: 75 becomes 59. Text with no number gives 00, 12x keeps its
    // 12, and halves go to the even neighbour, so 5.5 gives 06 and 4.5 gives 04.
    struct Case {
        const char* text;
        int top;
        const char* fixed;
    };
    const Case cases[] = {
        {"7", 23, "07"},  {"99", 23, "23"}, {"-3", 23, "00"}, {"ab", 23, "00"}, {"", 23, "00"},
        {"75", 59, "59"}, {"0", 59, "00"},  {"12x", 23, "12"}, {"5.5", 59, "06"}, {"4.5", 59, "04"},
    };
    for (const Case& c : cases) EXPECT_EQ(fixClockField(c.text, c.top), c.fixed) << c.text;
}

TEST(ClockDisplayFit, EachBandAndBothBoundaries) {
    // Below 1000 the width is 2.2 times the height. From 1001 to 1399 the height snaps to 1230,
    // and up to 1599 the factor is 2.5. Above 1600 it is 2.7: 1601 gives 4322.7, rounded to 4323.
    struct Case {
        int height;
        int snapped;
        std::optional<int> width;
        std::optional<double> font;
    };
    const Case cases[] = {
        {900, 900, 1980, 22.5},  {999, 999, 2198, 24.975},
        {1000, 1000, std::nullopt, std::nullopt},  // boundary: only the label follows
        {1001, 1230, 3075, 1230 / 34.2}, {1200, 1230, 3075, 1230 / 34.2}, {1399, 1230, 3075, 1230 / 34.2},
        {1400, 1400, 3500, 1400 / 34.2}, {1500, 1500, 3750, 1500 / 34.2}, {1599, 1599, 3998, 1599 / 34.2},
        {1600, 1600, std::nullopt, std::nullopt},  // boundary
        {1601, 1601, 4323, 1601 / 30.0}, {2000, 2000, 5400, 2000 / 30.0},
    };
    for (const Case& c : cases) {
        const ClockFit fit = clockDisplayFit(c.height);
        EXPECT_EQ(fit.height, c.snapped) << c.height;
        EXPECT_EQ(fit.width, c.width) << c.height;
        // A mismatch ends the test here, before fontPoints could be read while empty.
        ASSERT_EQ(fit.fontPoints.has_value(), c.font.has_value()) << c.height;
        if (c.font) { EXPECT_NEAR(*fit.fontPoints, *c.font, 1e-9) << c.height; }
    }
}

}  // namespace
}  // namespace zel
