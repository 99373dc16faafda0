/*
 * Asks the MIDI mapper window to update its names, with kWindowOf supplying the window's id.
 */
#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

class IMIDIMapper {
public:
    virtual ~IMIDIMapper() = default;
    virtual void UpdateMIDINames() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IMIDIMapper> = WindowId::MIDIMapper;

}  // namespace zel
