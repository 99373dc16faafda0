// Operations on every active player at once: Pause All, Resume All and the
// fast wind forward or back while a wind button is held.
//
// A Multi Sync group (the players one cue started together) stays in step:
// its members wait at one point in time, each at its own data rate, and
// start again one straight after the other, nothing in between.

#include "api/idslist.h"
#include "api/idsmixer.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/playergroups.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace zel {

namespace ZelDSound {

int32_t dataRate(int player) {
    const PlayerWave& w = wave(player);
    if (w.bufferBytes != kWholeFileBuffer && w.bufferBytes > 0) return w.bufferBytes;
    const int rate = playerBuffer(player).format().bytesPerSecond();
    if (rate <= 0) throw std::runtime_error("the player's buffer has no data rate");
    return rate;
}

double playPosition(int player) {
    PlayerWave& w = wave(player);
    // A whole-file buffer's cursor is the data offset itself.
    if (w.bufferBytes == kWholeFileBuffer) return double(playerBuffer(player).position());
    if (w.streamEndOffset != -1) updateEndPosition(player);
    else updatePlayPosition(player);
    return double(w.playPosBytes);
}

int32_t roundEven(double x) {
    const double r = std::nearbyint(x);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        throw std::overflow_error("out of the 32-bit range");
    return static_cast<int32_t>(r);
}

std::vector<std::vector<int16_t>> syncGroups(const std::vector<int16_t>& players) {
    std::vector<std::vector<int16_t>> groups;
    std::vector<int16_t> roots;
    for (int16_t p : players) {
        const int16_t root = wavePlayers().playerStatus.at(std::size_t(p)).rootCue;
        std::size_t g = 0;
        while (g < roots.size() && roots[g] != root) ++g;
        if (g == roots.size()) {
            roots.push_back(root);
            groups.emplace_back();
        }
        groups[g].push_back(p);
    }
    return groups;
}

}  // namespace ZelDSound

namespace {

using namespace players;

constexpr int kWindTickMs = 100;
constexpr int16_t kWindTicksMost = 180;

// Seconds of sound per wind tick, by the ticks since the press.
int32_t windMultiplier(int16_t ticks) {
    if (ticks < 38) return 2;
    if (ticks < 62) return 4;
    if (ticks < 125) return 6;
    if (ticks < 175) return 10;
    return 20;
}

int32_t checked(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("out of the 32-bit range");
    return static_cast<int32_t>(v);
}

// x wrapped into the data of a looping player; `zeroWraps` also takes 0 to
// the end (a group's common point), as the release computes it.
int32_t wrapped(int32_t x, int32_t size, bool zeroWraps) {
    if (size <= 0) return x;
    int32_t r = x % size;
    if (r < 0 || (zeroWraps && r == 0)) r += size;
    return r;
}

// Moves a released player. A streamed file cannot be primed inside its last
// second: a target there plays from one second before the end, as a start
// point there does.
void moveTo(int16_t p, int32_t x, bool paused) {
    const ZelDSound::PlayerWave& w = ZelDSound::wave(p);
    const int32_t frame = std::max(1, w.blockAlign);
    // A whole-file buffer ends one byte short of the data: its last frame
    // is the furthest place in it.
    const int32_t room = w.bufferBytes == ZelDSound::kWholeFileBuffer ? frame : w.bufferBytes;
    const int32_t last = (w.wavDataSize - room) - (w.wavDataSize - room) % frame;
    if (x > last) x = std::max(last, 0);
    ZelDSound::seekPlayer(p, x, paused);
}

}  // namespace

void WaveEngine::refreshListAndMixer() {
    attempt([] {
        if (registry().windowShown(WindowId::dslist)) win<Idslist>().updatedslist();
    });
    attempt([] {
        if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>().updateMixer();
    });
}

