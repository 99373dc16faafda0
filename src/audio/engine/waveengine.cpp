/*
 * Runs the wave players for a show: a cue pass reads each player's event from the cue's wave row
 * and plays, stops, fades, pauses or resumes it. A periodic stream tick then feeds the active
 * players and notices when one has ended, and a slower tick watches for devices lost and back.
 * Both ticks and the cue pass meet in the per-player arrays, indexed from 1, and in stopCommon,
 * which idles a player and redraws whatever shows it. The arm in autoArm decides whether a
 * player's end leads to the next cue. dsplayerload must have sized the arrays before anything else
 * runs.
 */
#include "api/idsmixer.h"
#include "api/idslist.h"
#include "api/iwavedisplay.h"
#include "core/win.h"
#include "audio/engine/waveengine.h"
#include "core/attempt.h"

#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/refusedstarts.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/windowregistry.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prompter.h"

#include <QFileInfo>

namespace zel {

namespace {

using namespace players;

// How often the engine looks for devices lost and back.
constexpr int kDeviceWatchMs = 250;

int playerCount() { return zel::show().playerCount; }


}  // namespace

// Minutes are not carried into hours: 125 seconds gives "02:05" and 3725 gives "62:05".
QString playerTime(int32_t seconds) { return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60); }

WaveEngine::WaveEngine() : display_{QString::fromLatin1(kNoFilePlaying), QStringLiteral("00:00 / 00:00")} {
    // Comes before the connection, because the slot below stops players through the arrays and
    // timers created here.
    dsplayerload();
    // A player's stop reads its cue's event row: the players stop while the
    // rows of the show they play are still there.
    connect(&showEvents(), &ShowEvents::aboutToReplace, this, [this] {
        attempt([this] {
            if (ZelDSound::anyPlayerActive()) stopallplayers();
        });
    });
}

// Defined here because the header only forward-declares PeriodicTimer, and destroying the
// unique_ptr timer members needs the complete type.
WaveEngine::~WaveEngine() = default;

void WaveEngine::post(std::function<void()> call) {
    // The queued connection is what defers the call: a direct one from the same thread would run
    // it at once, inside the tick that posts it.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void WaveEngine::showTitle(const QString& title) {
    // The stream tick sends the title again each time it draws the position, so an unchanged one
    // must not raise displayChanged.
    if (display_.title == title) return;
    display_.title = title;
    emit displayChanged();
}

void WaveEngine::showPosition(const QString& position) {
    if (display_.position == position) return;
    display_.position = position;
    emit displayChanged();
}

void WaveEngine::dsplayerload() {
    try {
        fadetimer = platform().timers().createPeriodic();
        fadetimer->setInterval(50);
        // Created switched off; the stream timer dstr below also starts off and is enabled by the
        // first Play in cuePlay.
        fadetimer->setEnabled(false);
        fadetimer->setHandler([this] { fadetimer_Timer(); });
        dstr = platform().timers().createPeriodic();
        dstr->setInterval(30);
        dstr->setEnabled(false);
        dstr->setHandler([this] { dstr_Timer(); });
        deviceWatch = platform().timers().createPeriodic();
        deviceWatch->setInterval(kDeviceWatchMs);
        deviceWatch->setHandler([this] { deviceWatch_Timer(); });
        // The one timer running from the start: devices can be lost and come back while nothing
        // plays.
        deviceWatch->setEnabled(true);
        searchTimer = platform().timers().createPeriodic();
        searchTimer->setInterval(100);
        searchTimer->setEnabled(false);
        searchTimer->setHandler([this] { searchTimer_Timer(); });
        shownPlayer = 1;
        const int n = playerCount();
        ZelDSound::initEngineArrays(n);
        wp().resize(n);
        // Players are numbered from 1 and index the arrays directly, so entry 0 is spare: 16
        // players need 17 entries.
        const auto size = ix(n) + 1;
        playerLoop.assign(size, false);
        autoArm.assign(size, 0);
        for (auto* v : {&levelStep, &panStep, &levelTarget, &panTarget, &fadeLevel, &fadePan}) v->assign(size, 0.0);
        fadeStart.assign(size, std::chrono::nanoseconds{0});
        fadeDone.assign(size, 0);
        fadeSetups.assign(size, 0);
        stopFadeSetup.assign(size, 0);
        syncList.assign(1, 0);
        windState.assign(size, WindRecord{});
        windRecorded_.assign(size, false);
        windPlayers.clear();
        windCount = 0;
        windTicks = 0;
        prepared_.assign(size, false);
        fadeHeld_.assign(size, false);
    } catch (...) {
        // A failure leaves the set-up steps after it undone; it is logged and shown rather than
        // thrown out of the constructor.
        logSkipped();
        declarations::showError(QStringLiteral("DSPlayer dsplayerload"), QStringLiteral("Unable to create default view"),
                                QStringLiteral("WavPlayer"));
    }
}

