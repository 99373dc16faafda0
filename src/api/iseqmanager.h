#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// The sequence manager (seqManager): the show's sequence library, opened
// on its own (library mode) or to pick a sequence for one player of one
// cue (assign mode). Every operation runs on the UI thread.
class IseqManager {
public:
    virtual ~IseqManager() = default;
    // Library mode: shows the manager and freezes the other windows.
    virtual void showGeneral() = 0;
    // Library mode, then a new recording in the list editor at once.
    virtual void quickRecord() = 0;
    // Assign mode for player 1..4 of the cue at `cue` in the cue list.
    virtual void addSeqToCue(int16_t player, int16_t cue) = 0;
    // Reads a sequence file into a free library entry under `title`;
    // false (after the manager's own box) when it could not.
    virtual bool openSequence(const QString& path, const QString& title) = 0;
    // Re-reads library entry `index` from `path`; false when it could not.
    virtual bool reloadSeq(int16_t index, const QString& path) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IseqManager> = WindowId::seqManager;

}  // namespace zel
