#pragma once
// The list editor's rows as data: one event per row, twelve text cells, as
// the editor's list holds them. The editor's window draws these rows; the
// editor's rules, the sequence functions and recording work on them without
// widgets.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace zel::sequences {

enum SeqColumn : int {
    colTime,          // "Time (h:m:s:ms)", hh:mm:ss:mmm
    colChan,          // "Chan", 1 to 16
    colEvent,         // "Event", the event name
    colData1,         // "Data 1" (a program shown 1-based)
    colData2,         // "Data 2"
    colComment,       // "Comment"
    colTimeFromZero,  // "timefromzero", ms from the start, 10 digits: the sort key
    colHr,            // "hr", "min", "sec", "ms": the time, unpadded
    colMin,
    colSec,
    colMs,
    colMsg,  // "msg", the status byte in decimal
    kSeqColumns
};

struct SeqRow {
    std::array<QString, kSeqColumns> cells;
    QString& operator[](SeqColumn c) { return cells[c]; }
    const QString& operator[](SeqColumn c) const { return cells[c]; }
    bool operator==(const SeqRow&) const = default;
};
using SeqRows = std::vector<SeqRow>;

// A cell read as a number: the number at the start of its text (sign,
// digits, one decimal point, leading blanks skipped); 0 when there is none.
double cellNumber(const QString& cell);
// The same rounded to the nearest whole number, halves to even, and held
// within 32 bits.
int32_t cellInt(const QString& cell);

// Writes time t (ms from the start, at least 0) into the row's time cells:
// the 10-digit key, hr (no wrap at 24 hours), min, sec, ms, and the row's
// own text hh:mm:ss:mmm.
void setRowTime(SeqRow& row, int64_t t);

}  // namespace zel::sequences