// ---- The cue pass ----------------------------------------------------------

void WaveEngine::cuePlay(int16_t cue) {
    // The cue's sound goes to the devices as the pass ends, however it ends:
    // what the GO does after the wave players (the other modules, the list's
    // bookkeeping, the next media file's preload) must not hold it back.
    struct CommitAtEnd {
        // Being the first local declared, it is destroyed last, so the commit follows the Multi
        // Sync starts and also the early return of the catch. The attempt keeps an exception from
        // leaving the destructor, which would end the program.
        ~CommitAtEnd() { attempt([] { ZelDSound::commitDevices(); }); }
    } commitAtEnd;
    // Multi Sync players marked active below but not yet started; the catch needs them to undo
    // that mark.
    std::vector<int16_t> held;
    // A device lost since the last tick is handled before the pass plays on it.
    attempt([&] { noticeLostDevices(); });
    try {
        syncList.assign(1, 0);
        // Kept as a member because stopCommon reads the shown player's length through it and the
        // Multi Sync loop reads the loop flag, both outside the scope of the local row.
        eventRow = zel::show().cueList.at(ix(cue)).wavRow;
        const int16_t row = eventRow;
        for (int16_t p = 1; p <= kPlayerCount; ++p) {
            const WavEvent& e = wavEvents(p, row);
            // Play: the lambda returns early where the player is left out of the pass.
            auto play = [&] {
                // Cuts the buffer only. A stopfile here would fire the auto-follow armed by the
                // sound being replaced, and the list and mixer would be redrawn for a player about
                // to play again.
                if (wp().playerActive.at(ix(p))) attempt([&] { ZelDSound::playerBuffer(p).stop(); });
                int16_t buss = static_cast<int16_t>(bussNumber(e));
                if (buss > ZelDSound::bussCount(zel::show().bussTable)) {
                    // The old sound is already cut: a player left active
                    // but silent would show as playing, so it is stopped.
                    if (wp().playerActive.at(ix(p))) stopfileALL(p);
                    return;
                }
                wp().playerFading.at(ix(p)) = false;
                if (!QFileInfo(e.path).isFile()) {
                    stopfile(p);
                    return;
                }
                ZelDSound::loadWaveToBuffer(e.path, p, buss, e.startPoint);
                if (!ZelDSound::waveValues().bufferReady) {
                    // The load released the old buffer and closed the file.
                    if (wp().playerActive.at(ix(p))) stopfileALL(p);
                    return;
                }
                PlayerStatus& ps = status(p);
                // With a fade-in the player's level and pan are set before the fade starts;
                // ps.level is not set to the event's level here, as the branch without a fade
                // does.
                if (e.fadeTime != 0) {
                    ZelDSound::setPlayerLevel(99, p);
                    ZelDSound::setPlayerPan(e.pan, p);
                    startCueFade(p, cue);
                } else {
                    // Solo wins over mute: a player with both set takes the else branch and sounds
                    // at the event's level. A silenced one still stores that level in ps.level, so
                    // the fader value is not lost while the output is held down.
                    if ((ps.mute || ps.soloSilenced) && !ps.solo) {
                        ps.level = e.level;
                        ZelDSound::setPlayerLevel(100, p);
                    } else {
                        ZelDSound::setPlayerLevel(ZelDSound::faderToDB(e.level), p);
                        ps.level = e.level;
                    }
                    ZelDSound::setPlayerPan(e.pan, p);
                }
                bool started = true;
                // The start is put off to the loop after the pass, so that files still to be
                // loaded for later players do not pull the group apart. started stays true
                // meanwhile, which keeps the check at the end from stopping the player.
                if (e.multiSync) {
                    syncList.push_back(p);
                    held.push_back(p);
                } else {
                    started = ZelDSound::startPlayerBuffer(p, e.loop);
                }
                if (!dstr->enabled()) dstr->setEnabled(true);
                wp().playerActive.at(ix(p)) = true;
                playerLoop.at(ix(p)) = e.loop;
                ps.paused = false;
                // Replaces whatever an earlier play had armed; storing 0 disarms the player when
                // this event has no auto-follow.
                autoArm.at(ix(p)) = e.autoFollow ? row : 0;
                const int32_t length = ZelDSound::waveValues().waveSeconds;
                // A file of 200 seconds is stored as 3 minutes and 20 seconds.
                fileSec = static_cast<int16_t>(length % 60);
                fileMin = static_cast<int16_t>(length / 60);
                // The measured length is written back to the show's event, since stopCommon takes
                // the length it displays from there once the player is idle.
                WavEvent& played = editWavEvent(p, row);
                played.lengthMins = fileMin;
                played.lengthSecs = fileSec;
                ps.lengthMins = played.lengthMins;
                ps.lengthSecs = played.lengthSecs;
                ps.loop = e.loop ? -1 : 0;
                ps.title = e.title;
                ps.rootCue = cue;
                ps.lastCue = cue;
                ps.multiSync = e.multiSync;
                ps.syncPending = true;
                if (p == shownPlayer) showTitle(e.title);
                // A player whose buffer would not start is silent: stopped, not shown as playing.
                if (!started) stopfileALL(p);
            };
            // Play is handled ahead of the switch, where its action falls to the default case. A
            // Play event without a title does nothing.
            if (!e.title.isEmpty() && e.action == kWavPlay) play();

            switch (e.action) {
            case kWavStop:
                // Goes through stopfile, so a Stop action fires an auto-follow armed on the
                // player, as the natural end of its file would. The lines after it also reset a
                // player that was already idle.
                if (wp().playerActive.at(ix(p))) stopfile(p);
                if (p == shownPlayer) showTitle(QString::fromLatin1(kNoFilePlaying));
                wp().playerActive.at(ix(p)) = false;
                status(p).syncPending = false;
                status(p).title = QString::fromLatin1(kNoFilePlaying);
                break;
            case kWavFade:
                if (wp().playerActive.at(ix(p))) startCueFade(p, cue);
                break;
            case kWavPause:
                if (wp().playerActive.at(ix(p))) cuePausePlayer(p);
                break;
            case kWavResume:
                if (wp().playerActive.at(ix(p))) cueResumePlayer(p);
                break;
            default:
                break;
            }
        }
    } catch (...) {
        logSkipped();
        // The pass ends here; its held players will not start, so they are
        // not left marked playing.
        stopHeld(held);
        return;
    }
    // Multi Sync: back to back, nothing in between; the sound layer hands
    // plays issued without a return to the event loop over as one batch.
    std::vector<int16_t> failed;
    // Entry 0 is the placeholder, so the group starts at 1. A refused start is only noted here,
    // because stopping the player at once would put its window updates between two starts.
    for (std::size_t i = 1; i < syncList.size(); ++i) {
        const int16_t q = syncList[i];
        if (!ZelDSound::startPlayerBuffer(q, wavEvents(q, eventRow).loop)) failed.push_back(q);
    }
    stopHeld(failed);
}

