#pragma once
// The "MIDI Sequence Functions" window without its widgets: the rules of
// its fields, the stretch slider's sync with the end time, and the order in
// which Process applies the chosen options to the editor's rows.

#include "sequences/seqeditstate.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace zel::sequences::fx {

// The entries of the event-type filter, in their order.
QStringList filterEntries();
// The row name an entry selects. The recorder names key and channel
// pressure "Polyphonic Aftertouch" and "Channel Aftertouch", and only it
// makes such rows: those two entries select them.
QString filterEventName(const QString& entry);

// A time as the four fields show it: "hh", "mm", "ss", "mmm".
using TimeTexts = std::array<QString, 4>;
TimeTexts timeTexts(int64_t ms);
// h x 3,600,000 + m x 60,000 + s x 1,000 + ms from the numbers at the
// starts of the fields, rounded to whole ms.
int64_t groupTime(const TimeTexts& t);
// A time field left by the focus: its leading number, hours held to 23,
// minutes and seconds to 59, never below 0, written with 2 (ms: 3) digits.
// part: 0 hours, 1 minutes, 2 seconds, 3 milliseconds.
QString leaveTimeField(const QString& text, int part);
// A number field left by the focus: a text within lo..hi stays as typed,
// one outside becomes the limit it passed.
QString leaveNumberField(const QString& text, int lo, int hi);

// The slider position for end time T: T / last x 100, halves to even, held
// to 50..200; nothing while the last event's time is 0.
std::optional<int> sliderFor(int64_t endMs, int64_t lastEventTime);
// The end time for a slider position, halves to even.
int64_t endTimeFor(int sliderValue, int64_t lastEventTime);

enum class TimeOption { MoveLeft, Stretch, StartZero };

// What the operator chose, with the number fields read as Process reads
// them (their leading number rounded half to even).
struct Options {
    TimeOption time = TimeOption::MoveLeft;
    bool fromSelected = false;  // "Process from Selected Event Onwards"
    int64_t locatorMs = 0;      // L, the left group
    int64_t endMs = 0;          // T, the end group
    int64_t firstEventTime = 0;
    int64_t lastEventTime = 0;
    std::array<bool, 16> channels{};  // index i: channel i + 1
    bool shiftChan = false;
    QString finalChan = QStringLiteral("1");
    bool fixedVelocity = false;
    int fixedAmount = 100;
    bool removeEvents = false;
    bool filter = false;
    QString filterEntry = QStringLiteral("Note Off");
    bool keep = false;  // "Keep" chosen, else "Remove"
    bool transpose = false;
    int transposeAmount = 0;
    bool compress = false;
    int compressAmount = 100;
    bool addVelocity = false;
    int addAmount = 0;
    bool findReplace = false;
    int findCC = 0;
    int replaceCC = 0;
};

// Process: the time option once, then for channels 1..16 in turn the steps
// of each ticked channel in their fixed order (shift, fixed velocity,
// remove all, filter, transpose, compress, add velocity, find/replace).
void processEvents(SeqEditState& s, const Options& o);

}  // namespace zel::sequences::fx
