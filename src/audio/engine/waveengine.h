#pragma once
// The wave engine: it owns the wave players' clocks and per-player state and
// carries out what cues ask of the sixteen wave players (play, stop, fade,
// pause, resume, Multi Sync, auto-follow), the stop of every player, the
// back step and the release of a deleted cue's wave row. It is the component
// that carries the WavPlayer window's operations (IDSplayer): created at
// start-up, it lives until the program ends, whether or not the window, its
// view (dsplayerview.h), is ever shown.
//
// Its stream and fade ticks are time-critical: they never open a box or run
// a GO inside the handler. A stream failure's box and an auto-follow's GO are
// posted, with the engine as context, and run once the tick has returned, in
// the order the tick met them.

#include "api/component.h"
#include "api/idsplayer.h"
#include "platform/timecritical.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zel {

class PeriodicTimer;

// What the engine asks of the WavPlayer window, once it is loaded: the parts
// of its operations that read or set the window's controls.
class PlayerWindow {
public:
    virtual ~PlayerWindow() = default;
    // The selected cue, or the shown player, changed: caption, cue and player
    // boxes and the event.
    virtual void showSelectedCue() = 0;
    virtual void showShownPlayer() = 0;
    // The event of the shown player in eventRow into the controls.
    virtual void showPlayerEvent() = 0;
    // The file last chosen is forgotten (a clear); showNone also empties the file box.
    virtual void forgetFile(bool showNone) = 0;
    // Sets the level slider (0..100) or the pan scroll bar (-100..100), as an
    // operator's move would.
    virtual void setLevelSlider(int level) = 0;
    virtual void setPanScroll(int pan) = 0;
    // The Play button.
    virtual void playSelectedPlayer() = 0;
};

// The transport buttons' colours: the shown player's state.
enum class TransportState { Stopped, Playing, Paused };

class WaveEngine : public QObject, public Component, public IDSplayer {
    Q_OBJECT
public:
    // Runs the start-up (dsplayerload).
    WaveEngine();
    ~WaveEngine() override;

    // ---- IDSplayer ----
    void cuePlay(int16_t cue) override;
    void killauto() override;
    void backcue(int16_t previous) override;
    void stopallplayers() override;
    bool stopcurrentfade() override;
    bool playerFading(int16_t player) override;
    void fadeAllAudio(double fadeTime) override;
    void smoothStop(double fadeTime) override;
    void autoFadePlayer(double fadeTime, int16_t player) override;
    void completeFades() override;
    void stopFade(int16_t player) override;
    void updatedsplayer() override;
    void dslistselect(int16_t player) override;
    void killcue(int16_t& row) override;
    void Clear_click() override;
    void dsplayerload() override;
    void mixerChangeLevel(int16_t player, double level) override;
    void mixerChangePan(int16_t player, int16_t pan) override;
    void mixerLinkNotPlaying(int16_t player, double level) override;
    void mixerPanNotPlaying(int16_t player, int16_t pan) override;
    void pauseAll() override;
    void resumeAll() override;
    void searchforward() override;
    void searchBack() override;
    void StopSearch() override;
    void fillSnapshot(int16_t snapshotNum) override;
    void snapshotSetup(int16_t snapshotNum, int16_t player) override;
    void snapshotSetupFade(int16_t snapshotNum, int16_t player) override;
    void snapshotRestore(int16_t snapshotNum) override;
    void resetOtherPlayers(int16_t snapshotNum) override;
    PlayerState playerState(int16_t player) const override;
    void setPlayerMix(int16_t player, const PlayerMix& mix) override;

    // ---- The fast wind ----
    // One wound player: its wound byte offset (unwrapped, may leave the
    // data), the shown position's seconds, the step per tick and the shown
    // position (wrapped into the data for a looping player).
    struct WindRecord {
        int32_t windPos = 0;
        int32_t windSecs = 0;
        int32_t windStep = 0;
        int32_t shownPos = 0;
    };
    bool windForward = false;
    int16_t windTicks = 0;
    std::vector<int16_t> windPlayers;
    int16_t windCount = 0;
    std::vector<WindRecord> windState;  // 0..playerCount, kept between winds
    std::unique_ptr<PeriodicTimer> searchTimer;
    // The wind tick: every step due on the clock since the press is taken,
    // so late ticks never slow the wind.
    void searchTimer_Timer();
    // Draws a wound position of the shown player on the window.
    void searchUpdate(int16_t plyr, int32_t searchpos, int32_t clockpos);

