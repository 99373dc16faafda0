// The WavPlayer window's operations that the engine carries: the selected
// cue and the shown player, the clear of an event, the Pause and Stop
// buttons, the position picked on the progress bar and the live mixer's
// links into the players' events. What they do to the window's controls
// goes through PlayerWindow, loaded when first needed.

#include "api/idslist.h"
#include "api/idsmixer.h"
#include "api/iwavedisplay.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "api/iexpandedview.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/text.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <cmath>

namespace zel {

namespace {

using namespace players;

int16_t selectedCue() { return cuePositions().selectedCue; }
// Row 0 means the cue has no wave events. The callers run this lookup inside attempt or try, so a
// cue outside the list skips their step instead of ending the operation.
int16_t wavRowOf(int16_t cue) { return show().cueList.at(ix(cue)).wavRow; }

// Some player of the row has a file or an action other than Play.
bool rowInUse(int16_t row) {
    for (int p = 1; p <= kPlayerCount; ++p)
        if (!isEmptyWavEvent(wavEvents(p, row))) return true;
    return false;
}

// The registry is asked first, so a mixer that is not shown is left alone. A failure here stays
// inside attempt and the caller goes on.
void refreshMixer() {
    attempt([] {
        if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>().updateMixer();
    });
}

// The elapsed half is fixed at zero: 3 minutes 7 seconds gives "00:00 / 03:07".
QString stoppedPosition(int mins, int secs) {
    return QStringLiteral("00:00 / ") + twoDigits(mins) + QLatin1Char(':') + twoDigits(secs);
}

}  // namespace

// Two results stand beside the stored actions: 8 for a cue without a row, tested before the event
// is read, and 9 for a Play event without a title. An untitled event with another action returns
// that action, so Clear_click still clears it.
int16_t WaveEngine::eventState(int16_t player, int16_t cue) {
    const int16_t row = wavRowOf(cue);
    if (row == 0) return 8;
    const WavEvent& e = wavEvents(player, row);
    if (e.action == kWavPlay && e.title.isEmpty()) return 9;
    return e.action;
}

// Can still return null when no loader is set or the loader attached nothing, so callers test the
// result. Code that only refreshes an existing window reads window_ directly and so does not load
// it.
PlayerWindow* WaveEngine::playerWindow() {
    // The window attaches itself while it is made.
    if (!window_ && loadWindow_) loadWindow_();
    return window_;
}

void WaveEngine::showTransport(TransportState state) {
    // A repeated state is dropped, except Stopped with the bar away from zero: at barValue 5000 a
    // second Stopped still resets the bar and announces it.
    if (display_.transport == state && (state != TransportState::Stopped || display_.barValue == 0)) return;
    display_.transport = state;
    if (state == TransportState::Stopped) display_.barValue = 0;
    emit displayChanged();
}

// Reads the event at eventRow, so the caller sets that row first; the length shown is the event's,
// not that of the file last played.
void WaveEngine::showStopped() {
    const WavEvent& e = wavEvents(shownPlayer, eventRow);
    display_.title = QString::fromLatin1(kNoFilePlaying);
    display_.position = stoppedPosition(e.lengthMins, e.lengthSecs);
    display_.transport = TransportState::Stopped;
    display_.barValue = 0;
    emit displayChanged();
}

void WaveEngine::showFileLength() { showPosition(stoppedPosition(fileMin, fileSec)); }

// ---- The selected cue and the shown player ----------------------------------

void WaveEngine::updatedsplayer() {
    if (!ZelDSound::dsAvailable()) return;
    // If the lookup fails, eventRow keeps its earlier value. Without a window the stopped display
    // is written only while the shown player is idle, so a running title and time are not
    // overwritten.
    attempt([&] { eventRow = wavRowOf(selectedCue()); });
    if (window_) window_->showSelectedCue();
    else if (!active(shownPlayer)) attempt([&] { showStopped(); });
    refreshOverview();
}

void WaveEngine::dslistselect(int16_t player) {
    if (player < 1 || player > kPlayerCount) return;
    shownPlayer = player;
    if (active(player)) {
        display_.title = status(player).title;
        // The caption names the player: announced even when the title stays.
        emit displayChanged();
    } else {
        // eventRow is not looked up again here: the idle player shows its event in the row already
        // selected.
        attempt([&] { showStopped(); });
    }
    if (window_) window_->showShownPlayer();
}

// ---- Clear ------------------------------------------------------------------

void WaveEngine::Clear_click() {
    attempt([&] {
        const int16_t state = eventState(shownPlayer, selectedCue());
        if (state != 8 && state != 9) ClearDS(shownPlayer, selectedCue(), true);
    });
}

// With uplayer false only the event, and perhaps its row, is cleared; the player's status,
// eventRow and the views stay as they are. A failure part way keeps the steps already done and
// shows the box.
void WaveEngine::ClearDS(int16_t cplayer, int16_t ccue, bool uplayer) {
    try {
        // Disarmed first, as Stop does: a clear is no end of the file, and
        // must not fire the next cue.
        autoArm.at(ix(cplayer)) = 0;
        if (active(cplayer)) stopfile(cplayer);
        if (window_) window_->forgetFile(uplayer);
        CueRecord& c = show().cueList.at(ix(ccue));
        const int16_t row = c.wavRow;
        // The event is compared through the reading accessor first, and opened for editing only
        // when it differs from a blank one.
        if (wavEvents(cplayer, row) != WavEvent{}) {  // else there is nothing to clear
            WavEvent& e = editWavEvent(cplayer, row);
            e.title.clear();
            e.path.clear();
            e.lengthMins = e.lengthSecs = 0;
            e.action = kWavPlay;
            e.fadeTime = 0;
            e.loop = false;
            e.pan = 0;
            e.level = 0;
            e.output = 0;
            e.autoFollow = false;
            // The next file chosen into the event plays from its own start.
            e.startPoint = 0;
            e.endPoint = 0;
        }
        // The row is shared by the cue's players, so it is released only once the last of them is
        // empty. This test must follow the clearing above, or the event just cleared would still
        // count as in use.
        if (row != 0 && !rowInUse(row)) {
            releaseWavRow(row);
            c.wavRow = 0;
        }
        if (!uplayer) return;
        PlayerStatus& ps = status(cplayer);
        ps.title = QString::fromLatin1(kNoFilePlaying);
        ps.lengthMins = ps.lengthSecs = ps.loop = 0;
        ps.rootCue = 0;
        // Taken from the cue after the possible release, so it becomes 0 when the row is gone.
        eventRow = c.wavRow;
        if (window_) window_->showPlayerEvent();
        else if (cplayer == shownPlayer) showStopped();
        refreshOverview();
        refreshMixer();
        if (settings().expandedView) win<IExpandedView>().delexpanded();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("DSPlayer ClearDS"), QStringLiteral("Unable to successfully clear data entry"),
                                QStringLiteral("WavPlayer"));
    }
}

