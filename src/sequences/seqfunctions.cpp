/*
 * Rewrites a list of MIDI events held as rows of text cells: numbers are read out of cells,
 * changed and written back as text. The channel functions pass a small lambda to eachRow,
 * eachVelocity or removeRows, which walk the list and set the changed flag. The time functions go
 * through rowTime and rewriteTime, so that the sort key, the split time fields and the displayed
 * time stay in step. The selection is a row index, so code that moves or drops rows has to work it
 * out again. sweepRows builds rows without touching the editor's state, and addRows appends such
 * rows and sorts them into place.
 */
#include "sequences/seqfunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zel::sequences::seqfn {

namespace {

// These texts are compared exactly with the event cell, so a different spelling here would no
// longer match rows already in a list.
const QString kNoteOn = QStringLiteral("Note On");
const QString kNoteOff = QStringLiteral("Note Off");
const QString kControlChange = QStringLiteral("Control Change");

bool onChannel(const SeqRow& row, int channel) { return cellNumber(row[colChan]) == channel; }

// The row's time. Keys are plain digits as the editor writes them, read
// here without the general number reader: a stretch of a long list reads
// and writes every row.
int64_t rowTime(const SeqRow& row) {
    const QString& key = row[colTimeFromZero];
    // Ten digits cannot overflow the sum below; an empty or longer key goes to the general reader,
    // as does one with a character that is not a digit.
    if (key.isEmpty() || key.size() > 10) return cellInt(key);
    int64_t v = 0;
    for (const QChar c : key) {
        if (c < u'0' || c > u'9') return cellInt(key);
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Digits of v, at least `width` of them, written backwards from `end`.
char* digitsBefore(char* end, int64_t v, int width) {
    // The body runs at least once, so 0 still gives one digit. v must not be negative, because the
    // remainder would then fall below '0'.
    do {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
        --width;
    } while (v > 0 || width > 0);
    return end;
}

QString digits(int64_t v, int width = 1) {
    char buf[24];
    char* from = digitsBefore(buf + sizeof buf, v, width);
    return QString::fromLatin1(from, static_cast<qsizetype>(buf + sizeof buf - from));
}

// A time that does not fit the 32-bit key leaves the row as it was; one
// below 0 is written as 0. The cells are those setRowTime writes.
void rewriteTime(SeqRow& row, double time) {
    // The test is made before any cell is written, so a row is rewritten whole or not at all.
    if (!std::isfinite(time) || time > static_cast<double>(std::numeric_limits<int32_t>::max())) return;
    const int64_t t = time < 0 ? 0 : static_cast<int64_t>(time);
    const int64_t hr = t / 3600000, min = (t / 60000) % 60, sec = (t / 1000) % 60, ms = t % 1000;
    // The largest time let through, 2147483647, has ten digits, so padding to ten makes text order
    // equal number order. For example, 3723004 ms gives the key 0003723004, the fields 1, 2, 3 and
    // 4, and the display 01:02:03:004.
    row[colTimeFromZero] = digits(t, 10);
    row[colHr] = digits(hr);
    row[colMin] = digits(min);
    row[colSec] = digits(sec);
    row[colMs] = digits(ms);
    char text[32];
    char* end = text + sizeof text;
    // The display is built from right to left, milliseconds first, each part ending where the one
    // after it begins.
    char* p = digitsBefore(end, ms, 3);
    *--p = ':';
    p = digitsBefore(p, sec, 2);
    *--p = ':';
    p = digitsBefore(p, min, 2);
    *--p = ':';
    p = digitsBefore(p, hr, 2);
    row[colTime] = QString::fromLatin1(p, static_cast<qsizetype>(end - p));
}

int clamp127(double v) { return static_cast<int>(std::clamp(v, 0.0, 127.0)); }

// The first row a time function works on: the selected one in from-selected
// mode, else (or with nothing selected) the first.
size_t firstRow(const SeqEditState& s, bool fromSelected) {
    if (fromSelected && s.selected >= 0 && static_cast<size_t>(s.selected) < s.rows.size())
        return static_cast<size_t>(s.selected);
    return 0;
}

template <class Change>
void eachRow(SeqEditState& s, int channel, Change change) {
    if (s.rows.empty()) return;
    for (SeqRow& row : s.rows)
        if (onChannel(row, channel)) change(row);
    s.seqChanged = true;
}

template <class Velocity>
void eachVelocity(SeqEditState& s, int channel, Velocity newVelocity) {
    eachRow(s, channel, [&](SeqRow& row) {
        if (row[colEvent] != kNoteOn) return;
        const int32_t v = cellInt(row[colData2]);
        // In MIDI a Note On with velocity 0 acts as a note off, so giving it a velocity would
        // start a note. A velocity that a rewrite brings down to 0 is likewise skipped by later
        // velocity rewrites.
        if (v != 0) row[colData2] = QString::number(newVelocity(v));
    });
}

template <class Removed>
void removeRows(SeqEditState& s, Removed removed) {
    if (s.rows.empty()) return;
    // The selected row is recognised by its address, which holds because s.rows is not resized
    // during the loop. With row 3 selected and row 1 removed the selection becomes 2; if the
    // selected row itself goes, it becomes -1.
    const SeqRow* selected =
        s.selected >= 0 && static_cast<size_t>(s.selected) < s.rows.size() ? &s.rows[static_cast<size_t>(s.selected)] : nullptr;
    int newSelected = -1, kept = 0;
    SeqRows rest;
    rest.reserve(s.rows.size());
    for (SeqRow& row : s.rows) {
        // The test has to come before the move below, which empties the row's cells.
        if (removed(row)) continue;
        if (&row == selected) newSelected = kept;
        rest.push_back(std::move(row));
        ++kept;
    }
    s.rows = std::move(rest);
    s.selected = newSelected;
    s.seqChanged = true;
}

}  // namespace

void sortByKey(SeqEditState& s) {
    // order[i] is the old index of the row that belongs at place i. Sorting indices leaves the
    // rows still until their final places are known.
    std::vector<size_t> order(s.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Keys of ten digits, as the editor writes them, order as text just as
    // their values do: sorted by value, a long list sorts without comparing
    // strings.
    std::vector<int64_t> value(s.rows.size());
    bool standard = true;
    for (size_t i = 0; i < s.rows.size() && standard; ++i) {
        const QString& key = s.rows[i][colTimeFromZero];
        // One key of another form sends the whole list to the text comparison, since value order
        // and text order agree only for keys of equal length.
        standard = key.size() == 10 && std::all_of(key.begin(), key.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (standard) value[i] = rowTime(s.rows[i]);
    }
    if (standard) {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return value[a] < value[b]; });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return s.rows[a][colTimeFromZero] < s.rows[b][colTimeFromZero];
        });
    }
    // The rows move along the cycles of the order in place: a second list
    // of a long sequence's rows would be fresh memory to fault in.
    int selected = -1;
    std::vector<bool> placed(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // This stands before the skip below, so the selection is also found on a row that stays
        // put or was already placed.
        if (static_cast<int>(order[i]) == s.selected) selected = static_cast<int>(i);
        if (placed[i] || order[i] == i) continue;
        // Lifting out row i leaves a gap that each step fills from the row belonging there. With
        // the order 2, 0, 1, place 0 takes row 2, place 2 takes row 1, and place 1 takes the saved
        // row 0.
        SeqRow first = std::move(s.rows[i]);
        for (size_t j = i;;) {
            placed[j] = true;
            const size_t from = order[j];
            if (from == i) {
                s.rows[j] = std::move(first);
                break;
            }
            s.rows[j] = std::move(s.rows[from]);
            j = from;
        }
    }
    s.selected = selected;
}

