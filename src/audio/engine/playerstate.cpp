#include "audio/engine/playerstate.h"

#include <stdexcept>

namespace zel {

void FadingFlags::assign(std::size_t count, bool on) {
    auto& flags = processValues().playerFading;
    if (count > flags.size()) throw std::out_of_range("more players than fading flags");
    flags.fill(on);
}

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
