#pragma once
#include "api/windowof.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zel {

// The sequence list editor (SeqEdit): one sequence as a list of timed
// events. Opening it freezes the other windows; its close hands the result
// to the sequence library. Every operation runs on the UI thread.
class ISeqEdit {
public:
    virtual ~ISeqEdit() = default;
    // Opens the editor in edit mode on the sequence at library position
    // `position` (1 or more, as the library numbers its entries).
    virtual void editMIDI(int16_t position) = 0;
    // Opens the editor empty, in record mode.
    virtual void recMIDI() = 0;
    // Record mode with recording armed at once (the manager's quick record).
    virtual void quickRecord() = 0;
    // 0 none (not open), 1 recording a new sequence, 2 editing a library one.
    virtual int16_t editorMode() const = 0;
    // A close request as the window's close box makes it: a changed
    // sequence is asked about and handed to the library. True when the
    // editor is closed (or was not open), false when the operator kept it.
    virtual bool closeRequest() = 0;
    // The program ends with no one to ask: a changed sequence goes to a
    // copy of its own beside its file (in the program's folder for one never
    // saved), its file left as it was. The copy's path; empty when nothing
    // had changed or the copy failed (logged).
    virtual QString keepChangedSequence() = 0;
    // The file a changed sequence would be now, unstamped; empty when the
    // editor holds no change worth keeping.
    virtual QByteArray changedSequence() = 0;

    // ---- recording, reached by the MIDI input's dispatcher ----
    // Armed or recording: the dispatcher hands every message here.
    virtual bool seqRecording() const = 0;
    // One incoming message (status, data values, time stamp in ms on the
    // input's clock, taken when the message arrived).
    virtual void recIncoming(int32_t status, int32_t data1, int32_t data2, int32_t timestamp) = 0;
};

template <>
inline constexpr WindowId kWindowOf<ISeqEdit> = WindowId::SeqEdit;

}  // namespace zel