    // ---- The WavPlayer window's operations ----
    // Empties player cplayer's event in cue position ccue; uplayer also
    // updates the player's status, the window, overview, mixer and the
    // expanded view.
    void ClearDS(int16_t cplayer, int16_t ccue, bool uplayer) override;
    // The transport buttons, on the shown player (Play through the window,
    // which holds the level, pan and buss it starts with).
    void play_Click() override;
    void Pause_Click() override;
    void stopS_Click() override;
    float playPosBytes(int16_t player) override;
    void inspectWave() override;
    // The event state of a player in a cue: 8 without a wave row, 9 for a
    // Play without a file, else the event's action.
    static int16_t eventState(int16_t player, int16_t cue);
    // The progress bar: a pick while the button is down holds the position
    // display; the release moves the player there (taking it out of its
    // Multi Sync group). x and width in the same unit.
    void pickPosition(double x, double width, bool press);
    void releasePosition();
    bool positionHeld = false;
    int32_t seekBytes = 0;
    int32_t seekSecs = 0;

    // The window registers itself while it exists; loader makes it (hidden)
    // for the operations that need its controls.
    void attachWindow(PlayerWindow* window) { window_ = window; }
    void detachWindow(PlayerWindow* window) {
        if (window_ == window) window_ = nullptr;
    }
    void setWindowLoader(std::function<PlayerWindow*()> loader) { loadWindow_ = std::move(loader); }
    // The shown player's display: stopped (title, length of its event, bar
    // at 0, Stop lit) or playing/paused.
    void showStopped();
    void showTransport(TransportState state);
    // "00:00 / " and the length of the file last chosen (fileMin, fileSec).
    void showFileLength();

    // Stops one player and fires its armed auto-follow (the next GO).
    void stopfile(int16_t player) override;
    // Stops one player after disarming it: fires nothing.
    void stopfileALL(int16_t player);
    // The cue actions Pause and Resume of an active player.
    void cuePausePlayer(int16_t player);
    void cueResumePlayer(int16_t player);
    // One stream tick: services every active player, then the position display.
    void DSTick();
    void dstr_Timer();
    // Starts the fade of the cue's event on the player (fade-in of a Play,
    // or a Fade action); the fade engine drives it on fadetimer.
    virtual void startCueFade(int16_t player, int16_t cue);
    // The fade tick: every fading player goes as many steps as have fallen
    // due on the clock since its fade started, so late or lost ticks never
    // lengthen a fade.
    void fadetimer_Timer();
    // Enables fadetimer when it is off. Fades that stood still while it was
    // off (all players paused) go on from where they stood.
    void enableFadeTimer();
    // The device watch tick: finds devices that went away and opens them
    // again once they are back, never waiting for a server.
    void deviceWatch_Timer();
    // Stops (disarmed) the players on devices found lost since the last
    // look and posts the one box that reports them; the other players go on.
    void noticeLostDevices();
    // Stops (disarmed) the players whose start their device refused as late,
    // logs each with its cue and posts the one notice naming the cues.
    void stopLateStarts(const std::vector<int16_t>& players);

