#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// Sequence players window.
class ImidiSeq {
public:
    virtual ~ImidiSeq() = default;
    virtual void cuePlay() = 0;
    virtual void updateSeqView() = 0;
    virtual void stopAllSeq() = 0;
    virtual void killcue(int16_t& block) = 0;
    virtual void cueDelete(const QString& player) = 0;
    // The sequence editor's recording, reached through the sequence
    // subsystem's window: whether it records now, and one incoming message
    // for it (status, data values, time stamp in ms on the input's clock).
    virtual bool seqRecording() const = 0;
    virtual void recIncoming(int32_t status, int32_t data1, int32_t data2, int32_t timestamp) = 0;
};

template <>
inline constexpr WindowId kWindowOf<ImidiSeq> = WindowId::midiSeq;

}  // namespace zel
