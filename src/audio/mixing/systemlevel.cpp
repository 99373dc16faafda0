#include "audio/mixing/systemlevel.h"

#include "audio/engine/levellaw.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/zeldsound.h"
#include "audio/mixing/mixer.h"
#include "core/attempt.h"
#include "core/settings.h"

#include <algorithm>

namespace zel::systemlevel {

QString readout(int position) { return mixerLevelText(position); }

void moved(int position) {
    // The level is what the read-out shows, so it has one decimal.
    const double level = readout(std::clamp(position, 0, 100)).toDouble();
    if (ZelDSound::outputsMuted()) {
        ZelDSound::state().savedMasterLevel = level;
        return;
    }
    settings().masterLevel = level;
    apply();
}

void apply() {
    WavePlayers& players = wavePlayers();
    for (int p = 1; p <= kPlayerCount; ++p) {
        if (!players.playerActive.at(static_cast<std::size_t>(p))) continue;
        const double attenuation = players.playerAtten.at(static_cast<std::size_t>(p));
        attempt([&] { ZelDSound::setPlayerLevel(attenuation, p); });
    }
}

int positionOf(double level) {
    return std::clamp(roundHalfEven(ZelDSound::dbToFader(-std::clamp(level, -100.0, 0.0))), 0, 100);
}

}  // namespace zel::systemlevel
