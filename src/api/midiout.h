#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// MIDI output ports (a hidden window).
class Imidiout {
public:
    virtual ~Imidiout() = default;
    virtual void ALLNOTESOFF() = 0;
    virtual void EveryNoteOff() = 0;
    virtual void resetcontrollers() = 0;
    virtual void MIDISendMMC(int16_t command) = 0;
    // One short message at once; port "B" is port B, every other text port A.
    virtual void MIDISendNow(int32_t Smessage, int32_t Sdata1, int32_t Sdata2, const QString& port) = 0;
    virtual void OpenMIDI() = 0;
    virtual void closeMIDI() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Imidiout> = WindowId::midiout;

}  // namespace zel
