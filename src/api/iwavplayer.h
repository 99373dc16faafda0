#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// Media player window.
class IWavPlayer {
public:
    virtual ~IWavPlayer() = default;
    // Fires the media event of the cue (its slot in the cue table): plays it
    // when it autoplays. The file boxes show the selected cue, so they take
    // the cue's file only when it is the selected one.
    virtual void CueWave(int16_t cue) = 0;
    virtual void Preload() = 0;
    virtual void stopwave() = 0;
    virtual void SelWave() = 0;
    virtual void Clear_click() = 0;
    // A command to one of the two media controls (1 or 2), with a file name.
    virtual void MMControl(int16_t control, const QString& command, const QString& fileName) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IWavPlayer> = WindowId::WavPlayer;

}  // namespace zel