// ---- Pause and Stop ---------------------------------------------------------

void WaveEngine::play_Click() {
    if (PlayerWindow* w = playerWindow()) w->playSelectedPlayer();
}

float WaveEngine::playPosBytes(int16_t player) {
    // The stream service keeps it current for every active player.
    if (player < 1 || player >= static_cast<int>(ZelDSound::playerWaves().size())) return 0;
    return ZelDSound::wave(player).playPosBytes;
}

void WaveEngine::inspectWave() {
    attempt([&] {
        if (eventRow <= 0 || wavEvents(shownPlayer, eventRow).path.isEmpty()) return;
        win<IwaveDisplay>().displayWave(eventRow, shownPlayer);
    });
}

void WaveEngine::Pause_Click() {
    if (!active(shownPlayer)) return;
    PlayerStatus& ps = status(shownPlayer);
    // A fade on the player goes on while it is paused.
    if (ps.paused) {
        // The flag and the display below change even if this call fails, because attempt keeps the
        // failure in.
        attempt([&] { ZelDSound::pauseResumePlayer(shownPlayer, true); });
        ps.paused = false;
        releaseHeldFade(shownPlayer);
        showTransport(TransportState::Playing);
    } else {
        attempt([&] { ZelDSound::pauseResumePlayer(shownPlayer, false); });
        ps.paused = true;
        showTransport(TransportState::Paused);
    }
    refreshOverview();
    refreshMixer();
}

void WaveEngine::stopS_Click() {
    try {
        eventRow = wavRowOf(selectedCue());
        // The player is fixed once, so all the steps below act on the same one even if the
        // selection changes during a call.
        const int16_t p = shownPlayer;
        if (active(p)) {
            ZelDSound::stopPlayerStream(p);
            showTitle(QString::fromLatin1(kNoFilePlaying));
            wp().playerActive.at(ix(p)) = false;
            attempt([] {
                if (registry().windowShown(WindowId::waveDisplay)) win<IwaveDisplay>().stopPlayback();
            });
        }
        display_.barValue = 0;
        showPosition(stoppedPosition(fileMin, fileSec));
        // Stop never fires an auto-follow.
        autoArm.at(ix(p)) = 0;
        const WavEvent& e = wavEvents(p, eventRow);
        PlayerStatus& ps = status(p);
        // The lengths come from the selected cue's event, which need not be the one that was
        // playing.
        ps.lengthMins = e.lengthMins;
        ps.lengthSecs = e.lengthSecs;
        ps.title = QString::fromLatin1(kNoFilePlaying);
        if (window_) window_->showPlayerEvent();
        else showStopped();
        refreshOverview();
        refreshMixer();
        wp().playerFading.at(ix(p)) = false;
        ps.paused = false;
        // Without a window showStopped has already set this state and emptied the bar, so the call
        // returns without a second signal.
        showTransport(TransportState::Stopped);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("DSPlayer stopS"), QStringLiteral("Unable to successfully stop stream"),
                                QStringLiteral("WavPlayer"));
    }
}

