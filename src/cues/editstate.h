#pragma once
// What the cue editor hands from its opening to its commit, shared with the
// cue list (which opens the editor) and with deleting cues (which moves the
// point an added cue goes after). Process-wide, never saved.

#include <QString>
#include <cstdint>

namespace zel {

struct EditState {
    // 0 the editor is not in use, 1 add, 2 edit, 3 insert.
    int16_t editMode = 0;
    // Add: the last cue of the running order, after which the new cue goes.
    int16_t editPrevCue = 0;
    // Edit: the cue opened for editing.
    int16_t editCueIndex = 0;
    // Insert: the number proposed between the two cues; the commit falls
    // back to it when the typed number does not fit.
    QString proposedCueNumber;
    // Insert: the new cue goes after insertAfterCue and before insertBeforeCue.
    int16_t insertAfterCue = 0;
    int16_t insertBeforeCue = 0;
};

inline constexpr int16_t kEditNone = 0;
inline constexpr int16_t kEditAdd = 1;
inline constexpr int16_t kEditEdit = 2;
inline constexpr int16_t kEditInsert = 3;

EditState& editState();

}  // namespace zel
