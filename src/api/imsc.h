#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// MIDI Show Control window.
class IMSC {
public:
    virtual ~IMSC() = default;
    // Sends the show control events of the cue (its slot in the cue table).
    virtual void CueMSC(int16_t cue) = 0;
    virtual void updatemsc() = 0;
    virtual void DeleteAll() = 0;
    virtual void DeleteMSCEvent(int row, int16_t& cue) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IMSC> = WindowId::MSC;

}  // namespace zel