    // ---- Player state ----
    int16_t shownPlayer = 1;  // the player the WavPlayer window shows
    int16_t eventRow = 0;
    int16_t fileMin = 0;
    int16_t fileSec = 0;
    std::vector<bool> playerLoop;
    std::vector<int16_t> autoArm;  // 0 none, else the wave row that armed it
    std::vector<double> levelStep, panStep, levelTarget, panTarget, fadeLevel, fadePan;
    // The fade clock of each player: when its fade started, the steps done
    // since, and a count of fade set-ups that tells a fade from the one an
    // auto-follow set up on the same player while completeFades ran.
    std::vector<std::chrono::nanoseconds> fadeStart;
    std::vector<int64_t> fadeDone;
    std::vector<uint64_t> fadeSetups;
    // The set-up count of the fade-out a smooth stop gave the player (0:
    // none): while that fade runs it is the stop, not a fade to freeze.
    std::vector<uint64_t> stopFadeSetup;
    std::vector<int16_t> syncList;  // entry 0 a placeholder
    std::unique_ptr<PeriodicTimer> fadetimer;
    std::unique_ptr<PeriodicTimer> dstr;
    std::unique_ptr<PeriodicTimer> deviceWatch;  // always on

    // ---- What the WavPlayer window shows ----
    struct Display {
        QString title;     // the shown player's title
        QString position;  // elapsed / total
        TransportState transport = TransportState::Stopped;
        int32_t barMax = 0;
        int32_t barValue = 0;
    };
    const Display& display() const { return display_; }

    // The shown player's position, as the time display shows it.
    void showPlayerPosition();

signals:
    // The shown player, its title or its position changed.
    void displayChanged();

private:
    // ---- The fast wind ----
    void startSearch();
    void windStep();
    // The players this wind recorded: one started during the wind is left
    // alone by the release.
    std::vector<bool> windRecorded_;
    std::chrono::nanoseconds windStart_{0};
    int64_t windStepsDone_ = 0;
    // ---- Snapshots ----
    // Prepared, paused, by a snapshot set-up and not yet started or stopped:
    // only these are started by a restore.
    std::vector<bool> prepared_;
    // A fade re-armed on a prepared player waits for the player to start:
    // it then runs on from its stored tick.
    std::vector<bool> fadeHeld_;
    void releaseHeldFade(int16_t p);
    // Starts the listed paused players one straight after the other, then
    // marks them playing.
    void startTogether(const std::vector<int16_t>& players);
    void refreshListAndMixer();

    // ---- Fade engine ----
    struct StepEnd {
        bool stop = false;    // the level reached silence: stop the player
        bool follow = false;  // the fade ended: fire an armed auto-follow
    };
    StepEnd fadeStep(int16_t p);
    void endStep(int16_t p, StepEnd end);
    void beginFade(int16_t p);
    void fadeToSilence(int16_t p, double fadeTime);
    void endStillFades(const std::vector<int16_t>& players);
    // The player's running fade is a smooth stop's fade-out.
    bool stopping(int16_t p) const;
    void applyLevel(int16_t p, double level);
    void showLevel(int16_t p, double level);
    void showPan(int16_t p, double pan);
    void refreshOverview();
    void fireAutoFollow(int16_t p);
    int fadeInterval() const;

    // Stops and marks idle every player of the list (held players whose
    // start could not happen), without auto-follow.
    void stopHeld(const std::vector<int16_t>& players);
    void stopCommon(int16_t player, bool fireAuto);

    void showTitle(const QString& title);
    void showPosition(const QString& position);

    // Runs the call once the handler that posts it has returned; dropped
    // with the engine.
    void post(std::function<void()> call);
    // Counts the engine's ticks running (time-critical handlers: stream,
    // fade, wind, device watch) and holds the time-critical scope that
    // refuses a box asked for inside one.
    struct Ticking {
        Ticking(int& depth, const char* handler) : depth_(depth), scope_(handler) { ++depth_; }
        ~Ticking() { --depth_; }
        Ticking(const Ticking&) = delete;
        Ticking& operator=(const Ticking&) = delete;
        int& depth_;
        TimeCriticalScope scope_;
    };
    int ticking_ = 0;

    Display display_;
    PlayerWindow* window_ = nullptr;
    std::function<PlayerWindow*()> loadWindow_;
    // The window, loaded when it is not; nullptr when it cannot be.
    PlayerWindow* playerWindow();
    void mixerLink(int16_t player, int value, bool level, bool active);
};

// "mm:ss": minutes and seconds, each at least two digits.
QString playerTime(int32_t seconds);

}  // namespace zel
