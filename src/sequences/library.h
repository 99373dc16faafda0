#pragma once
// The show's sequence library and the cues' player assignments, as data:
// seqDirectory (the library, a chain from its head at element 0), seqData
// (each sequence's events, in the slot of the same number), cueSeqPlayers
// (one row of assignments per cue that has any) and freeSeqRows (released
// rows, the last released taken first). No windows, no players: the
// sequence players window and the manager call these and redraw.
//
// A sequence is known by its library position k (1 or more); its events are
// seqData(seqDirectory(k).dataSlot).events, records 0 to 20 a header and the
// events from 21 on.

#include "core/show.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel::sequences {

inline constexpr int kHeaderRecords = 21;
inline constexpr int kFirstEvent = 21;
inline const QString kFreeSlotName = QStringLiteral("#ZEL_EMPTY#");
inline const QString kPlaceholderSlotName = QStringLiteral("#EMPTY_HEADER#");
inline constexpr int16_t kActionPlay = 0;
inline constexpr int16_t kActionStop = 1;
inline constexpr int16_t kActionLoop = 2;
inline constexpr int kTempo = 120;

// The library's positions in library order (following `next` from the head).
// A damaged chain (a step outside the library, to a free entry, or back to
// an entry already visited) ends the walk there: it never hangs.
std::vector<int16_t> libraryOrder(const Show& s);

// Whether k is a used library entry whose slot exists.
bool isSequence(const Show& s, int k);
// The events of sequence k; null when k is no sequence.
const std::vector<SeqEvent>* sequenceEvents(const Show& s, int k);

// ---- assignments ------------------------------------------------------------

// Writes the player's assignment of the cue. A cue without a row takes one
// first: the most recently released row, else a new row at the end; its
// seqRow is set once the assignment is written.
void assign(Show& s, int16_t cue, int player, const SeqAssignment& a);
// Whether any player 1..seqPlayerCount of the row has a sequence or an
// action of Stop or Loop.
bool rowInUse(const Show& s, int16_t row);
// Clears the player's sequence, port and action in the cue's row; when the
// row is no longer in use it goes on freeSeqRows and the cue's seqRow
// becomes 0. False when the cue has no row (nothing changed).
bool clearAssignment(Show& s, int16_t cue, int player);
// A deleted cue's row: every field of players 1..seqPlayerCount becomes 0
// and the row goes on freeSeqRows. Throws std::out_of_range for a row that
// is not one of cueSeqPlayers (row 0 included).
void freeRow(Show& s, int16_t row);

// ---- the library --------------------------------------------------------------

// What a sequence file gives the library.
struct SequenceRead {
    std::vector<SeqEvent> records;  // 0 to N
    int32_t fileSize = 0;
    QString fileDate;
};

enum class AddResult { Added, DuplicateTitle, Unreadable };

// Adds the file at `path` under `title` at the lowest free position (its
// slot the same number), last in library order. A title already in the
// library, or a file that `read` cannot read, changes nothing. `read` is
// called once the title has been checked; it shows its own box on failure.
template <class Read>
AddResult addSequence(Show& s, const QString& title, const QString& path, Read&& read, int16_t* added = nullptr);
// The non-template part: adds what was read.
int16_t addRead(Show& s, const QString& title, const QString& path, SequenceRead read);
bool titleInLibrary(const Show& s, const QString& title);

// Removes sequence k; refused (false, nothing changed) while any assignment
// names it.
bool removeSequence(Show& s, int16_t k);
// Whether any cue's assignment names sequence k.
bool sequenceAssigned(const Show& s, int16_t k);

// Replaces sequence k's events and file facts by what was read; false, and
// nothing changed, when k is no sequence.
bool reloadSequence(Show& s, int16_t k, const QString& path, SequenceRead read);

template <class Read>
AddResult addSequence(Show& s, const QString& title, const QString& path, Read&& read, int16_t* added) {
    if (titleInLibrary(s, title)) return AddResult::DuplicateTitle;
    std::optional<SequenceRead> got = read(path);
    if (!got) return AddResult::Unreadable;
    const int16_t k = addRead(s, title, path, std::move(*got));
    if (added) *added = k;
    return AddResult::Added;
}

}  // namespace zel::sequences
