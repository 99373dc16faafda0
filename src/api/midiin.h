#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// MIDI input port (a hidden window).
class Imidiin {
public:
    virtual ~Imidiin() = default;
    virtual void MIDIINOpen() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Imidiin> = WindowId::midiin;

}  // namespace zel
