#pragma once
#include "api/windowof.h"

namespace zel {

// The MIDI Keyzone Explorer (zoneExplorer): the keys of one channel with
// their descriptions. UI thread only.
class IzoneExplorer {
public:
    virtual ~IzoneExplorer() = default;
    // Opens the explorer for picking a key for the MIDI Command window.
    virtual void showFromMC() = 0;
    // Opens the explorer for picking a key for the sequence event dialog;
    // a double-clicked key goes to seqDiag.ZoneExploreInput.
    virtual void showFromSE() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IzoneExplorer> = WindowId::zoneExplorer;

}  // namespace zel
