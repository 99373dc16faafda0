#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// MIDI output ports (a hidden window).
class Imidiout {
public:
    virtual ~Imidiout() = default;
    virtual void ALLNOTESOFF() = 0;
    virtual void MIDISendMMC(int16_t command) = 0;
    virtual void OpenMIDI() = 0;
    virtual void closeMIDI() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Imidiout> = WindowId::midiout;

}  // namespace zel