void WaveEngine::startTogether(const std::vector<int16_t>& players) {
    // Back to back: the sound layer takes plays issued without a return to
    // the event loop as one batch.
    for (int16_t m : players) attempt([&] { ZelDSound::pauseResumePlayer(m, true); });
    for (int16_t m : players)
        attempt([&] {
            status(m).paused = false;
            if (m == shownPlayer) showTransport(TransportState::Playing);
        });
    for (int16_t m : players) releaseHeldFade(m);
}

// ---- Pause All and Resume All ----------------------------------------------

void WaveEngine::pauseAll() {
    std::vector<int16_t> synced;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (!active(p)) return;
            cuePausePlayer(p);
            if (p == shownPlayer) showTransport(TransportState::Paused);
            if (status(p).multiSync) synced.push_back(p);
        });
    std::vector<std::vector<int16_t>> groups;
    attempt([&] { groups = ZelDSound::syncGroups(synced); });
    for (const auto& group : groups)
        attempt([&] {
            const int16_t first = group.front();
            const double t = ZelDSound::playPosition(first) / ZelDSound::dataRate(first);
            for (int16_t m : group)
                attempt([&] {
                    int32_t x = ZelDSound::roundEven(t * ZelDSound::dataRate(m));
                    ZelDSound::seekPlayer(m, x, true);
                });
        });
    // Every fade stands still where it is; enableFadeTimer lets it go on
    // without counting the time it stood.
    attempt([&] { fadetimer->setEnabled(false); });
    refreshListAndMixer();
}

void WaveEngine::resumeAll() {
    std::vector<int16_t> synced;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (!active(p) || !status(p).paused) return;
            if (!status(p).multiSync) {
                cueResumePlayer(p);
                if (p == shownPlayer) showTransport(TransportState::Playing);
            } else {
                synced.push_back(p);
            }
        });
    std::vector<int16_t> order;
    attempt([&] {
        for (const auto& group : ZelDSound::syncGroups(synced)) order.insert(order.end(), group.begin(), group.end());
    });
    startTogether(order);
    bool any = false;
    for (int16_t p = 1; p <= kPlayerCount; ++p) attempt([&] { any = any || wp().playerFading.at(ix(p)); });
    if (any) attempt([&] { enableFadeTimer(); });
    refreshListAndMixer();
}

// ---- The fast wind -----------------------------------------------------------

void WaveEngine::searchforward() {
    windForward = true;
    startSearch();
}

void WaveEngine::searchBack() {
    windForward = false;
    startSearch();
}

void WaveEngine::startSearch() {
    windPlayers.clear();
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            windRecorded_.at(ix(p)) = false;
            if (active(p)) windPlayers.push_back(p);
        });
    windCount = static_cast<int16_t>(windPlayers.size());
    if (windPlayers.empty()) return;
    for (int16_t p : windPlayers)
        attempt([&] {
            WindRecord& r = windState.at(ix(p));
            r.windPos = ZelDSound::roundEven(ZelDSound::playPosition(p));
            r.shownPos = r.windPos;
            windRecorded_.at(ix(p)) = true;
            const int64_t second = ZelDSound::dataRate(p);
            r.windPos = checked(int64_t(r.windPos) + (windForward ? second : -second));
        });
    windTicks = 1;
    windStepsDone_ = 0;
    windStart_ = platform().clock().now();
    attempt([&] { searchTimer->setEnabled(true); });
    attempt([] { win<Idslist>().enSearchMode(); });
    positionHeld = true;
}

void WaveEngine::searchTimer_Timer() {
    const Ticking ticking(ticking_, "wind tick");
    const std::chrono::nanoseconds interval = std::chrono::milliseconds(kWindTickMs);
    const int64_t due = (platform().clock().now() - windStart_ + interval / 2) / interval;
    while (windStepsDone_ < due) {
        ++windStepsDone_;
        windStep();
    }
}

