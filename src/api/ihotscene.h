#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Hot cues window.
class Ihotscene {
public:
    virtual ~Ihotscene() = default;
    virtual void HotKeyPress(int16_t keyAscii) = 0;
    // Called when a cue is deleted, after the show data has let go of it
    // (unassignHotButtonsOf): redraws the buttons.
    virtual void deletecueassign(int16_t& cue) = 0;
    virtual void updatebuttons() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Ihotscene> = WindowId::hotscene;

}  // namespace zel
