#pragma once
// What the list editor knows about the sequence it holds, apart from any
// widget: its rows and the facts its close and save workflows decide by.

#include "sequences/seqrows.h"

#include <QString>
#include <cstdint>

namespace zel::sequences {

inline constexpr int16_t kEditorNone = 0;
inline constexpr int16_t kEditorRecord = 1;  // a new sequence
inline constexpr int16_t kEditorEdit = 2;    // a library sequence

struct SeqEditState {
    int16_t editorMode = kEditorNone;
    QString seqTitle;     // empty for a new recording until it is saved
    QString seqPath;      // its file, set with the title
    QString loadedTitle;  // the title when editing began; empty in record mode
    int16_t editSlot = 0; // the library position being edited
    bool seqChanged = false;
    bool closeAllowed = false;
    // Successful saves since the editor opened: a close hands a saved file
    // to the library even when nothing changed after the save.
    int savedCount = 0;
    SeqRows rows;         // in list order
    int selected = -1;    // the selected row's index into rows, -1 for none
    QString testPort = QStringLiteral("A");  // audition and test playback port, "A" or "B"
};

}  // namespace zel::sequences
