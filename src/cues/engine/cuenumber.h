#pragma once
// Cue numbers are texts with two decimals ("12.50"). Every rule that reads,
// compares, proposes or formats them works on exact decimal values, so that
// 1.10 + 0.10 is 1.20 and never 1.2000000000000002: binary floating point
// would make proposals and range checks fail at their boundaries.

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace zel::cuenumber {

// An exact decimal value in billionths. Digits after the ninth decimal are
// dropped; whole parts beyond a billion saturate (no cue number comes near).
class Value {
public:
    static constexpr int64_t kUnit = 1'000'000'000;  // one whole
    static constexpr int64_t kHundredth = kUnit / 100;
    static constexpr int64_t kLimit = kUnit * 1'000'000'000;

    constexpr Value() = default;
    static constexpr Value fromUnits(int64_t units) { return Value(clamp(units)); }
    static constexpr Value fromHundredths(int64_t h) { return fromUnits(h * kHundredth); }
    static constexpr Value whole(int64_t w) { return fromUnits(w * kUnit); }

    constexpr int64_t units() const { return units_; }
    // Rounded down to a whole number ("the whole part").
    Value floorWhole() const { return floorTo(kUnit); }
    // Rounded down to one decimal.
    Value floorTenth() const { return floorTo(kUnit / 10); }
    // Rounded to two decimals, halves away from zero, in hundredths.
    int64_t roundedHundredths() const;

    friend constexpr Value operator+(Value a, Value b) { return fromUnits(a.units_ + b.units_); }
    friend constexpr auto operator<=>(Value a, Value b) = default;

private:
    constexpr explicit Value(int64_t units) : units_(units) {}
    static constexpr int64_t clamp(int64_t u) { return u > kLimit ? kLimit : (u < -kLimit ? -kLimit : u); }
    Value floorTo(int64_t step) const;
    int64_t units_ = 0;
};

// The value of a text: its leading decimal number (blanks before it and a
// sign allowed, a point as the decimal separator); 0 when the text does not
// start with a number.
Value valueOf(const QString& text);
// Whether the whole text (blanks around it allowed) is one decimal number.
bool isNumber(const QString& text);

// A value written with exactly two decimals and a point ("5.00", "-1.50").
QString format(Value v);
// As format, with no digit before the point for values below 1 (".50").
QString formatNoLeadingZero(Value v);
// A text written as its own value with two decimals: "5" -> "5.00",
// "7.255" -> "7.26", "abc" -> "0.00".
QString formatText(const QString& text);
// As formatText, but a text that is not a number stays as it is.
QString formatIfNumber(const QString& text);
// The formatted value of a text, as a value (what "0.00" keeps of it).
Value formattedValue(const QString& text);

// Cue numbers range up to this value; an added cue must lie below it.
inline constexpr Value kHighestNumber = Value::whole(900);

// The number an added cue gets after the last cue of the running order: the
// whole part of that cue's number plus one (1.00 in an empty show, 6.00
// after 5.50). nullopt when that reaches 900.00 or more: nothing can be added.
std::optional<QString> proposeAdd(const QString& lastNumber);

// The number for a cue inserted after `selected`, whose next cue is `next`:
// the next whole number when it lies below `next`; else the next tenth
// (selected + 0.1 cut to one decimal); else selected + 0.01; nullopt when
// not even that lies below `next`.
std::optional<QString> proposeInsert(const QString& selected, const QString& next);

// Whether the text, formatted with two decimals, lies strictly between the
// two values.
bool liesBetween(const QString& text, Value lower, Value upper);

}  // namespace zel::cuenumber
