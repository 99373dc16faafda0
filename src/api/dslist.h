#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Wave player overview.
class Idslist {
public:
    virtual ~Idslist() = default;
    virtual void updatedslist() = 0;
    virtual void redrawDSlist() = 0;
    // The player pop-up's commands on the overview's selected player.
    virtual void menuStop() = 0;
    virtual void menuPause() = 0;
    // Fades the player out over 7.0 seconds and stops it.
    virtual void menuFade() = 0;
    virtual void cancelFade() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Idslist> = WindowId::dslist;

}  // namespace zel
