#pragma once
// The CD player's engine: the "CD Player" window's state, its drive and its
// timers, without widgets. It plays an audio disc for the operator and is
// tied to no cue. The window creates it when it loads and drops it when it
// unloads; the drive is opened by the load and stopped and closed by the
// unload, so the disc never plays on with the window closed.
//
// The display tick polls the drive every 200 ms. The end of the disc is the
// time display standing still for 3 s on the last track while playing (not
// while paused); Previous goes back a track when pressed within 2.5 s of the
// press before it that restarted or changed the track. Both spans are read
// from the clock, so late or lost ticks never stretch them. The tick also
// finds a start the sound server held back too long, and stops it.

#include "platform/cd/cddrive.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace zel {

class PeriodicTimer;

class CdPlayer {
public:
    static constexpr int kDisplayTickMs = 200;
    static constexpr int kSearchTickMs = 100;
    static constexpr int64_t kEndOfDiscMs = 3000;
    static constexpr int64_t kPreviousWindowMs = 2500;

    explicit CdPlayer(std::unique_ptr<cd::CdDrive> drive);
    ~CdPlayer();

    // The window's load: opens the drive and shows the disc. A failure shows
    // "Unable to Load CD Player!" and skips the rest (false).
    bool load();
    // Stops and closes the drive and the timers.
    void unload();

    // The operator's controls.
    void play1_Click();
    void stop1_Click();
    void pause1_Click();
    void next1_Click();
    void prev1_Click();
    // Held rewind (forward false) or forward search: press and release.
    void searchPress(bool forward);
    void searchRelease();
    void time_Click();

    // The three options (check boxes), read at the end of a track or disc.
    bool looptrack = false;
    bool loopcd = false;
    bool playall = true;

    // What the window shows.
    QString total = QStringLiteral("12");
    QString tracknum = QStringLiteral("01");
    QString time = QStringLiteral("00:00");
    bool timeremain = false;  // "Remaining" shown, else "Elapsed"
    bool playLit = false;
    bool pauseLit = false;
    // Runs after anything shown changed.
    std::function<void()> changed;

    // Window state.
    int16_t currenttrack = 1;
    double tracktimestart = 0;
    double tracktimelength = 0;
    bool nodisc = false;
    bool prevnodisc = false;
    double cdsearchpos = 0;
    bool cdsearch1 = false;
    bool searchforward = false;
    bool cdplay1 = false;
    bool cdpause = false;
    QString oldcdposition;
    bool loaded = false;

    // Ticks of the two timers (the window's timers call them).
    void displtimer_Timer();
    void cdsearch_Timer();
    bool searchTimerRunning() const;

    // "mm:ss" of a time in ms: whole seconds rounded half to even.
    static QString timeText(double ms);

private:
    void showDiscInfo();
    void updateTrackDisplay();
    void pollCDPosition();
    void previousTrack();
    void endOfDisc();
    // The drive did not sound, or stopped sounding, for want of a device
    // (its start refused as late, no device, the device gone): stopped as
    // by Stop, logged with why, and named to the operator through report;
    // never played later.
    void stopAndName(const QString& why, void (*report)(const QString&));
    // Every Play of the drive: one that finds no sound device stops and
    // names the player instead (false: the caller goes no further); another
    // failure is logged and skipped (true).
    bool startDrive();
    // Restarts the current track from its start.
    void replayTrack();
    QString timeFrom(double position) const;
    std::chrono::nanoseconds now() const;
    void notify();

    std::unique_ptr<cd::CdDrive> cdplay_;
    std::unique_ptr<PeriodicTimer> displtimer_;
    std::unique_ptr<PeriodicTimer> cdsearch_;
    // Since when the time display has stood still on the last track while
    // playing, and whether that stretch already ended the disc.
    std::chrono::nanoseconds stillSince_{0};
    bool endTaken_ = false;
    // Until when a Previous press goes back a track.
    std::chrono::nanoseconds previousUntil_{0};
};

}  // namespace zel
