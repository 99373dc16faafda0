/*
 * Sizes the wave players' live state, wiping whatever it held, and hands out the one process-wide
 * instance, built idle on first use.
 */
#include "audio/engine/playerstate.h"

namespace zel {

void WavePlayers::resize(int playerCount) {
    const auto n = static_cast<std::size_t>(playerCount) + 1;
    playerStatus.assign(n, PlayerStatus{});
    playerActive.assign(n, false);
    playerFading.assign(n, false);
    fadeTick.assign(n, 0);
    fadeSteps.assign(n, 0);
    playerAtten.assign(n, 0.0);
}

WavePlayers& wavePlayers() {
    static WavePlayers players;
    return players;
}

}  // namespace zel
