// The fade engine of the WavPlayer window: fades of a player's level, and
// with it its pan, from where the player is to a target in steps of the fade
// timer's interval.
//
// A fade keeps the step count and the per-step values it was set up with;
// what the clock decides is only how many of those steps are due. Each step
// falls due one interval after the one before, counted from the fade's start
// (half an interval early counts as due, so a tick that comes a little
// early does not hold a step back a whole interval). A tick does every step
// that is due, so a late tick catches up and a fade of N steps ends about
// N intervals after it started however the ticks come.

#include "api/iclist.h"
#include "api/idsmixer.h"
#include "api/idslist.h"
#include "core/win.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace zel {

namespace {

using namespace players;

std::vector<bool>::reference fading(int p) { return wp().playerFading.at(ix(p)); }

constexpr int16_t kTickCeiling = std::numeric_limits<int16_t>::max();

using ZelDSound::decimalValue;

// A step count for the display: rounded, halves to even, within 16 bits.
int16_t stepCount(float n) {
    const double r = std::nearbyint(static_cast<double>(n));
    if (!(r >= 0)) return 0;
    return r > kTickCeiling ? kTickCeiling : static_cast<int16_t>(r);
}

int16_t panValue(double pan) { return static_cast<int16_t>(std::clamp(pan, -100.0, 100.0)); }

}  // namespace

int WaveEngine::fadeInterval() const {
    const int ms = fadetimer ? fadetimer->interval() : 0;
    return ms > 0 ? ms : 50;
}

// ---- Set-ups ---------------------------------------------------------------

void WaveEngine::beginFade(int16_t p) {
    fading(p) = true;
    fadeHeld_.at(ix(p)) = false;
    fadeStart.at(ix(p)) = platform().clock().now();
    fadeDone.at(ix(p)) = 0;
    ++fadeSetups.at(ix(p));
    enableFadeTimer();
}

void WaveEngine::enableFadeTimer() {
    if (fadetimer->enabled()) return;
    const auto now = platform().clock().now();
    const std::chrono::milliseconds interval(fadeInterval());
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (fading(p)) fadeStart.at(ix(p)) = now - interval * fadeDone.at(ix(p));
        });
    fadetimer->setEnabled(true);
}

void WaveEngine::startCueFade(int16_t p, int16_t cue) {
    // A copy: the auto-follow of a stop below may run another cue.
    const WavEvent e = wavEvents(p, eventRow);
    float n = 0;
    attempt([&] { n = static_cast<float>(decimalValue(e.fadeTime) * 1000.0 / fadeInterval()); });
    // A reading that fails counts as a change.
    bool needed = true;
    attempt([&] {
        needed = ZelDSound::getPlayerLevel(p) != e.level ||
                 ZelDSound::getPlayerPan(p) != static_cast<float>(e.pan);
    });
    if (!needed) n = 0;
    attempt([&] { status(p).lastCue = cue; });

    if (n != 0) {
        attempt([&] { levelStep.at(ix(p)) = (e.level - ZelDSound::getPlayerLevel(p)) / n; });
        attempt([&] { panStep.at(ix(p)) = (e.pan - ZelDSound::getPlayerPan(p)) / n; });
        attempt([&] { levelTarget.at(ix(p)) = e.level; });
        attempt([&] { panTarget.at(ix(p)) = e.pan; });
        attempt([&] { beginFade(p); });
        attempt([&] { fadeLevel.at(ix(p)) = ZelDSound::getPlayerLevel(p); });
        attempt([&] { fadePan.at(ix(p)) = ZelDSound::getPlayerPan(p); });
        attempt([&] { wp().fadeSteps.at(ix(p)) = stepCount(n); });
        attempt([&] { wp().fadeTick.at(ix(p)) = 0; });
        attempt([&] { status(p).fadeTime = e.fadeTime; });
    } else {
        attempt([&] { applyLevel(p, e.level); });
        attempt([&] { ZelDSound::setPlayerPan(e.pan, p); });
        attempt([&] { fading(p) = false; });
        if (e.level == 100) attempt([&] { stopfile(p); });
    }
    if (e.autoFollow) attempt([&] { autoArm.at(ix(p)) = zel::show().cueList.at(ix(cue)).wavRow; });
}

void WaveEngine::fadeToSilence(int16_t p, double fadeTime) {
    const float n = static_cast<float>(1000.0 / fadeInterval() * fadeTime);
    attempt([&] { levelStep.at(ix(p)) = (100 - ZelDSound::getPlayerLevel(p)) / n; });
    attempt([&] { levelTarget.at(ix(p)) = 100; });
    attempt([&] { panStep.at(ix(p)) = 0; });
    attempt([&] { panTarget.at(ix(p)) = ZelDSound::getPlayerPan(p); });
    attempt([&] { beginFade(p); });
    attempt([&] { fadeLevel.at(ix(p)) = ZelDSound::getPlayerLevel(p); });
    attempt([&] { fadePan.at(ix(p)) = ZelDSound::getPlayerPan(p); });
    attempt([&] { wp().fadeSteps.at(ix(p)) = stepCount(n); });
    attempt([&] { wp().fadeTick.at(ix(p)) = 0; });
    attempt([&] { status(p).fadeTime = static_cast<float>(fadeTime); });
}