// ---- The progress bar -------------------------------------------------------

void WaveEngine::pickPosition(double x, double width, bool press) {
    if (!active(shownPlayer)) return;
    // Moves count only after a press. A press outside the bar still starts the hold, though its
    // position is dropped below.
    if (press) positionHeld = true;
    else if (!positionHeld) return;
    if (width <= 0 || x < 0 || x > width) return;
    attempt([&] {
        const ZelDSound::PlayerWave& w = ZelDSound::wave(shownPlayer);
        // Only the target is stored here; the sound moves in releasePosition. With x 150, width
        // 600 and 705600 bytes of data the target is 176400, which at 176400 bytes per second
        // shows as 1 second.
        seekBytes = static_cast<int32_t>(std::lrint(x / width * double(w.playLengthBytes)));
        const int rate = ZelDSound::playerBuffer(shownPlayer).format().bytesPerSecond();
        seekSecs = rate > 0 ? static_cast<int32_t>(std::lrint(double(seekBytes) / rate)) : 0;
        const PlayerStatus& ps = status(shownPlayer);
        display_.barValue = seekBytes;
        display_.position =
            playerTime(seekSecs) + QStringLiteral(" / ") + playerTime(ps.lengthMins * 60 + ps.lengthSecs);
        emit displayChanged();
    });
}

void WaveEngine::releasePosition() {
    // Dropped before the active test, so a player that ended during the drag does not leave the
    // bar held.
    positionHeld = false;
    if (!active(shownPlayer)) return;
    attempt([&] {
        PlayerStatus& ps = status(shownPlayer);
        // The offset is passed by reference and comes back raised to a multiple of 4: 176402
        // becomes 176404.
        ZelDSound::seekPlayer(shownPlayer, seekBytes, ps.paused);
        // Moved by hand, the player leaves its Multi Sync group.
        ps.multiSync = false;
    });
}

// ---- The live mixer's links -------------------------------------------------

void WaveEngine::mixerLink(int16_t player, int value, bool level, bool playing) {
    if (player < 1 || player > kPlayerCount) return;
    attempt([&] { eventRow = wavRowOf(selectedCue()); });
    if (playing) {
        // The row of the cue the player last started, which may differ from the selected cue's
        // row. A playing change belongs to that event.
        int16_t target = 0;
        attempt([&] { target = wavRowOf(status(player).lastCue); });
        // The window's slider stands for this very event only when both player and row match, so
        // the change goes through it. Otherwise, or with no window, the status, buffer and event
        // are set directly.
        if (player == shownPlayer && target == eventRow) {
            if (PlayerWindow* w = playerWindow()) {
                if (level) w->setLevelSlider(value);
                else w->setPanScroll(value);
                return;
            }
        }
        PlayerStatus& ps = status(player);
        if (level) {
            ps.level = value;
            // The new level is kept in the status in either case, but a silenced player's buffer
            // is not touched.
            if (!playerSilenced(ps))
                attempt([&] { ZelDSound::setPlayerLevel(ZelDSound::faderToDB(value), player); });
        } else {
            attempt([&] { ZelDSound::setPlayerPan(static_cast<int16_t>(value), player); });
        }
        // A separate attempt, so a refused buffer call does not lose the value for the event.
        attempt([&] {
            WavEvent& e = editWavEvent(player, target);
            if (level) e.level = static_cast<int16_t>(value);
            else e.pan = static_cast<int16_t>(value);
        });
        return;
    }
    if (player == shownPlayer) {
        if (PlayerWindow* w = playerWindow()) {
            if (level) w->setLevelSlider(value);
            else w->setPanScroll(value);
            return;
        }
    }
    // An idle player has no running event to follow, so the selected cue must have a row to take
    // the value.
    if (eventRow == 0) return;
    attempt([&] {
        const WavEvent& shown = wavEvents(player, eventRow);
        // Only a Play event with a file, or a Stop event, takes the value. The test reads first,
        // so other events are never opened for editing.
        const bool playWithFile = shown.action == kWavPlay && !shown.title.isEmpty();
        if (!playWithFile && shown.action != kWavStop) return;
        WavEvent& e = editWavEvent(player, eventRow);
        if (level) e.level = static_cast<int16_t>(value);
        else e.pan = static_cast<int16_t>(value);
    });
}

void WaveEngine::mixerChangeLevel(int16_t player, double level) {
    // Rounded to the nearest whole step, not cut off: 74.6 becomes 75.
    mixerLink(player, static_cast<int>(std::lrint(level)), true, true);
}

void WaveEngine::mixerChangePan(int16_t player, int16_t pan) { mixerLink(player, pan, false, true); }

void WaveEngine::mixerLinkNotPlaying(int16_t player, double level) {
    mixerLink(player, static_cast<int>(std::lrint(level)), true, false);
}

void WaveEngine::mixerPanNotPlaying(int16_t player, int16_t pan) { mixerLink(player, pan, false, false); }

}  // namespace zel
