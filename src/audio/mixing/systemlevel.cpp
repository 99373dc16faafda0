/*
 * Turns fader positions into the stored master level and back, and has the wave engine re-apply
 * player volumes after a move.
 */
#include "audio/mixing/systemlevel.h"

#include "audio/engine/levellaw.h"
#include "audio/engine/zeldsound.h"
#include "audio/mixing/mixerengine.h"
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

void apply() { ZelDSound::reapplyPlayerLevels(); }

// The level is clamped and negated on the way in: -20 reaches dbToFader as 20, and -150 as 100.
int positionOf(double level) {
    return std::clamp(roundHalfEven(ZelDSound::dbToFader(-std::clamp(level, -100.0, 0.0))), 0, 100);
}

}  // namespace zel::systemlevel
