/*
 * Abstract MIDI Command operations for callers that know only the interface; the specialisation at
 * the end ties it to its window id.
 */
#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// MIDI Command window.
class IMIDIControl {
public:
    virtual ~IMIDIControl() = default;
    virtual void CueMIDI() = 0;
    virtual void UpdateMIDI() = 0;
    // `cue` binds by non-const reference, so the caller needs an int16_t variable, not a literal.
    virtual QString getMixerPC(int16_t& cue) = 0;
    virtual void DeleteAll() = 0;
    virtual void DeleteMIDIEvent(int row, int16_t& cue) = 0;
    virtual void Device_Update() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IMIDIControl> = WindowId::MIDIControl;

}  // namespace zel
