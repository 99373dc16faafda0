// Player snapshots: the sixteen players captured into a slot of
// show().snapshots, and brought back from one: each player prepared paused
// from its root cue's event at the stored place, level and pan, its stored
// fade re-armed, then the prepared players started (Multi Sync groups
// together) and, when asked, the players idle in the snapshot stopped.
//
// A recall never fires a GO: every stop it makes disarms the player first.

#include "api/iclist.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/playergroups.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/text.h"
#include "core/win.h"
#include "platform/log.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace zel {

namespace {

using namespace players;

// The order matters: snapshotRestore skips everything below kPlaying. The numbers are also
// compared bare in snapshotlist.cpp and snapshotview.cpp, so a change here must be made there too.
enum StoredState : int16_t { kIdle = 0, kPlaying = 1, kFading = 2, kPaused = 3 };

// The slot, its players array grown to cover every player.
Snapshot& slot(int16_t n) {
    // Throws for a slot that does not exist; only the players array inside a slot is grown, not
    // the list of snapshots.
    Snapshot& s = show().snapshots.at(ix(n));
    if (s.players.size() < ix(kPlayerCount) + 1) s.players.resize(ix(kPlayerCount) + 1);
    return s;
}

// Read only: unlike slot it grows nothing, and it throws when the slot or its entry for the player
// is missing.
const PlayerSnapshot& stored(int16_t n, int16_t player) { return show().snapshots.at(ix(n)).players.at(ix(player)); }

// Out-of-range values stop at the limits instead of wrapping: 40000 gives 32767.
int16_t to16(double v) {
    const double r = std::nearbyint(v);
    return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// The locale's short date and its short time with seconds.
QString takenText(const QDateTime& when) {
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // A format that already has seconds is left alone. Otherwise they go in after the last m, so a
    // day-half marker stays at the end: "h:mm AP" becomes "h:mm:ss AP".
    if (!time.contains(QLatin1Char('s'))) {
        const qsizetype m = time.lastIndexOf(QLatin1Char('m'));
        if (m >= 0) time.insert(m + 1, QStringLiteral(":ss"));
    }
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(when.time(), time);
}

void refusal(const QString& text, const QString& title) {
    declarations::msgBox(text, MsgIcon::Critical, MsgButtons::OK, title);
}

}  // namespace

// ---- Take ------------------------------------------------------------------

void WaveEngine::fillSnapshot(int16_t snapshotNum) {
    // Works in passes over the players: states and positions first, so that the slower readings do
    // not spread them apart in time, then the details, then one common time for each sync group.
    // The cue, its link time and the clock come last. A step that fails is skipped and the rest is
    // still captured.
    Snapshot* s = nullptr;
    try {
        s = &slot(snapshotNum);
    } catch (...) {
        logSkipped();
        return;
    }
    std::vector<PlayerSnapshot>& players = s->players;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            PlayerSnapshot& P = players.at(ix(p));
            // Paused is tested before fading, so a player that is both is stored as paused and its
            // fade values are not captured.
            P.state = !active(p) ? kIdle : status(p).paused ? kPaused : wp().playerFading.at(ix(p)) ? kFading : kPlaying;
            if (P.state == kIdle) return;
            P.title = status(p).title;
            P.positionBytes = ZelDSound::roundEven(ZelDSound::playPosition(p));
        });
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            PlayerSnapshot& P = players.at(ix(p));
            // The slot may hold an earlier take, so an idle player's entry is blanked; otherwise
            // the old file would still be listed.
            if (P.state <= kIdle) {
                P.title.clear();
                P.positionText.clear();
                P.positionBytes = 0;
                P.rootCue = 0;
                return;
            }
            const PlayerStatus& ps = status(p);
            P.title = ps.title;
            P.dataSize = ps.dataSize;
            attempt([&] { P.level = static_cast<float>(ZelDSound::getPlayerLevel(p)); });
            attempt([&] { P.pan = to16(ZelDSound::getPlayerPan(p)); });
            P.rootCue = ps.rootCue;
            // In any other state the fade fields keep what an earlier take left in them; the
            // recall and the window read them only for state 2.
            if (P.state == kFading) {
                P.fadeTick = wp().fadeTick.at(ix(p));
                P.fadeSteps = wp().fadeSteps.at(ix(p));
                P.levelStep = levelStep.at(ix(p));
                P.panStep = panStep.at(ix(p));
                P.levelTarget = levelTarget.at(ix(p));
                P.panTarget = panTarget.at(ix(p));
                attempt([&] { P.fadeTime = ZelDSound::roundEven(ps.fadeTime); });
                if (P.fadeSteps != 0) attempt([&] { P.fadePercent = ZelDSound::roundEven(P.fadeTick / P.fadeSteps * 100); });
            }
            // Seconds at the file's own data rate, also for a file held whole.
            attempt([&] {
                // For example, 1,764,000 bytes at 176,400 bytes a second give 10 seconds.
                const int32_t secs = ZelDSound::roundEven(double(P.positionBytes) / ZelDSound::dataRate(p));
                P.positionText = playerTime(secs) + QStringLiteral(" / ") + twoDigits(ps.lengthMins) +
                                 QLatin1Char(':') + twoDigits(ps.lengthSecs);
            });
        });
    // The players one cue started together are stored at one point in time.
    std::vector<int16_t> synced;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (active(p) && status(p).multiSync) synced.push_back(p);
        });
    std::vector<std::vector<int16_t>> groups;
    attempt([&] { groups = ZelDSound::syncGroups(synced); });
    for (const auto& group : groups)
        attempt([&] {
            // The first member's time is read once and turned into bytes at each member's own
            // rate, replacing the positions of the first pass: 2.5 seconds are 441,000 bytes at
            // 176,400 a second and 220,500 at 88,200.
            const double t = ZelDSound::playPosition(group.front()) / ZelDSound::dataRate(group.front());
            for (int16_t m : group)
                attempt([&] { players.at(ix(m)).positionBytes = ZelDSound::roundEven(t * ZelDSound::dataRate(m)); });
        });
    // Comes before the link time, which is looked up through the cue stored here.
    attempt([&] { s->cue = cuePositions().currentCue; });
    attempt([&] {
        // A cue without a link time is stored with 0, and the cue list is not asked.
        const bool linked = show().cueList.at(ix(s->cue)).linkTime != 0;
        s->linkTime = linked ? static_cast<float>(win<Iclist>().getLinkTime()) : 0.0f;
    });
    attempt([&] { s->taken = takenText(QDateTime::currentDateTime()); });
}

