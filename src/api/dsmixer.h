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
    // A Control Change from the MIDI input: moves fader strip `controller`
    // to `value` while the mixer's external MIDI control is switched on.
    virtual void midiFader(int16_t controller, int16_t value) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IDSMixer> = WindowId::DSMixer;

}  // namespace zel
