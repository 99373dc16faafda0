#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// The Waveform Viewer.
class IwaveDisplay {
public:
    virtual ~IwaveDisplay() = default;
    // Opens the viewer on the event of `player` (1..16) in wave row `row`.
    virtual void displayWave(int16_t row, int16_t player) = 0;
    // A player was stopped: the viewer's own playback resets.
    virtual void stopPlayback() = 0;
    // The viewer's cursor follows its player's played position.
    virtual void updateposition() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IwaveDisplay> = WindowId::waveDisplay;

}  // namespace zel