// ---- Set-up ----------------------------------------------------------------

void WaveEngine::snapshotSetup(int16_t snapshotNum, int16_t player) {
    // Loads one player at its stored place, level and pan and leaves it paused for snapshotRestore
    // to start. Each check that fails returns before the player is marked prepared by this call.
    const QString number = QString::number(player);
    try {
        // Element 0 is a placeholder; the listed players begin at element 1.
        syncList.assign(1, 0);
        // Copied as well, since a reference into the snapshot list would dangle if the list were
        // changed while a box is open.
        const PlayerSnapshot P = stored(snapshotNum, player);
        const int16_t row = show().cueList.at(ix(P.rootCue)).wavRow;
        // A copy: a box below runs its own event loop, and cues may run in it.
        const WavEvent E = wavEvents(player, row);
        // An event without a title has no file to prepare; this returns before the player's
        // present sound is touched.
        if (E.title.isEmpty()) return;
        // Cuts the sound only. The player's state is left to stopfileALL on the refusals below, or
        // to the new load.
        if (active(player)) ZelDSound::playerBuffer(player).stop();
        int16_t buss = static_cast<int16_t>(bussNumber(E));
        // Busses count from 1, so the count itself is still in range: with 8 busses, 8 passes and
        // 9 is refused.
        if (buss > ZelDSound::bussCount(show().bussTable)) {
            // Its buffer is already cut: a player left active would show as
            // playing and be silent.
            if (active(player)) stopfileALL(player);
            refusal(QStringLiteral("Output devices have changed since this Snapshot was taken! Patch out of range. "
                                   "Playback failed."),
                    QStringLiteral("Output Patch Changed"));
            return;
        }
        // Ends the old fade before the new file is loaded; a stored one is begun later by
        // snapshotSetupFade.
        wp().playerFading.at(ix(player)) = false;
        // The stored position is a byte offset into one particular file, so it means nothing once
        // the cue names another.
        if (E.title != P.title) {
            // Here and in the refusals below the player is stopped before the box opens, because
            // the show runs on while the box waits.
            stopfileALL(player);
            refusal(QStringLiteral("Cuelist File saved for WavPlayer ") + number +
                        QStringLiteral(" has changed since this Snapshot was taken! Player will be excluded from "
                                       "Restore."),
                    QStringLiteral("File Changed"));
            return;
        }
        if (!QFileInfo(E.path).isFile()) {
            stopfileALL(player);
            refusal(QStringLiteral("File moved or corrupt for WavPlayer ") + number +
                        QStringLiteral(" since this Snapshot was taken! Player excluded from Restore."),
                    QStringLiteral("File missing"));
            return;
        }
        ZelDSound::loadWaveToBuffer(E.path, player, buss, P.positionBytes);
        // Only a shorter file is refused, as the stored position may lie beyond its end. A longer
        // one with the same title is accepted.
        if (status(player).dataSize < P.dataSize) {
            stopfileALL(player);
            refusal(QStringLiteral("File has changed for WavPlayer ") + number +
                        QStringLiteral(" since Snapshot was taken. Position markers maybe be unworkable. Player "
                                       "excluded from Restore."),
                    QStringLiteral("File Changed"));
            return;
        }
        if (!ZelDSound::waveValues().bufferReady) return;
        PlayerStatus& ps = status(player);
        ps.level = P.level;
        // A player that is muted or silenced by a solo is loaded at 100 dB of attenuation, while
        // ps.level keeps the fader position to go back to. Its own solo overrides both. A fader at
        // 20 plays 10 dB below the system level.
        if (!(ps.mute || ps.soloSilenced) || ps.solo)
            ZelDSound::setPlayerLevel(ZelDSound::faderToDB(ZelDSound::decimalValue(P.level)), player);
        else
            ZelDSound::setPlayerLevel(100, player);
        // A pan stored as a hard pan's old reading (250) is a hard pan.
        ZelDSound::setPlayerPan(static_cast<int16_t>(std::clamp<int>(P.pan, -100, 100)), player);
        // Paused, active and prepared together are what snapshotRestore looks for before it starts
        // a player.
        ps.paused = true;
        if (!dstr->enabled()) dstr->setEnabled(true);
        wp().playerActive.at(ix(player)) = true;
        prepared_.at(ix(player)) = true;
        playerLoop.at(ix(player)) = E.loop;
        // The wave row itself serves as the mark, with 0 for a player that is not armed.
        autoArm.at(ix(player)) = E.autoFollow ? row : 0;
        ps.lengthMins = E.lengthMins;
        ps.lengthSecs = E.lengthSecs;
        ps.loop = E.loop ? -1 : 0;
        ps.title = E.title;
        // The two cues can differ: the root cue is the one that started the file, the last cue the
        // one current when the snapshot was taken.
        ps.rootCue = P.rootCue;
        ps.lastCue = show().snapshots.at(ix(snapshotNum)).cue;
        // Taken from the cue's event as it is now, not from the snapshot; snapshotRestore sorts
        // the players by it.
        ps.multiSync = E.multiSync;
        ps.syncPending = true;
        // The window has one title and one transport display, which belong to the player it shows
        // at present.
        if (player == shownPlayer) {
            showTitle(E.title);
            showTransport(TransportState::Paused);
        }
        ZelDSound::updateBlockCount(player);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("DSplayer snapshotSetup"),
                                QStringLiteral("Unable to setup player ") + number +
                                    QStringLiteral(" sucessfully. Player is excluded from Restore."),
                                QStringLiteral("Snapshot Setup"));
        // Whichever step threw, the player ends neither active nor prepared, so snapshotRestore
        // passes it over. The two flags are cleared separately so that one failing does not keep
        // the other set.
        attempt([&] { wp().playerActive.at(ix(player)) = false; });
        attempt([&] { prepared_.at(ix(player)) = false; });
    }
}

