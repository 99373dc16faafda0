#pragma once
// The list editor's sequence functions: eleven rewrites of the rows in
// place, two on the times and nine on the events of one channel, and the
// controller sweep that the generator adds. They work on the editor's state
// alone (rows, selection, changed flag), show nothing and ask nothing.
//
// Every function leaves an empty list and its changed flag alone and sets
// the flag otherwise, whether or not a row matched. Only the time functions
// working from the selected row re-sort the list; the others keep the order.
// Times never go below 0: a shift or stretch that would put one there puts
// it at 0 (the order by key text holds only for times of 0 or more).

#include "sequences/seqeditstate.h"

#include <QString>
#include <cstdint>

namespace zel::sequences::seqfn {

// Moves the times by amount ms; fromSelected: the selected row lands at
// `amount` and every later row moves by as much (the whole list when no row
// is selected).
void shiftGlobalTime(SeqEditState& s, int32_t amount, bool fromSelected);
// Multiplies the times by factor about time 0, halves to even; fromSelected
// leaves the rows before the selected one alone.
void stretchGlobalTime(SeqEditState& s, double factor, bool fromSelected);

// The rows of `channel` go to newChannel (written as given; "msg" follows).
void shiftChan(SeqEditState& s, int channel, const QString& newChannel);
// The three velocity rewrites touch "Note On" rows of the channel whose
// velocity is not 0.
void fixVelocity(SeqEditState& s, int channel, int velocity);
void changeVelocity(SeqEditState& s, int channel, int amount);
void compressVelocity(SeqEditState& s, int channel, int percent);
// Note On and Note Off rows of the channel, the note held within 0..127.
void transposeEvents(SeqEditState& s, int channel, int semitones);
void findReplaceCC(SeqEditState& s, int channel, int find, int replace);
void removeEvents(SeqEditState& s, int channel);
void removeType(SeqEditState& s, int channel, const QString& eventName);
void keepType(SeqEditState& s, int channel, const QString& eventName);

// The rows in ascending order of their key compared as text, rows of one
// key in their present order; the selection stays on its row.
void sortByKey(SeqEditState& s);

// ---- the controller sweep ----
struct Sweep {
    int numSteps = 0;    // |start - end| div step
    int32_t sweepMs = 0;
    int channel = 1;     // 1..16
    int controller = 0;  // 0..127
    int startVal = 100;
    int endVal = 0;
    bool merge = false;
    int stepSize = 1;
};
// The sweep's Control Change rows in time order: numSteps + 1 rows, values
// from startVal by stepSize towards endVal, at 0, interval, 2 x interval,
// ... where interval is sweepMs / numSteps rounded half to even. With
// numSteps 0 (or less) the interval cannot be formed: badParameter is set
// and the one row at 0 is the whole sweep.
SeqRows sweepRows(const Sweep& sweep, bool* badParameter = nullptr);
// Adds rows to the list as the editor's add does, one after the other:
// each lands in key order after the rows of its own key, the last one added
// is selected, and the sequence is changed.
void addRows(SeqEditState& s, const SeqRows& rows);

}  // namespace zel::sequences::seqfn
