/*
 * Parses, rounds, formats and proposes cue numbers in integer billionths. Text enters through
 * readNumber, which valueOf and isNumber share, and leaves through format, which rounds to
 * hundredths. The propose functions compare unrounded values and return formatted text, or nullopt
 * when no number is left.
 */
#include "cues/engine/cuenumber.h"

namespace zel::cuenumber {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Reads a decimal number at `pos`: an optional sign, digits, an optional
// point and more digits (at least one digit in all). Returns the value and
// moves `pos` past it, or nullopt (pos unchanged) when no number starts there.
std::optional<Value> readNumber(const QString& text, qsizetype& pos) {
    qsizetype i = pos;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int64_t whole = 0;
    int64_t fraction = 0;
    int64_t scale = Value::kUnit;
    int digits = 0;
    bool saturated = false;
    // Digits after saturation are still consumed, so pos ends behind the whole number while whole
    // cannot overflow. The ASCII test is needed because isDigit also accepts other scripts'
    // digits, for which subtracting '0' gives no digit value.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
        if (saturated) continue;
        whole = whole * 10 + (text[i].unicode() - '0');
        if (whole > Value::kLimit / Value::kUnit) saturated = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
            scale /= 10;
            fraction += (text[i].unicode() - '0') * scale;  // beyond the ninth decimal scale is 0
        }
    }
    // A lone sign or point is no number, but ".5" and "5." are.
    if (digits == 0) return std::nullopt;
    pos = i;
    int64_t units = saturated ? Value::kLimit : whole * Value::kUnit + fraction;
    return Value::fromUnits(negative ? -units : units);
}

}  // namespace

Value Value::floorTo(int64_t step) const {
    // Integer division truncates towards zero, so a negative value with a remainder goes one step
    // lower: -1.5 gives q = -1, then -2.
    int64_t q = units_ / step;
    if (units_ % step != 0 && units_ < 0) --q;
    return fromUnits(q * step);
}

int64_t Value::roundedHundredths() const {
    const int64_t magnitude = units_ < 0 ? -units_ : units_;
    // For 7.255 this is (7255000000 + 5000000) / 10000000 = 726; working on the magnitude makes
    // -7.255 give -726.
    const int64_t h = (magnitude + kHundredth / 2) / kHundredth;
    return units_ < 0 ? -h : h;
}

Value valueOf(const QString& text) {
    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    return readNumber(text, pos).value_or(Value());
}

bool isNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype pos = 0;
    // The position check rejects trailing text such as "12a", which valueOf reads as 12.
    return readNumber(t, pos).has_value() && pos == t.size();
}

QString format(Value v) {
    // The sign comes from the rounded value, so -0.004 is written "0.00"; it is written apart from
    // the digits because -50 / 100 would lose it.
    const int64_t h = v.roundedHundredths();
    const int64_t magnitude = h < 0 ? -h : h;
    return QStringLiteral("%1%2.%3")
        .arg(h < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString formatNoLeadingZero(Value v) {
    QString text = format(v);
    const qsizetype zero = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.mid(zero, 2) == QLatin1String("0.")) text.remove(zero, 1);
    return text;
}

QString formatText(const QString& text) { return format(valueOf(text)); }

QString formatIfNumber(const QString& text) { return isNumber(text) ? formatText(text) : text; }

Value formattedValue(const QString& text) { return Value::fromHundredths(valueOf(text).roundedHundredths()); }

std::optional<QString> proposeAdd(const QString& lastNumber) {
    const Value proposal = (valueOf(lastNumber) + Value::whole(1)).floorWhole();
    // After 898.50 the proposal is 899.00; after 899.00 it is 900.00 and refused.
    if (proposal >= kHighestNumber) return std::nullopt;
    return format(proposal);
}

std::optional<QString> proposeInsert(const QString& selected, const QString& next) {
    const Value r = valueOf(selected);
    const Value s = valueOf(next);
    const Value nextWhole = (r + Value::whole(1)).floorWhole();
    if (s > nextWhole) return format(nextWhole);
    // Selected 1.25 gives 1.30 when the next cue is 2.00, 1.26 when it is 1.30, and nothing when
    // it is 1.26.
    const Value nextTenth = (r + Value::fromUnits(Value::kUnit / 10)).floorTenth();
    if (s > nextTenth) return format(nextTenth);
    const Value nextHundredth = r + Value::fromHundredths(1);
    if (s > nextHundredth) return format(nextHundredth);
    return std::nullopt;
}

bool liesBetween(const QString& text, Value lower, Value upper) {
    // Rounding comes first: "4.999" counts as 5.00 and so does not lie below 5.00.
    const Value v = formattedValue(text);
    return v > lower && v < upper;
}

}  // namespace zel::cuenumber
