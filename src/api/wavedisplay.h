#pragma once
#include "api/windowof.h"

namespace zel {

// The Waveform Viewer.
class IwaveDisplay {
public:
    virtual ~IwaveDisplay() = default;
    // A player was stopped: the viewer's own playback resets.
    virtual void stopPlayback() = 0;
    // The viewer's cursor follows its player's played position.
    virtual void updateposition() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IwaveDisplay> = WindowId::waveDisplay;

}  // namespace zel
