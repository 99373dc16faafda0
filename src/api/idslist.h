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
    // The stream tick's refresh of positions, times and fade progress.
    virtual void updateposition() = 0;
    // A fast wind runs: the rows show wound positions instead of their own.
    virtual void enSearchMode() = 0;
    virtual void disSearchMode() = 0;
    // A player's wound position: searchpos in bytes, clockpos in seconds.
    virtual void searchUpdate(int16_t plyr, int32_t searchpos, int32_t clockpos) = 0;
    // Every row from the players' state after a snapshot recall.
    virtual void updateSnapShot() = 0;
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
