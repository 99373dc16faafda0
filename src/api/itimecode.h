#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// MIDI timecode: the received and shown time and the timecode triggers.
class Itimecode {
public:
    virtual ~Itimecode() = default;
    // Rebuilds tcDict from the cues.
    virtual void buildTCTable() = 0;
    // One quarter-frame piece (the data byte of an F1 message).
    virtual void qframe(int32_t mididata) = 0;
    // A full frame: hours with rate bits, minutes, seconds and frames as
    // two-digit hexadecimal texts.
    virtual void fframe(const QString& hours, const QString& mins, const QString& secs, const QString& frames) = 0;
    virtual void advanceFrame() = 0;
    virtual void showTimecode() = 0;
    virtual void addMtcOffset() = 0;
    virtual void checkTimecodeTrigger() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Itimecode> = WindowId::timecode;

}  // namespace zel
