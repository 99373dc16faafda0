#pragma once
// Renumbering cues: evenly spaced numbers in running order from a starting
// number, for the whole list or from the selected cue on. Only the numbers
// change, never the order; the header cue keeps "0.00".

#include "core/show.h"
#include "cues/engine/cuenumber.h"

#include <QString>
#include <cstdint>
#include <variant>

namespace zel::cues {

// The checks of the dialog's OK, in order: the refusal text, or the first
// cue to renumber (999 when there is none).
std::variant<QString, int16_t> checkRenumber(cuenumber::Value start, cuenumber::Value increment, bool fromSelected, int16_t selectedCue,
                                             const Show& s = show());

// Numbers the cues from `first` to the end of the running order: start,
// start + increment, ... (exact), each written "#.00". A break in
// the running order throws, leaving the cues numbered so far renumbered.
void renumberCues(cuenumber::Value start, cuenumber::Value increment, int16_t first, Show& s = show());

}  // namespace zel::cues
