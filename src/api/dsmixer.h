#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Live mixer.
class IDSMixer {
public:
    virtual ~IDSMixer() = default;
    virtual void updateMixer() = 0;
    // Moves a strip's fader or pan without running the strip's own handlers.
    virtual void changeFader(int16_t strip, double level) = 0;
    virtual void changePan(int16_t strip, double pan) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IDSMixer> = WindowId::DSMixer;

}  // namespace zel