void WaveEngine::stopHeld(const std::vector<int16_t>& players) {
    for (int16_t p : players)
        attempt([&] {
            // A player enters the held list a few steps before it is marked active, so a pass that
            // failed in between can leave one here that needs no stop.
            if (wp().playerActive.at(ix(p))) stopfileALL(p);
        });
}

// ---- Stopping --------------------------------------------------------------

void WaveEngine::stopCommon(int16_t player, bool fireAuto) {
    // The steps run in separate attempts so that a failure in one, such as a device that refuses,
    // does not keep the player from being marked idle or the windows from being refreshed.
    attempt([&] { ZelDSound::stopPlayerStream(player); });
    attempt([&] { wp().playerActive.at(ix(player)) = false; });
    attempt([&] { prepared_.at(ix(player)) = false; });
    attempt([&] { fadeHeld_.at(ix(player)) = false; });
    // Disarmed before the window updates below, so nothing they set off can find the arm still
    // standing.
    if (!fireAuto) attempt([&] { autoArm.at(ix(player)) = 0; });
    attempt([&] { status(player).title = QString::fromLatin1(kNoFilePlaying); });
    if (player == shownPlayer) {
        attempt([&] {
            // The length comes from the row of the last cue pass, not from the file that was
            // playing.
            const WavEvent& e = wavEvents(shownPlayer, eventRow);
            fileMin = e.lengthMins;
            fileSec = e.lengthSecs;
        });
        attempt([&] {
            showPosition(QStringLiteral("00:00 / ") + twoDigits(fileMin) + QLatin1Char(':') + twoDigits(fileSec));
        });
        attempt([&] { showTitle(QString::fromLatin1(kNoFilePlaying)); });
        attempt([&] { status(shownPlayer).paused = false; });
        attempt([&] { showTransport(TransportState::Stopped); });
    }
    attempt([] {
        if (registry().windowShown(WindowId::waveDisplay)) win<IwaveDisplay>().stopPlayback();
    });
    attempt([&] {
        if (registry().windowShown(WindowId::dslist))
            win<Idslist>().updatedslist();
    });
    attempt([&] {
        if (registry().windowShown(WindowId::DSMixer))
            win<IDSMixer>().updateMixer();
    });
    // Last on purpose: the player is already idle and the windows are up to date when the next cue
    // is fired, and that cue may start this same player again.
    if (fireAuto) fireAutoFollow(player);
}

