#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// External trigger lists window.
class IextTrig {
public:
    virtual ~IextTrig() = default;
    virtual void updateTriglist() = 0;
    virtual void refreshTrigList() = 0;
    // Called when a cue is deleted, after the show data has let go of it
    // (dropTrigListReferences), while the cue still names its neighbours:
    // redraws the shown list.
    virtual void deletecueassign(int16_t& cue) = 0;
    virtual void fillCueNames() = 0;
    // Fires the next entry of trigger list 1..4 (a MIDI system trigger).
    virtual void fireTrigger(int16_t list) = 0;
    // A network master's trigger list moved: list 1..4 stands at that
    // position from now on (an entry of the list).
    virtual void netSetTrigger(int16_t list, int16_t position) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IextTrig> = WindowId::extTrig;

}  // namespace zel
