#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// The sequence event dialog (seqDiag): one event of the list editor typed
// in or changed. It reads and writes the editor's event record and hands it
// back with the editor's addEvent or changeEvent. UI thread only.
class IseqDiag {
public:
    virtual ~IseqDiag() = default;
    // Prepares the dialog from the editor's event record for a new row.
    virtual void seqAddMode() = 0;
    // The same for changing row `row` (1-based) of the editor's list.
    virtual void seqEditMode(int32_t row) = 0;
    // A key picked in the keyzone explorer: channel position (0 is
    // channel 1), the note, and the key's description as comment.
    virtual void ZoneExploreInput(int16_t channel, int16_t note, const QString& description) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IseqDiag> = WindowId::seqDiag;

}  // namespace zel