// A fade to silence of a player that is already silent has no step to take
// and would never end, keeping the player marked fading (and the next
// Escape spent on cancelling it): it ends at once at silence.
void WaveEngine::endStillFades(const std::vector<int16_t>& players) {
    for (int16_t p : players)
        attempt([&] {
            const double step = levelStep.at(ix(p));
            if (!fading(p) || step > 0 || step < 0 || panStep.at(ix(p)) != 0) return;
            attempt([&] { applyLevel(p, 100); });
            attempt([&] { showLevel(p, 100); });
            fading(p) = false;
            refreshOverview();
            stopfile(p);
        });
}

void WaveEngine::fadeAllAudio(double fadeTime) {
    std::vector<int16_t> faded;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (!wp().playerActive.at(ix(p))) return;
            fadeToSilence(p, fadeTime);
            faded.push_back(p);
        });
    refreshOverview();
    endStillFades(faded);
}

bool WaveEngine::stopping(int16_t p) const {
    const uint64_t setup = stopFadeSetup.at(ix(p));
    return setup != 0 && fading(p) && fadeSetups.at(ix(p)) == setup;
}

void WaveEngine::smoothStop(double fadeTime) {
    bool underway = false;
    for (int16_t p = 1; p <= kPlayerCount; ++p) attempt([&] { underway = underway || stopping(p); });
    if (underway) {
        stopallplayers();
        return;
    }
    const std::vector<uint64_t> before = fadeSetups;
    fadeAllAudio(fadeTime);
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (fading(p) && fadeSetups.at(ix(p)) != before.at(ix(p))) stopFadeSetup.at(ix(p)) = fadeSetups.at(ix(p));
        });
}

void WaveEngine::autoFadePlayer(double fadeTime, int16_t player) {
    attempt([&] {
        if (!wp().playerActive.at(ix(player))) return;
        fadeToSilence(player, fadeTime);
        refreshOverview();
        endStillFades({player});
    });
}

// ---- The tick --------------------------------------------------------------

void WaveEngine::fadetimer_Timer() {
    const Ticking ticking(ticking_, "fade tick");
    // A fade on a lost device ends with its player, never with an auto-follow.
    attempt([&] { noticeLostDevices(); });
    bool any = false;
    const auto now = platform().clock().now();
    const std::chrono::nanoseconds interval = std::chrono::milliseconds(fadeInterval());
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (!fading(p)) return;
            any = true;
            if (fadeHeld_.at(ix(p))) return;
            const int64_t due = (now - fadeStart.at(ix(p)) + interval / 2) / interval;
            while (fading(p) && fadeDone.at(ix(p)) < due) endStep(p, fadeStep(p));
        });
    if (!any) attempt([&] { fadetimer->setEnabled(false); });
}

// One step of player p: the level part, the pan part and the count. The
// player's stop and the auto-follow wait until the step is done (endStep),
// so that the next cue, which may act on this player, finds it finished.
WaveEngine::StepEnd WaveEngine::fadeStep(int16_t p) {
    StepEnd end;
    const std::size_t i = ix(p);
    const double ls = levelStep.at(i);
    const double target = levelTarget.at(i);
    if (ls > 0) {
        if (fadeLevel.at(i) + ls > target) {
            attempt([&] { applyLevel(p, target); });
            attempt([&] { showLevel(p, target); });
            end.stop = target == 100;
            fading(p) = false;
            refreshOverview();
            end.follow = true;
        } else {
            fadeLevel.at(i) += ls;
            attempt([&] { applyLevel(p, fadeLevel.at(i)); });
            attempt([&] { showLevel(p, fadeLevel.at(i)); });
            if (fadeLevel.at(i) >= target) {
                fading(p) = false;
                end.stop = target == 100;
                refreshOverview();
                end.follow = true;
            }
        }
    } else if (ls < 0) {
        if (fadeLevel.at(i) + ls >= target) {
            // Reaching the target exactly does not end the fade; the next step does.
            fadeLevel.at(i) += ls;
            attempt([&] { applyLevel(p, fadeLevel.at(i)); });
            attempt([&] { showLevel(p, fadeLevel.at(i)); });
        } else {
            attempt([&] { applyLevel(p, target); });
            attempt([&] { showLevel(p, target); });
            fading(p) = false;
            end.follow = true;
            refreshOverview();
        }
    }

    const double ps = panStep.at(i);
    const double panEnd = panTarget.at(i);
    auto panMoves = [&] {
        fadePan.at(i) += ps;
        attempt([&] { ZelDSound::setPlayerPan(panValue(std::floor(fadePan.at(i))), p); });
        attempt([&] { showPan(p, fadePan.at(i)); });
    };
    auto panEnds = [&] {
        attempt([&] { ZelDSound::setPlayerPan(panValue(std::nearbyint(panEnd)), p); });
        attempt([&] { showPan(p, panEnd); });
        // A fade that moves only the pan ends with it.
        if (fadeLevel.at(i) == target) fading(p) = false;
        end.follow = true;
        refreshOverview();
    };
    if (ps > 0) {
        if (fadePan.at(i) + ps > panEnd) panEnds();
        else panMoves();
    } else if (ps < 0) {
        if (fadePan.at(i) + ps >= panEnd) panMoves();
        else panEnds();
    }

    int16_t& tick = wp().fadeTick.at(i);
    if (tick < kTickCeiling) ++tick;
    ++fadeDone.at(i);
    return end;
}

