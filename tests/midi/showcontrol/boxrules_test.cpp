/*
 * Checks the text rules behind the time boxes and the hex box by calling them as plain functions,
 * with no window. A time box uses three rules: one admits or refuses a key, one clamps the text
 * after it, and one pads the text when the box is left. The hex box has a single rule, which may
 * also change the key it admits.
 */
#include "midi/showcontrol/boxrules.h"

#include <gtest/gtest.h>

using namespace zel::showcontrol;

namespace {

TEST(TimeBoxRulesTest, ClampsToEachBoxsMaximum) {
    struct Case {
        TimeBox box;
        const char* typed;  // the text after each key
        const char* shown;
    };
    // Too large a value becomes the box's maximum instead of being refused: "75" in Hours gives
    // "23". Empty text and the placeholder "hh" hold no number and come back unchanged.
    const Case cases[] = {
        {TimeBox::Hours, "7", "7"},     {TimeBox::Hours, "75", "23"},    {TimeBox::Hours, "23", "23"},
        {TimeBox::Mins, "60", "59"},    {TimeBox::Secs, "99", "59"},     {TimeBox::Frames, "99", "29"},
        {TimeBox::Frames, "29", "29"},  {TimeBox::Subframes, "99", "30"}, {TimeBox::Subframes, "30", "30"},
        {TimeBox::Hours, "", ""},       {TimeBox::Hours, "hh", "hh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clampTimeText(c.box, c.typed), QString(c.shown)) << c.typed << " -> " << c.shown;
}

TEST(TimeBoxRulesTest, LeavingABoxShowsTwoDigits) {
    const std::pair<const char*, const char*> cases[] = {{"", "00"}, {"5", "05"}, {"0", "00"}, {"23", "23"}};
    for (auto [text, shown] : cases) EXPECT_EQ(normaliseTimeText(text), QString(shown)) << text;
    EXPECT_EQ(disabledTimeText(TimeBox::Hours), "hh");
    EXPECT_EQ(disabledTimeText(TimeBox::Subframes), "sf");
}

TEST(TimeBoxRulesTest, AdmitsOnlyDigitsAndBackspace) {
    // Iterating over a string literal includes its terminating null, so zero is excused here and
    // in the loop below.
    for (char16_t c : u"0123456789\b") EXPECT_TRUE(c == 0 || admitTimeKey(c)) << int(c);
    for (char16_t c : u"a-.+ hH") EXPECT_FALSE(c != 0 && admitTimeKey(c)) << int(c);
}

TEST(HexKeyRulesTest, AdmitsUpperCasedHexDigitsAndSingleBlanks) {
    struct Case {
        const char* text;
        QChar key;
        std::optional<QChar> admitted;
    };
    // A blank is refused only straight after another blank; "" and "12" both take one.
    const Case cases[] = {
        {"", u'f', u'F'},   {"12", u'a', u'A'}, {"", u'9', u'9'},     {"1", QChar(8), QChar(8)},
        {"", u'G', {}},     {"", u'x', {}},     {"12", u'-', {}},     {"", u'g', {}},
        {"", u' ', u' '},   {"12", u' ', u' '}, {"12 ", u' ', {}},    {"12 ", u'3', u'3'},
    };
    for (const Case& c : cases) EXPECT_EQ(admitHexKey(QString(c.text), c.key), c.admitted) << c.text << "+" << int(c.key.unicode());
}

}  // namespace