void shiftGlobalTime(SeqEditState& s, int32_t amount, bool fromSelected) {
    if (s.rows.empty()) return;
    const size_t first = firstRow(s, fromSelected);
    const bool selectedMode = fromSelected && s.selected >= 0;
    // Worked out before the loop, which rewrites the selected row's time. With that row at 5000
    // and an amount of 2000 the shift is -3000, so a row at 6000 goes to 3000.
    const int64_t shift = selectedMode ? int64_t{amount} - rowTime(s.rows[first]) : int64_t{amount};
    for (size_t i = first; i < s.rows.size(); ++i)
        rewriteTime(s.rows[i], static_cast<double>(rowTime(s.rows[i]) + shift));
    // The moved rows can land before rows that stayed where they were.
    if (fromSelected) sortByKey(s);
    s.seqChanged = true;
}

void stretchGlobalTime(SeqEditState& s, double factor, bool fromSelected) {
    if (s.rows.empty()) return;
    for (size_t i = firstRow(s, fromSelected); i < s.rows.size(); ++i)
        rewriteTime(s.rows[i], std::nearbyint(static_cast<double>(rowTime(s.rows[i])) * factor));
    if (fromSelected) sortByKey(s);
    s.seqChanged = true;
}

void shiftChan(SeqEditState& s, int channel, const QString& newChannel) {
    const double by = cellNumber(newChannel) - channel;
    eachRow(s, channel, [&](SeqRow& row) {
        // The message number contains the channel, so it moves by the same difference and keeps
        // its event kind: 176 on channel 1 becomes 178 on channel 3.
        row[colMsg] = QString::number(static_cast<int64_t>(std::nearbyint(cellNumber(row[colMsg]) + by)));
        row[colChan] = newChannel;
    });
}

