#pragma once
// Moving a cue by drag, on the show data alone: the swap with a neighbour
// while the row is dragged, the number the cue gets where it is dropped and
// the way back when no number fits. The cue list window feeds these from its
// drag events and redraws the rows they name.

#include "core/show.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace zel::cues {

struct DragState {
    bool dragActive = false;
    int16_t dragCue = 0;      // the cue being dragged
    int16_t dragPrevCue = 0;  // its neighbours when the drag started
    int16_t dragNextCue = 0;
    int16_t dragTarget = 0;  // the cue under the pointer at the latest drag-over
};

// The drag of this process.
DragState& dragState();

// Starts a drag on the row whose cue-number cell and "arraypos" are given;
// false (no drag) for the header row and for event rows.
bool startDrag(const QString& cueNumberCell, int16_t arraypos, DragState& d, const Show& s = show());

// The two rows a swap redrew: row rowD (where the dragged cue was) now shows
// cueAtRowD, row rowT shows the dragged cue.
struct RowSwap {
    int16_t rowD;
    int16_t cueAtRowD;
    int16_t rowT;
    int16_t cueAtRowT;
};

// Swaps the dragged cue with `target`, the cue of the row under the pointer
// at `selectedRow`, when the two are neighbours in the running order and the
// target is not the header cue. Exchanges their listRow values.
std::optional<RowSwap> instantmove(int16_t target, int selectedRow, DragState& d, Show& s = show());

// The number a moved cue takes between its neighbours: p and c the numbers
// of the previous and of the moved cue, n the next cue's (none: the moved
// cue is last); nullopt when no number fits.
std::optional<QString> movedCueNumber(const QString& p, const QString& c, const std::optional<QString>& n);

// The end of a drag: the number the dragged cue now has, or nullopt when the
// move was refused and the cue is back between its old neighbours. A move is
// refused when no number fits, and when the number it would take is another
// cue's already.
std::optional<QString> changecuenumber(DragState& d, Show& s = show());

// Puts the dragged cue back between the neighbours it had at the start.
void revertRunningOrder(const DragState& d, Show& s = show());

}  // namespace zel::cues