void WaveEngine::stopfile(int16_t player) { stopCommon(player, true); }

void WaveEngine::stopfileALL(int16_t player) { stopCommon(player, false); }

void WaveEngine::stopallplayers() {
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (!wp().playerActive.at(ix(p))) return;
            stopfileALL(p);
            // stopCommon does not touch the fading flag, so it is cleared here; left set, the idle
            // player would still count as fading.
            wp().playerFading.at(ix(p)) = false;
        });
    attempt([&] { status(shownPlayer).paused = false; });
    // The loop disarms active players only; this also clears an arm left on an idle one.
    killauto();
}

void WaveEngine::killauto() {
    for (int16_t p = 1; p <= kPlayerCount; ++p) attempt([&] { autoArm.at(ix(p)) = 0; });
}

void WaveEngine::backcue(int16_t previous) {
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            const WavEvent& e = wavEvents(p, zel::show().cueList.at(ix(previous)).wavRow);
            if (!e.title.isEmpty() && e.action == kWavPlay) {
                // Stepping back never fires the next cue: the player is disarmed first.
                stopfileALL(p);
                wp().playerFading.at(ix(p)) = false;
            }
            // Relies on the Stop to Resume action constants being consecutive. A fade on a player
            // the previous cue did not start is frozen at its present level, and the player goes
            // on sounding.
            if (wp().playerFading.at(ix(p)) && e.action >= kWavStop && e.action <= kWavResume)
                wp().playerFading.at(ix(p)) = false;
        });
}

bool WaveEngine::stopcurrentfade() {
    bool any = false;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            // A smooth stop's fade-out is left running, since freezing it would leave a player
            // half faded that was meant to stop. It does not count towards the result either.
            if (!wp().playerFading.at(ix(p)) || stopping(p)) return;
            wp().playerFading.at(ix(p)) = false;
            any = true;
        });
    if (any)
        attempt([&] {
            if (registry().windowShown(WindowId::dslist))
                win<Idslist>().updatedslist();
        });
    return any;
}

bool WaveEngine::playerFading(int16_t player) {
    // The range is tested first, so a number outside the players gives false instead of an
    // exception from at().
    return player >= 1 && player <= kPlayerCount && wp().playerFading.at(ix(player));
}

PlayerState WaveEngine::playerState(int16_t player) const {
    PlayerState v;
    const WavePlayers& players = wp();
    // An unknown player yields the default state rather than an error, so callers can ask without
    // checking the number.
    if (player < 1 || ix(player) >= players.playerStatus.size()) return v;
    const PlayerStatus& st = players.playerStatus[ix(player)];
    v.active = players.playerActive.at(ix(player));
    v.fading = players.playerFading.at(ix(player));
    v.paused = st.paused;
    v.loop = st.loop;
    v.title = st.title;
    v.lastCue = st.lastCue;
    v.lengthMins = st.lengthMins;
    v.lengthSecs = st.lengthSecs;
    v.fadeTick = players.fadeTick.at(ix(player));
    v.fadeSteps = players.fadeSteps.at(ix(player));
    v.mix = {st.mute, st.solo, st.soloSilenced, st.level};
    if (ix(player) < ZelDSound::playerWaves().size()) {
        const ZelDSound::PlayerWave& w = ZelDSound::wave(player);
        v.blocksPlayed = w.blocksPlayed;
        v.playPosBytes = w.playPosBytes;
        v.playLengthBytes = w.playLengthBytes;
    }
    const auto& buffers = ZelDSound::state().playerBuffers;
    // Level and pan are read from the output only when the player has a buffer; otherwise they
    // keep their defaults and hasOutput tells the caller so.
    v.hasOutput = ix(player) < buffers.size() && buffers[ix(player)] != nullptr;
    if (v.hasOutput) {
        v.outputLevel = ZelDSound::getPlayerLevel(player);
        v.outputPan = ZelDSound::getPlayerPan(player);
    }
    return v;
}