void WaveEngine::endStep(int16_t p, StepEnd end) {
    // stopfile fires an armed auto-follow itself; the cue it fires (at once
    // from completeFades, posted from the tick) may arm this player anew,
    // and that arm is not fired here.
    if (end.stop) attempt([&] { stopfile(p); });
    else if (end.follow) fireAutoFollow(p);
}

// ---- Ending and stopping fades ---------------------------------------------

void WaveEngine::completeFades() {
    std::vector<std::pair<int16_t, uint64_t>> running;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (fading(p)) running.emplace_back(p, fadeSetups.at(ix(p)));
        });
    // Only the fades running now: a fade that an auto-follow starts on the
    // way runs its course.
    for (const auto& [p, setup] : running)
        attempt([&, p = p, setup = setup] {
            if (!fading(p) || fadeSetups.at(ix(p)) != setup) return;
            const double target = levelTarget.at(ix(p));
            const double pan = panTarget.at(ix(p));
            // The stored level is the fade's end too: the mixer reads it.
            attempt([&] { applyLevel(p, target); });
            attempt([&] { ZelDSound::setPlayerPan(panValue(std::nearbyint(pan)), p); });
            attempt([&] { showLevel(p, target); });
            attempt([&] { showPan(p, pan); });
            fading(p) = false;
            refreshOverview();
            endStep(p, StepEnd{target == 100, true});
        });
    bool any = false;
    for (int16_t p = 1; p <= kPlayerCount; ++p) attempt([&] { any = any || fading(p); });
    if (!any) attempt([&] { fadetimer->setEnabled(false); });
}

void WaveEngine::releaseHeldFade(int16_t p) {
    attempt([&] {
        prepared_.at(ix(p)) = false;
        if (!fadeHeld_.at(ix(p))) return;
        fadeHeld_.at(ix(p)) = false;
        if (!fading(p)) return;
        // The fade's clock counts from now, as if its stored ticks had just been done.
        fadeStart.at(ix(p)) = platform().clock().now() - std::chrono::milliseconds(fadeInterval()) * fadeDone.at(ix(p));
        enableFadeTimer();
    });
}

void WaveEngine::stopFade(int16_t player) {
    attempt([&] { fading(player) = false; });
}

// ---- Levels, strips and the overview ---------------------------------------

void WaveEngine::applyLevel(int16_t p, double level) {
    PlayerStatus& ps = status(p);
    // A muted or solo-silenced strip keeps its buffer silent; the level is
    // only recorded, for the mixer to restore.
    if (!(ps.mute || ps.soloSilenced)) attempt([&] { ZelDSound::setPlayerLevel(ZelDSound::faderToDB(level), p); });
    ps.level = level;
}

void WaveEngine::showLevel(int16_t p, double level) {
    if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>().changeFader(p, level);
}

void WaveEngine::showPan(int16_t p, double pan) {
    if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>().changePan(p, pan);
}

void WaveEngine::refreshOverview() {
    attempt([] {
        if (registry().windowShown(WindowId::dslist)) win<Idslist>().updatedslist();
    });
}

void WaveEngine::fireAutoFollow(int16_t p) {
    attempt([&] {
        if (autoArm.at(ix(p)) == 0) return;
        autoArm.at(ix(p)) = 0;
        if (ticking_ == 0) {
            win<Iclist>().cueadvance();
            return;
        }
        // Inside a tick the GO is posted: a box it opens, or the cue it
        // fires, must not hold up the players' service.
        post([] { attempt([] { win<Iclist>().cueadvance(); }); });
    });
}

}  // namespace zel