void fixVelocity(SeqEditState& s, int channel, int velocity) {
    eachVelocity(s, channel, [&](int32_t) { return velocity; });
}

void changeVelocity(SeqEditState& s, int channel, int amount) {
    eachVelocity(s, channel, [&](int32_t v) { return clamp127(double(v) + amount); });
}

void compressVelocity(SeqEditState& s, int channel, int percent) {
    // The ratio and its product with the velocity are held in single
    // precision; a product on a half goes to the even neighbour.
    const float ratio = static_cast<float>(percent) / 100.0f;
    eachVelocity(s, channel, [&](int32_t v) {
        // Velocity 25 at 50 percent is 12.5 and becomes 12; a percentage above 100 raises
        // velocities, up to 127.
        return clamp127(std::nearbyint(static_cast<double>(static_cast<float>(v) * ratio)));
    });
}

void transposeEvents(SeqEditState& s, int channel, int semitones) {
    eachRow(s, channel, [&](SeqRow& row) {
        if (row[colEvent] != kNoteOn && row[colEvent] != kNoteOff) return;
        // Note On and Note Off are held to the same limit, so a pair still matches: 120 raised by
        // 12 is 127 in both.
        row[colData1] = QString::number(clamp127(double(cellInt(row[colData1])) + semitones));
    });
}

void findReplaceCC(SeqEditState& s, int channel, int find, int replace) {
    eachRow(s, channel, [&](SeqRow& row) {
        if (row[colEvent] == kControlChange && cellNumber(row[colData1]) == find) row[colData1] = QString::number(replace);
    });
}

void removeEvents(SeqEditState& s, int channel) {
    removeRows(s, [&](const SeqRow& row) { return onChannel(row, channel); });
}

void removeType(SeqEditState& s, int channel, const QString& eventName) {
    removeRows(s, [&](const SeqRow& row) { return onChannel(row, channel) && row[colEvent] == eventName; });
}

void keepType(SeqEditState& s, int channel, const QString& eventName) {
    // The channel test keeps rows of other channels, whatever their event.
    removeRows(s, [&](const SeqRow& row) { return onChannel(row, channel) && row[colEvent] != eventName; });
}

SeqRows sweepRows(const Sweep& sw, bool* badParameter) {
    if (badParameter) *badParameter = false;
    int64_t interval = 0;
    if (sw.numSteps > 0) {
        // Rounding can put the last row a little off sweepMs: 1000 ms in 3 steps gives 333, and
        // the last row lies at 999.
        interval = static_cast<int64_t>(std::nearbyint(static_cast<double>(sw.sweepMs) / sw.numSteps));
    } else if (badParameter) {
        *badParameter = true;
    }
    // endVal only sets the direction; numSteps decides where the sweep stops. From 100 towards 0
    // by 30 in 3 steps the values are 100, 70, 40 and 10.
    const int step = sw.endVal < sw.startVal ? -sw.stepSize : sw.stepSize;
    SeqRows rows;
    rows.reserve(static_cast<size_t>(std::max(sw.numSteps, 0)) + 1);
    int value = sw.startVal;
    for (int i = 0; i <= std::max(sw.numSteps, 0); ++i, value += step) {
        SeqRow row;
        setRowTime(row, i * interval);
        row[colChan] = QString::number(sw.channel);
        row[colEvent] = kControlChange;
        row[colData1] = QString::number(sw.controller);
        row[colData2] = QString::number(value);
        // Control Change status bytes run from 176 for channel 1 to 191 for channel 16.
        row[colMsg] = QString::number(175 + sw.channel);
        rows.push_back(std::move(row));
    }
    return rows;
}

void addRows(SeqEditState& s, const SeqRows& rows) {
    if (rows.empty()) return;
    s.rows.insert(s.rows.end(), rows.begin(), rows.end());
    // Selected before sorting, so that sortByKey carries the selection to the row's final place.
    // Being appended, the new rows also stay behind older ones with the same key, as the sort is
    // stable.
    s.selected = static_cast<int>(s.rows.size()) - 1;
    sortByKey(s);
    s.seqChanged = true;
}

}  // namespace zel::sequences::seqfn