void WaveEngine::setPlayerMix(int16_t player, const PlayerMix& mix) {
    // Unlike playerState, a number below 1 throws: entry 0 exists in the arrays and would
    // otherwise be written unnoticed. Only the stored mix changes here; no level is sent to the
    // output.
    if (player < 1) throw std::out_of_range("no such player");
    PlayerStatus& st = status(player);
    st.mute = mix.mute;
    st.solo = mix.solo;
    st.soloSilenced = mix.soloSilenced;
    st.level = mix.level;
}

void WaveEngine::cuePausePlayer(int16_t p) {
    attempt([&] {
        // A second pause is ignored, so the device gets one call for each change of state.
        if (!wp().playerActive.at(ix(p)) || status(p).paused) return;
        status(p).paused = true;
        ZelDSound::pauseResumePlayer(p, false);
    });
}

void WaveEngine::cueResumePlayer(int16_t p) {
    attempt([&] {
        if (!wp().playerActive.at(ix(p)) || !status(p).paused) return;
        status(p).paused = false;
        ZelDSound::pauseResumePlayer(p, true);
    });
    // Stands outside the attempt, so the early return above does not skip it: it is reached even
    // when the player was not paused.
    releaseHeldFade(p);
}

void WaveEngine::killcue(int16_t& row) {
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            // Comparing with an empty event first avoids asking for a writable one where there is
            // nothing to clear.
            if (wavEvents(p, row) == WavEvent{}) return;  // nothing to clear
            WavEvent& e = editWavEvent(p, row);
            e.title.clear();
            e.path.clear();
            e.lengthMins = e.lengthSecs = e.action = e.pan = e.level = e.output = 0;
            e.fadeTime = 0;
            e.loop = e.autoFollow = false;
        });
    // Released after the players' events are emptied, because the loop still addresses them by
    // this row number.
    attempt([&] { releaseWavRow(row); });
}

// ---- The stream tick -------------------------------------------------------

void WaveEngine::dstr_Timer() { DSTick(); }

void WaveEngine::DSTick() {
    // Lives to the end of the tick, so what is called from here is under the time-critical scope;
    // anything that may open a box has to be posted.
    const Ticking ticking(ticking_, "stream tick");
    // A player on a lost device stands still: it is stopped, never taken
    // for ended (which would fire its auto-follow).
    attempt([&] { noticeLostDevices(); });
    std::vector<int16_t> late;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (!wp().playerActive.at(ix(p))) return;
            const bool ended = ZelDSound::serviceStream(p, playerLoop.at(ix(p)));
            // The failure text is fetched now, while the player is at hand, and its box waits
            // until the tick has returned.
            if (const char* failure = ZelDSound::takeStreamFailure(p))
                post([failure] { ZelDSound::showStreamFailure(failure); });
            // Asked after the service: a buffer it found stopped because its
            // start was refused has not ended, and fires no auto-follow.
            if (ZelDSound::playerStartLate(p)) {
                late.push_back(p);
                return;
            }
            // The natural end of a file: stopfile, not stopfileALL, so that the armed auto-follow
            // goes on to the next cue.
            if (ended) stopfile(p);
        });
    // Handled after the loop, so that the other players are fed before any time goes into logging
    // and stopping.
    if (!late.empty()) attempt([&] { stopLateStarts(late); });
    // Drawn after the stops, so a player that has just ended is idle by now and is not shown as
    // playing again.
    attempt([&] { showPlayerPosition(); });
    attempt([] {
        if (registry().windowShown(WindowId::dslist)) win<Idslist>().updateposition();
    });
}