void WaveEngine::windStep() {
    if (windTicks < kWindTicksMost) ++windTicks;
    const int32_t multiplier = windMultiplier(windTicks);
    for (int16_t p : windPlayers)
        attempt([&] { windState.at(ix(p)).windStep = checked(int64_t(multiplier) * ZelDSound::dataRate(p)); });
    for (int16_t p : windPlayers)
        attempt([&] {
            WindRecord& r = windState.at(ix(p));
            const PlayerStatus& ps = status(p);
            // A move that would leave 32 bits is skipped: the position stops growing there.
            r.windPos = checked(int64_t(r.windPos) + (windForward ? r.windStep : -int64_t(r.windStep)));
            r.shownPos = ps.loop != 0 ? wrapped(r.windPos, ps.dataSize, false) : r.windPos;
            r.windSecs = ZelDSound::roundEven(double(r.shownPos) / ZelDSound::dataRate(p));
            attempt([&] { win<Idslist>().searchUpdate(p, r.shownPos, r.windSecs); });
            attempt([&] { searchUpdate(p, r.shownPos, r.windSecs); });
        });
}

void WaveEngine::searchUpdate(int16_t plyr, int32_t searchpos, int32_t clockpos) {
    try {
        if (plyr != shownPlayer || !active(plyr)) return;
        const ZelDSound::PlayerWave& w = ZelDSound::wave(plyr);
        const int32_t length = static_cast<int32_t>(w.playLengthBytes);
        // Below 0 the bar keeps its last value, and the time text with it.
        if (searchpos < 0) return;
        display_.barMax = length;
        display_.barValue = length > searchpos ? searchpos : length;
        const PlayerStatus& ps = status(plyr);
        display_.position = playerTime(clockpos) + QStringLiteral(" / ") + playerTime(ps.lengthMins * 60 + ps.lengthSecs);
        emit displayChanged();
    } catch (...) {
        logSkipped();
    }
}

void WaveEngine::StopSearch() {
    attempt([&] { searchTimer->setEnabled(false); });
    windPlayers.clear();
    std::vector<int16_t> synced, singles;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            // A player started during the wind has no record of it: it plays on untouched.
            if (!active(p) || !windRecorded_.at(ix(p))) return;
            windRecorded_.at(ix(p)) = false;
            attempt([&] { ZelDSound::pauseResumePlayer(p, false); });
            const int32_t s = windState.at(ix(p)).shownPos;
            const PlayerStatus& ps = status(p);
            if (s > 0 && int64_t(s) + ps.dataStart < ps.dataEnd) {
                windPlayers.push_back(p);
                (ps.multiSync ? synced : singles).push_back(p);
            } else {
                stopfile(p);
            }
        });
    windCount = static_cast<int16_t>(windPlayers.size());
    std::vector<std::vector<int16_t>> groups;
    attempt([&] { groups = ZelDSound::syncGroups(synced); });
    for (const auto& group : groups)
        attempt([&] {
            const int16_t first = group.front();
            const int64_t t = ZelDSound::roundEven(double(windState.at(ix(first)).windPos) / ZelDSound::dataRate(first));
            for (int16_t m : group)
                attempt([&] {
                    const PlayerStatus& ps = status(m);
                    int32_t x = checked(t * ZelDSound::dataRate(m));
                    if (ps.loop != 0) x = wrapped(x, ps.dataSize, true);
                    moveTo(m, x, true);
                });
        });
    for (int16_t p : singles)
        attempt([&] {
            const PlayerStatus& ps = status(p);
            int32_t x = windState.at(ix(p)).windPos;
            if (ps.loop != 0) x = wrapped(x, ps.dataSize, false);
            moveTo(p, x, ps.paused);
        });
    for (const auto& group : groups) {
        std::vector<int16_t> playing;
        for (int16_t m : group)
            attempt([&] {
                if (!status(m).paused) playing.push_back(m);
            });
        for (int16_t m : playing) attempt([&] { ZelDSound::resumePlayer(m); });
    }
    attempt([] { win<Idslist>().disSearchMode(); });
    positionHeld = false;
}

}  // namespace zel
