/*
 * Holds the rules behind the sequence functions window as free functions that need no widget:
 * times to texts and back, the limits a field gets when the focus leaves it, and the conversion
 * between stretch slider and end time. processEvents is the entry point for the work on the rows.
 * It takes the filled Options, lets timeOption move or stretch the times once, then hands each
 * ticked channel to processChannel. Both change the same SeqEditState in place through seqfn.
 */
#include "sequences/seqfunctionsform.h"

#include "sequences/seqfunctions.h"

#include <algorithm>
#include <cmath>

namespace zel::sequences::fx {

QStringList filterEntries() {
    return {QStringLiteral("Note Off"),       QStringLiteral("Note On"),          QStringLiteral("Key Pressure"),
            QStringLiteral("Program Change"), QStringLiteral("Control Change"),   QStringLiteral("Channel Pressure"),
            QStringLiteral("Pitch Bend")};
}

QString filterEventName(const QString& entry) {
    if (entry == QLatin1String("Key Pressure")) return QStringLiteral("Polyphonic Aftertouch");
    if (entry == QLatin1String("Channel Pressure")) return QStringLiteral("Channel Aftertouch");
    return entry;
}

TimeTexts timeTexts(int64_t ms) {
    const auto two = [](int64_t v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    // Minutes and seconds wrap at 60 but hours do not: 3725042 ms gives "01", "02", "05", "042".
    return {two(ms / 3600000, 2), two((ms / 60000) % 60, 2), two((ms / 1000) % 60, 2), two(ms % 1000, 3)};
}

int64_t groupTime(const TimeTexts& t) {
    const double ms = cellNumber(t[0]) * 3600000.0 + cellNumber(t[1]) * 60000.0 + cellNumber(t[2]) * 1000.0 +
                      cellNumber(t[3]);
    return static_cast<int64_t>(std::nearbyint(ms));
}

QString leaveTimeField(const QString& text, int part) {
    const int64_t highest = part == 0 ? 23 : part == 3 ? 999 : 59;
    const int64_t v = std::clamp<int64_t>(cellInt(text), 0, highest);
    return QStringLiteral("%1").arg(v, part == 3 ? 3 : 2, 10, QLatin1Char('0'));
}

QString leaveNumberField(const QString& text, int lo, int hi) {
    const double v = cellNumber(text);
    if (v > hi) return QString::number(hi);
    if (v < lo) return QString::number(lo);
    return text;
}

std::optional<int> sliderFor(int64_t endMs, int64_t lastEventTime) {
    if (lastEventTime == 0) return std::nullopt;
    const double p = std::nearbyint(static_cast<double>(endMs) / static_cast<double>(lastEventTime) * 100.0);
    // Clamped while still a double, so a huge ratio cannot overflow the int. An end of 90000 ms
    // over a last time of 60000 ms gives 150.
    return static_cast<int>(std::clamp(p, 50.0, 200.0));
}

int64_t endTimeFor(int sliderValue, int64_t lastEventTime) {
    return static_cast<int64_t>(std::nearbyint(sliderValue / 100.0 * static_cast<double>(lastEventTime)));
}

namespace {

void timeOption(SeqEditState& s, const Options& o) {
    switch (o.time) {
    case TimeOption::StartZero:
        // A first event at 1500 ms gives a shift of -1500; a list that already starts at 0 is left
        // alone.
        if (o.firstEventTime != 0) seqfn::shiftGlobalTime(s, static_cast<int32_t>(-o.firstEventTime), false);
        break;
    case TimeOption::MoveLeft:
        // From the selected row, that row lands on the locator and the rows
        // after it keep their distance: every time stays at 0 or above. With
        // no row selected it acts from the first row, which lands on the
        // locator as in the move of the whole list.
        if (o.fromSelected && s.selected >= 0)
            seqfn::shiftGlobalTime(s, static_cast<int32_t>(o.locatorMs), true);
        else
            seqfn::shiftGlobalTime(s, static_cast<int32_t>(o.locatorMs - o.firstEventTime), false);
        break;
    case TimeOption::Stretch:
        // An unchanged end time means a factor of 1, and a last time of 0 would divide by zero, so
        // both leave the rows alone.
        if (o.endMs == o.lastEventTime || o.lastEventTime == 0) break;
        seqfn::stretchGlobalTime(s, static_cast<double>(o.endMs) / static_cast<double>(o.lastEventTime),
                                 o.fromSelected);
        break;
    }
}

// The steps run one after another on the same state, so each gets what the earlier ones left, and
// reordering them can change the result.
void processChannel(SeqEditState& s, const Options& o, int c) {
    if (o.shiftChan) seqfn::shiftChan(s, c, o.finalChan);
    if (o.fixedVelocity) seqfn::fixVelocity(s, c, o.fixedAmount);
    if (o.removeEvents) seqfn::removeEvents(s, c);
    if (o.filter) {
        const QString name = filterEventName(o.filterEntry);
        if (o.keep)
            seqfn::keepType(s, c, name);
        else
            seqfn::removeType(s, c, name);
    }
    if (o.transpose) seqfn::transposeEvents(s, c, o.transposeAmount);
    if (o.compress) seqfn::compressVelocity(s, c, o.compressAmount);
    if (o.addVelocity) seqfn::changeVelocity(s, c, o.addAmount);
    if (o.findReplace) seqfn::findReplaceCC(s, c, o.findCC, o.replaceCC);
}

}  // namespace

void processEvents(SeqEditState& s, const Options& o) {
    // Runs before the channel steps, because the first and last times and the selected row it uses
    // belong to the list as it was before they change it.
    timeOption(s, o);
    for (int c = 1; c <= 16; ++c)
        if (o.channels[static_cast<size_t>(c - 1)]) processChannel(s, o, c);
}

}  // namespace zel::sequences::fx
