#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// MIDI Input Monitor: one row per dispatched message while it is open.
class ImidiMonitor {
public:
    virtual ~ImidiMonitor() = default;
    // nMsg: the status; sysBuffer: the SysEx text (empty for other
    // messages); timestamp: the stamp in ms as decimal text.
    virtual void receiveInput(int32_t nMsg, int32_t data1, int32_t data2, const QString& sysBuffer,
                              const QString& timestamp) = 0;
};

template <>
inline constexpr WindowId kWindowOf<ImidiMonitor> = WindowId::midiMonitor;

}  // namespace zel
