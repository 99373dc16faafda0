#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// Serial window.
class Iserial {
public:
    virtual ~Iserial() = default;
    // Sends the serial events of the cue (its slot in the cue table).
    virtual void cueSerial(int16_t cue) = 0;
    virtual void updateSerial() = 0;
    virtual void killcue(int16_t& group) = 0;
    // Deletes the cue's serial event `number` (from 1, in the cue's order, as
    // the expanded cue list's row of it keeps it).
    virtual void deleteQEvent(int number, int16_t& cue) = 0;
    virtual void openSerial() = 0;
    virtual void closeSerial() = 0;
    // Opens (actionOpen) or closes one slot's port with a port number and a
    // settings text not yet in the slot table; 0, or 2 when it failed (a
    // port that did not open included).
    virtual int16_t testSerial(int16_t slot, int16_t commPort, const QString& settings, bool actionOpen) = 0;
    // The serial window's port list takes the four slot names again.
    virtual void updateSerialNames() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Iserial> = WindowId::serial;

}  // namespace zel