void WaveEngine::snapshotSetupFade(int16_t snapshotNum, int16_t player) {
    // Puts the stored fade back in mid-course instead of starting it afresh. It must follow
    // snapshotSetup for the same player, whose paused flag decides whether the fade's clock is
    // held or runs.
    try {
        const PlayerSnapshot& P = stored(snapshotNum, player);
        const std::size_t i = ix(player);
        levelStep.at(i) = P.levelStep;
        panStep.at(i) = P.panStep;
        levelTarget.at(i) = P.levelTarget;
        panTarget.at(i) = P.panTarget;
        // The fade goes on from the level and pan at the moment of the snapshot towards the stored
        // targets.
        fadeLevel.at(i) = P.level;
        fadePan.at(i) = P.pan;
        wp().fadeSteps.at(i) = to16(P.fadeSteps);
        wp().fadeTick.at(i) = to16(P.fadeTick);
        status(player).fadeTime = static_cast<float>(P.fadeTime);
        // The stored tick and the hold are written after this call, so they have the last word
        // over anything it sets. For a player that is not waiting paused, the start is moved back
        // by the ticks already done: 30 ticks of 100 ms put it 3 seconds in the past.
        beginFade(player);
        // The fade's clock stands at its stored tick ...
        fadeDone.at(i) = std::max<int64_t>(wp().fadeTick.at(i), 0);
        // ... and stays there while its player waits paused to be started.
        if (active(player) && status(player).paused) fadeHeld_.at(i) = true;
        else fadeStart.at(i) = platform().clock().now() - std::chrono::milliseconds(fadeInterval()) * fadeDone.at(i);
    } catch (...) {
        logSkipped();
    }
}

