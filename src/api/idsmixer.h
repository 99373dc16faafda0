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
    // Moves a strip's fader (0..100) or pan (-100..100) to follow the
    // WavPlayer window, showing the strip's level, without feeding the move
    // back into the player or the cue.
    virtual void setFaderLinkNP(int16_t strip, double level) = 0;
    virtual void setPanLinkNP(int16_t strip, double pan) = 0;
    // The mixer's link-to-output mode: an idle player's edits move its strip.
    virtual bool linkToOutput() const = 0;
    // Refreshes the strip of player `chan` (1..16) from the player, or from
    // the selected cue for an idle player in link mode.
    virtual void updateChannel(int16_t chan) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IDSMixer> = WindowId::DSMixer;

}  // namespace zel
