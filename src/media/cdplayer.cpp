/*
 * Drives an audio CD and keeps the texts and flags a window displays, calling changed after
 * updates. The click methods send commands to the drive, while the display tick polls it and so
 * notices a changed disc, the end of a track and the end of the disc. Both sides share
 * currenttrack, the track's start and length, and the flags cdplay1 and cdpause, which record what
 * the player believes the drive is doing. Drive calls are mostly wrapped one by one in attempt, so
 * that a failing step does not hold back the next. load comes before the controls, and unload ends
 * the ticks before closing the drive.
 */
#include "media/cdplayer.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/refusedstarts.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <cmath>

namespace zel {

namespace {

// A number as the pattern "0#" (or "00") writes it: at least two digits.
QString twoDigits(int64_t v) {
    // The sign is kept out of the padding, so -5 gives "-05".
    const QString digits = QString::number(v < 0 ? -v : v).rightJustified(2, u'0');
    return v < 0 ? QStringLiteral("-") + digits : digits;
}

}  // namespace

CdPlayer::CdPlayer(std::unique_ptr<cd::CdDrive> drive)
    : cdplay_(std::move(drive)),
      displtimer_(platform().timers().createPeriodic()),
      cdsearch_(platform().timers().createPeriodic()) {
    displtimer_->setInterval(kDisplayTickMs);
    displtimer_->setHandler([this] { displtimer_Timer(); });
    cdsearch_->setInterval(kSearchTickMs);
    cdsearch_->setHandler([this] { cdsearch_Timer(); });
}

CdPlayer::~CdPlayer() = default;

// For example, 62500 ms is 62.5 s, which rounds to 62 and gives "01:02", while 63500 ms rounds to
// 64 and gives "01:04".
QString CdPlayer::timeText(double ms) {
    // nearbyint rounds halves to the even neighbour in the default mode.
    const auto w = static_cast<int64_t>(std::nearbyint(ms / 1000.0));
    return twoDigits(w / 60) + u':' + twoDigits(w % 60);
}

QString CdPlayer::timeFrom(double position) const {
    // Positions count from the start of the disc, not of the track. With a track start of 10000, a
    // length of 180000 and a position of 70000, elapsed is 60000 ("01:00") and remaining is 120000
    // ("02:00").
    return timeText(timeremain ? (tracktimestart + tracktimelength) - position : position - tracktimestart);
}

std::chrono::nanoseconds CdPlayer::now() const { return platform().clock().now(); }

void CdPlayer::notify() {
    if (changed) changed();
}

bool CdPlayer::load() {
    // Started before the drive is opened, so the tick keeps running when the open fails; a tick
    // that finds no tracks closes and opens the drive again.
    displtimer_->setEnabled(true);
    try {
        cdplay_->command(QStringLiteral("Open"));
        timeremain = false;
        nodisc = cdplay_->tracks() == 0;
        // Set equal so that the first tick does not take the disc just shown for a changed one.
        prevnodisc = nodisc;
        showDiscInfo();
        stillSince_ = now();
        endTaken_ = false;
        loaded = true;
    } catch (...) {
        logSkipped();
        notify();
        declarations::msgBox(QStringLiteral("Unable to Load CD Player!"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Zel"));
        return false;
    }
    notify();
    return true;
}

void CdPlayer::unload() {
    // The timers go first, so that no tick polls or reopens the drive once it is closed. Stop and
    // close are separate attempts, so a failed stop still lets the close run.
    displtimer_->setEnabled(false);
    cdsearch_->setEnabled(false);
    attempt([&] { cdplay_->command(QStringLiteral("stop")); });
    attempt([&] { cdplay_->command(QStringLiteral("close")); });
    loaded = false;
}

void CdPlayer::showDiscInfo() {
    attempt([&] {
        total = twoDigits(cdplay_->tracks());
        if (total != QLatin1String("00")) currenttrack = 1;
    });
    attempt([&] { cdplay_->command(QStringLiteral("prev")); });
    attempt([&] { tracktimestart = double(cdplay_->position()); });
    // trackLength and trackPosition take no track number, so the track is selected before they are
    // read, here and in the other routines.
    attempt([&] { cdplay_->setTrack(currenttrack); });
    attempt([&] { tracktimelength = double(cdplay_->trackLength()); });
    updateTrackDisplay();
}

void CdPlayer::updateTrackDisplay() {
    attempt([&] { total = twoDigits(cdplay_->tracks()); });
    if (total == QLatin1String("00")) {
        tracknum = QStringLiteral(" --");
        time = QStringLiteral("--:--");
        nodisc = true;
        cdplay1 = false;
        cdpause = false;
        playLit = false;
        pauseLit = false;
    } else {
        tracknum = twoDigits(currenttrack);
        pollCDPosition();
    }
    notify();
}

void CdPlayer::displtimer_Timer() {
    if (cdplay1 && !cdpause) {
        bool refused = false;
        attempt([&] { refused = cdplay_->startRefusedLate(); });
        if (refused) {
            stopAndName(refusedStarts::lateStartLogText(), &refusedStarts::soundRefused);
            return;
        }
        bool lost = false;
        attempt([&] { lost = cdplay_->deviceLost(); });
        if (lost) {
            stopAndName(refusedStarts::lostLogText(), &refusedStarts::soundLost);
            return;
        }
    }
    // During a search the shown time comes from cdsearchpos; a poll would overwrite both with the
    // drive's own position.
    if (cdsearch1) return;
    // A drive that cannot report its tracks counts as having no disc.
    attempt([&] { nodisc = cdplay_->tracks() == 0; }, [&] { nodisc = true; });
    if (nodisc != prevnodisc) showDiscInfo();
    prevnodisc = nodisc;
    if (!nodisc) {
        pollCDPosition();
        notify();
    } else {
        // Closed and opened again so that a disc put in later is seen.
        attempt([&] { cdplay_->command(QStringLiteral("close")); });
        attempt([&] { cdplay_->command(QStringLiteral("open")); });
    }
}

void CdPlayer::replayTrack() {
    attempt([&] { cdplay_->command(QStringLiteral("stop")); });
    attempt([&] { cdplay_->setTrack(currenttrack); });
    attempt([&] { cdplay_->setFrom(cdplay_->trackPosition()); });
    // tracktimestart and tracktimelength stay as they are, since the track is the same. cdplay1 is
    // set again because pollCDPosition clears it first when playall is off.
    if (startDrive()) cdplay1 = true;
}

void CdPlayer::pollCDPosition() {
    attempt([&] { cdplay_->setTrack(currenttrack); });
    // End of the track.
    bool past = false;
    attempt([&] { past = double(cdplay_->position()) > tracktimestart + tracktimelength; });
    if (past && cdplay1) {
        // With playall on, no command is sent at the end of a track: playback is left to run on,
        // and only the number, start and length move to the next track. With playall off the drive
        // stops, but currenttrack still advances, so the next Play begins with the following
        // track. looptrack overrides both and replays the same track.
        if (!playall) {
            attempt([&] { cdplay_->command(QStringLiteral("stop")); });
            cdplay1 = false;
        }
        if (looptrack) {
            replayTrack();
        } else {
            ++currenttrack;
            attempt([&] { cdplay_->setTrack(currenttrack); });
            attempt([&] { tracktimestart = double(cdplay_->trackPosition()); });
            attempt([&] { tracktimelength = double(cdplay_->trackLength()); });
            tracknum = twoDigits(currenttrack);
        }
    }
    attempt([&] {
        const double pos = double(cdplay_->position());
        // The text is worked out before either member is assigned. cdsearchpos follows playback so
        // that a search begins from where the disc is.
        const QString text = timeFrom(pos);
        cdsearchpos = pos;
        time = text;
    });
    // End of the disc: on the last track, playing and not paused, the time
    // display has not changed for kEndOfDiscMs. A pause holds the display
    // still without ending anything.
    bool lastTrack = false;
    attempt([&] { lastTrack = currenttrack == cdplay_->tracks(); });
    if (lastTrack && cdplay1 && !cdpause) {
        if (time != oldcdposition) {
            stillSince_ = now();
            endTaken_ = false;
        } else if (!endTaken_ && now() - stillSince_ >= std::chrono::milliseconds(kEndOfDiscMs)) {
            // Marks this standstill as used, since the condition would otherwise hold again on the
            // next tick, 200 ms later. A changed time or leaving the playing state clears it.
            endTaken_ = true;
            endOfDisc();
        }
    } else {
        stillSince_ = now();
        endTaken_ = false;
    }
    oldcdposition = time;
}

void CdPlayer::endOfDisc() {
    // looptrack takes precedence over loopcd when both are on.
    if (looptrack) {
        replayTrack();
    } else if (loopcd) {
        attempt([&] { cdplay_->command(QStringLiteral("stop")); });
        currenttrack = 1;
        attempt([&] { cdplay_->setTrack(1); });
        attempt([&] { tracktimestart = double(cdplay_->trackPosition()); });
        attempt([&] { tracktimelength = double(cdplay_->trackLength()); });
        tracknum = QStringLiteral("01");
        attempt([&] { cdplay_->setFrom(cdplay_->trackPosition()); });
        if (startDrive()) play1_Click();
    } else {
        stop1_Click();
    }
}

void CdPlayer::stopAndName(const QString& why, void (*report)(const QString&)) {
    const QString track = twoDigits(currenttrack);
    writeLog("zel.media", LogLevel::Warning, QStringLiteral("CD player, track ") + track + why);
    cdsearch_->setEnabled(false);
    cdsearch1 = false;
    stop1_Click();
    // A Play refused before the player showed it playing: nothing to stop,
    // the display is shown as it stands.
    notify();
    attempt([&] { report(QStringLiteral("the CD player (track ") + track + QLatin1Char(')')); });
}

bool CdPlayer::startDrive() {
    try {
        cdplay_->command(QStringLiteral("play"));
    } catch (const cd::NoSoundDevice&) {
        stopAndName(refusedStarts::noDeviceLogText(), &refusedStarts::soundWithoutDevice);
        return false;
    } catch (const std::exception&) {
        // Any other failure skips the step alone, as every step of the
        // player's routines does.
        logSkipped();
    }
    return true;
}

void CdPlayer::play1_Click() {
    // While paused, Play does nothing and pause1_Click is the way to resume. While already
    // playing, Play restarts the current track.
    if (cdpause) return;
    attempt([&] { cdplay_->setTrack(currenttrack); });
    attempt([&] { cdplay_->setFrom(cdplay_->trackPosition()); });
    if (!startDrive()) return;
    // Playback has only just begun at the track's first position, so the position read here serves
    // as the track's start.
    attempt([&] { tracktimestart = double(cdplay_->position()); });
    attempt([&] { tracktimelength = double(cdplay_->trackLength()); });
    cdplay1 = true;
    playLit = true;
    notify();
}

void CdPlayer::stop1_Click() {
    if (!cdplay1) return;
    attempt([&] { cdplay_->command(QStringLiteral("stop")); });
    attempt([&] { cdplay_->command(QStringLiteral("prev")); });
    // Cleared before updateTrackDisplay, because that polls the drive again, and a poll with
    // cdplay1 still set could advance the track.
    cdplay1 = false;
    cdpause = false;
    playLit = false;
    pauseLit = false;
    updateTrackDisplay();
}

void CdPlayer::pause1_Click() {
    if (!cdplay1) return;
    if (cdpause) {
        // If no sound device is found, stopAndName has already reset the pause and play flags, so
        // nothing is left to undo here.
        if (!startDrive()) return;
        cdpause = false;
        pauseLit = false;
        // A search made during the pause leaves this set to keep its time on display; resuming
        // lets the polling take over again.
        cdsearch1 = false;
    } else {
        cdpause = true;
        attempt([&] { cdplay_->command(QStringLiteral("pause")); });
        pauseLit = true;
    }
    notify();
}

void CdPlayer::next1_Click() {
    attempt([&] { cdplay_->command(QStringLiteral("stop")); });
    attempt([&] {
        const int tracks = cdplay_->tracks();
        // On the last track the number stays, so Next goes back to the start of that track.
        if (currenttrack + 1 <= tracks) ++currenttrack;
    });
    attempt([&] { cdplay_->setTrack(currenttrack); });
    attempt([&] { cdplay_->setFrom(cdplay_->trackPosition()); });
    attempt([&] { tracktimelength = double(cdplay_->trackLength()); });
    if (cdplay1) startDrive();
    else updateTrackDisplay();
    // Read after the drive has been pointed at the new track; the updateTrackDisplay that follows
    // then computes the time from the new start.
    attempt([&] { tracktimestart = double(cdplay_->position()); });
    updateTrackDisplay();
}

void CdPlayer::prev1_Click() {
    // A first press while playing restarts the track and opens the 2500 ms window. If a second
    // comes at 2000 ms, it goes back a track and moves the limit to 4500 ms, so a third at 4000 ms
    // goes back once more. When not playing, a press goes back straight away.
    if (cdplay1 && now() >= previousUntil_) {
        attempt([&] { cdplay_->setTrack(currenttrack); });
        attempt([&] { cdplay_->command(QStringLiteral("stop")); });
        attempt([&] { cdplay_->setFrom(cdplay_->trackPosition()); });
        if (!startDrive()) return;
        previousUntil_ = now() + std::chrono::milliseconds(kPreviousWindowMs);
    } else {
        previousTrack();
    }
}

void CdPlayer::previousTrack() {
    attempt([&] { cdplay_->command(QStringLiteral("stop")); });
    currenttrack = static_cast<int16_t>(currenttrack - 1);
    if (currenttrack == 0) currenttrack = 1;
    attempt([&] { cdplay_->setTrack(currenttrack); });
    attempt([&] { cdplay_->setFrom(cdplay_->trackPosition()); });
    if (cdplay1) startDrive();
    attempt([&] { tracktimestart = double(cdplay_->position()); });
    attempt([&] { tracktimelength = double(cdplay_->trackLength()); });
    // A press inside the window keeps it open for another full span.
    if (now() < previousUntil_) previousUntil_ = now() + std::chrono::milliseconds(kPreviousWindowMs);
    updateTrackDisplay();
}

void CdPlayer::searchPress(bool forward) {
    // The press moves the position by one second at once, and the search timer carries on while
    // the button is held. The drive itself is not moved until searchRelease.
    if (!cdplay1) return;
    cdsearch1 = true;
    searchforward = forward;
    const double start = tracktimestart;
    const double end = tracktimestart + tracktimelength;
    // Neither direction leaves the track: a forward press near its end
    // would otherwise seek into the next one.
    if (forward) cdsearchpos = std::min(cdsearchpos + 1000, end);
    else cdsearchpos = std::max(cdsearchpos - 1000, start);
    time = timeFrom(cdsearchpos);
    cdsearch_->setEnabled(true);
    notify();
}

void CdPlayer::cdsearch_Timer() {
    // One fiftieth of the track per tick: a track of 200000 ms moves 4000 ms every 100 ms, so
    // crossing all of it takes about five seconds whatever its length.
    const double step = std::floor(tracktimelength / 50);
    const double start = tracktimestart;
    const double end = tracktimestart + tracktimelength;
    if (searchforward) cdsearchpos = std::min(cdsearchpos + step, end);
    else cdsearchpos = std::max(cdsearchpos - step, start);
    time = timeFrom(cdsearchpos);
    notify();
}

bool CdPlayer::searchTimerRunning() const { return cdsearch_->enabled(); }

void CdPlayer::searchRelease() {
    if (!cdplay1) return;
    // While paused the flag stays set, so that the display tick does not replace the searched time
    // with the drive's position.
    if (!cdpause) cdsearch1 = false;
    cdsearch_->setEnabled(false);
    attempt([&] { cdplay_->command(QStringLiteral("stop")); });
    // Sets where the next start begins. While paused the drive is not started here, and the
    // position waits for pause1_Click to resume.
    attempt([&] { cdplay_->setFrom(static_cast<int64_t>(std::llround(cdsearchpos))); });
    if (!cdpause) startDrive();
    notify();
}

void CdPlayer::time_Click() {
    timeremain = !timeremain;
    // Polls at once so that the time appears in the new mode without waiting for the next tick.
    if (!nodisc) pollCDPosition();
    notify();
}

}  // namespace zel