// ---- Restore and reset -------------------------------------------------------

void WaveEngine::snapshotRestore(int16_t snapshotNum) {
    // Starts what snapshotSetup prepared. Players without Multi Sync start at once in number
    // order; the others are collected in syncList and started by one call at the end.
    syncList.assign(1, 0);
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            const int16_t state = stored(snapshotNum, p).state;
            if (state < kPlaying) return;
            // Clearing Multi Sync keeps a player stored as paused out of syncList, where it would
            // be started with its group. The test below then leaves it paused.
            if (state == kPaused) status(p).multiSync = false;
            // Only what this recall prepared starts; a player paused for
            // another reason stays paused.
            if (!active(p) || !status(p).paused || !prepared_.at(ix(p))) return;
            if (status(p).multiSync) syncList.push_back(p);
            else if (state != kPaused) {
                cueResumePlayer(p);
                if (p == shownPlayer) showTransport(TransportState::Playing);
            }
        });
    // Groups are laid end to end, so players with the same root cue stand next to each other:
    // players 1, 2 and 3 with root cues 5, 7 and 5 are ordered 1, 3, 2.
    std::vector<int16_t> order;
    attempt([&] {
        // The first element is the placeholder, not a player.
        const std::vector<int16_t> listed(syncList.begin() + 1, syncList.end());
        for (const auto& group : ZelDSound::syncGroups(listed)) order.insert(order.end(), group.begin(), group.end());
    });
    startTogether(order);
    // Players stored paused stay paused, and their fades wait with them.
    for (int16_t p = 1; p <= kPlayerCount; ++p) attempt([&] { prepared_.at(ix(p)) = false; });
}

// Stops the players the set-up passed over because they were idle in the snapshot. A player the
// slot has no entry for makes stored throw and is left as it is.
void WaveEngine::resetOtherPlayers(int16_t snapshotNum) {
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (stored(snapshotNum, p).state == kIdle) stopfileALL(p);
        });
}

}  // namespace zel