void WaveEngine::showPlayerPosition() {
    if (!wp().playerActive.at(ix(shownPlayer))) return;
    const PlayerStatus& ps = status(shownPlayer);
    showTitle(ps.title);
    showTransport(ps.paused ? TransportState::Paused : TransportState::Playing);
    // While the operator holds the progress bar, title and transport colours still follow the
    // player, but time and bar stay where the pick put them.
    if (positionHeld) return;
    const ZelDSound::PlayerWave& w = ZelDSound::wave(shownPlayer);
    // A whole-file player's position is its cursor, at most one second: it
    // shows no elapsed seconds.
    const int32_t elapsed = w.bufferBytes == ZelDSound::kWholeFileBuffer ? 0 : w.blocksPlayed;
    const int32_t length = static_cast<int32_t>(w.playLengthBytes);
    // The bar never passes its end: with a length of 1000 bytes, a position of 1200 is shown as
    // 1000.
    const int32_t at = w.playPosBytes < w.playLengthBytes ? static_cast<int32_t>(w.playPosBytes) : length;
    const bool barMoved = display_.barMax != length || display_.barValue != at;
    display_.barMax = length;
    display_.barValue = at;
    // With 65 seconds elapsed in a file of 3 minutes 20 the text is "01:05 / 03:20".
    const QString text = playerTime(elapsed) + QStringLiteral(" / ") + playerTime(ps.lengthMins * 60 + ps.lengthSecs);
    // showPosition already raises displayChanged, which covers the bar too; the second branch
    // signals a bar that moved while the text stayed the same, so one tick does not signal twice.
    if (display_.position != text) showPosition(text);
    else if (barMoved) emit displayChanged();
    attempt([] {
        if (registry().windowShown(WindowId::waveDisplay)) win<IwaveDisplay>().updateposition();
    });
}

// ---- Lost devices ----------------------------------------------------------

void WaveEngine::noticeLostDevices() {
    const std::vector<ZelDSound::LostBuss> lost = ZelDSound::lostBussesFound();
    if (lost.empty()) return;
    for (int16_t p = 1; p <= kPlayerCount; ++p)
        attempt([&] {
            if (!wp().playerActive.at(ix(p)) || !ZelDSound::playerOnLostDevice(p)) return;
            // Disarmed first: losing a device is not the end of the sound and must not start the
            // next cue.
            stopfileALL(p);
            wp().playerFading.at(ix(p)) = false;
        });
    // The text is built now and moved into the call, because the list is gone by the time the
    // posted call runs.
    post([text = ZelDSound::lostDevicesText(lost)] { ZelDSound::showDeviceLoss(text); });
}

void WaveEngine::stopLateStarts(const std::vector<int16_t>& players) {
    for (int16_t p : players)
        attempt([&] {
            const PlayerStatus& ps = status(p);
            // The cue that last acted on the player is named; if none is recorded, the one that
            // started it.
            const int16_t cue = ps.lastCue >= 1 ? ps.lastCue : ps.rootCue;
            // Stands in when looking up the cue's name fails, so the log entry and the notice
            // still go out.
            QString name = QStringLiteral("a cue");
            attempt([&] { name = refusedStarts::cueName(cue); });
            // Logged before the stop, because ps refers to the live status and stopfileALL
            // overwrites its title.
            writeLog("zel.audio", LogLevel::Warning,
                     name + QStringLiteral(", player ") + QString::number(p) + QStringLiteral(" (\"") + ps.title +
                         QStringLiteral("\")") + refusedStarts::lateStartLogText());
            stopfileALL(p);
            wp().playerFading.at(ix(p)) = false;
            refusedStarts::soundRefused(name);
        });
}

void WaveEngine::deviceWatch_Timer() {
    const Ticking ticking(ticking_, "device watch");
    // Looks for losses before reopening, so players on a lost device are stopped before that
    // device is opened again.
    attempt([&] { noticeLostDevices(); });
    attempt([&] {
        // Every lost buss plays again: the notice of their loss is over.
        if (!ZelDSound::reopenLostDevices().empty() && ZelDSound::state().lostBusses.empty())
            post([] { ZelDSound::withdrawDeviceLoss(); });
    });
    attempt([] { ZelDSound::restartRefusedKeepAlives(); });
    attempt([&] {
        const auto how = ZelDSound::serverBack();
        // Opening the devices processes events and may show a box: not inside the tick.
        if (how != ZelDSound::EngineState::Awaited::Nothing) post([how] { ZelDSound::reopenAfterServerBack(how); });
    });
    attempt([&] {
        // The value is copied into the posted call, since the local optional ends with this
        // statement.
        if (const auto still = ZelDSound::serverStillChanged()) post([still = *still] { ZelDSound::showServerStill(still); });
    });
}

}  // namespace zel
