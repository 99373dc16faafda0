#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// One player's mute and solo, which the live mixer sets and the wave engine
// keeps: a player that starts or changes level while silenced stays silent.
struct PlayerMix {
    bool mute = false;
    bool solo = false;
    bool soloSilenced = false;  // silenced by another player's solo
    double level = 0;           // fader position, also while silent (the level to restore)

    // A soloed player sounds even when muted.
    bool silenced() const { return soloSilenced || (mute && !solo); }
    bool operator==(const PlayerMix&) const = default;
};

// What one player (1..16) is doing, read at one moment: a copy, so a reader
// never holds on to the engine's own state.
struct PlayerState {
    bool active = false;  // holds a loaded buffer, playing or paused
    bool paused = false;
    bool fading = false;
    int32_t loop = 0;
    QString title;
    int16_t lastCue = 0;  // cue position that last acted on the player
    int lengthMins = 0, lengthSecs = 0;
    int fadeTick = 0, fadeSteps = 0;
    int32_t blocksPlayed = 0;  // whole seconds played
    float playPosBytes = 0, playLengthBytes = 0;
    // The player's output (a buffer on a device): without one there is no
    // level or pan to read or set until its next start.
    bool hasOutput = false;
    double outputLevel = 0;  // fader position 0..100 as the output plays it
    float outputPan = 0;     // -100..100 as the output plays it
    PlayerMix mix;
};

// The wave players: the WavPlayer window's operations, which the wave engine
// carries whether or not the window is shown.
class IDSplayer {
public:
    virtual ~IDSplayer() = default;
    // Plays the wave player events of the cue (its slot in the cue table).
    virtual void cuePlay(int16_t cue) = 0;
    virtual void killauto() = 0;
    virtual void backcue(int16_t cue) = 0;
    virtual void stopallplayers() = 0;
    virtual bool stopcurrentfade() = 0;  // true when a fade was running
    // A fade runs on the player (1..16).
    virtual bool playerFading(int16_t player) = 0;
    virtual void fadeAllAudio(double fadeTime) = 0;
    // The stop key's smooth stop: every active player fades out over
    // fadeTime and stops. Those fades are the stop itself: stopcurrentfade
    // leaves them running, and a further smooth stop while they run cuts
    // every player at once.
    virtual void smoothStop(double fadeTime) = 0;
    virtual void autoFadePlayer(double fadeTime, int16_t player) = 0;
    virtual void completeFades() = 0;
    virtual void stopFade(int16_t player) = 0;
    virtual void updatedsplayer() = 0;
    virtual void dslistselect(int16_t player) = 0;
    virtual void killcue(int16_t& row) = 0;
    // Empties one player's (1..16) event in a cue's wave row, stopping the
    // player when it plays; frees the row once no player keeps a file or an
    // action. updateWindow false: no window, status, overview or mixer is
    // redrawn.
    virtual void ClearDS(int16_t player, int16_t cue, bool updateWindow) = 0;
    virtual void Clear_click() = 0;
    virtual void dsplayerload() = 0;
    // The live mixer's link mode: a strip moved by hand goes into the
    // player's event. level is a fader position 0..100, pan -100..100.
    // On an active player (the event of the cue that last acted on it):
    virtual void mixerChangeLevel(int16_t player, double level) = 0;
    virtual void mixerChangePan(int16_t player, int16_t pan) = 0;
    // On an idle player (its event in the selected cue):
    virtual void mixerLinkNotPlaying(int16_t player, double level) = 0;
    virtual void mixerPanNotPlaying(int16_t player, int16_t pan) = 0;
    // The WavPlayer window's transport buttons, on its shown player (the
    // overview's pop-up menu and the waveform viewer's Play use them).
    virtual void play_Click() = 0;
    virtual void Pause_Click() = 0;
    virtual void stopS_Click() = 0;

    // Every active player at once. Pause All freezes the fades until Resume
    // All; Multi Sync groups wait and start again at one time.
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
    // The fast wind: the press of a wind button starts it, the release of
    // that press moves every wound player to its wound position.
    virtual void searchforward() = 0;
    virtual void searchBack() = 0;
    virtual void StopSearch() = 0;
    // Snapshots (show().snapshots): capture the players into a slot, prepare
    // one player paused from a slot, re-arm its stored fade, start the
    // prepared players, stop the players idle in the slot.
    virtual void fillSnapshot(int16_t snapshotNum) = 0;
    virtual void snapshotSetup(int16_t snapshotNum, int16_t player) = 0;
    virtual void snapshotSetupFade(int16_t snapshotNum, int16_t player) = 0;
    virtual void snapshotRestore(int16_t snapshotNum) = 0;
    virtual void resetOtherPlayers(int16_t snapshotNum) = 0;
    // Stops one player (1..16) and fires its armed auto-follow.
    virtual void stopfile(int16_t player) = 0;
    // The player's play position in bytes from the first byte of its sound
    // data (0 when it holds no file).
    virtual float playPosBytes(int16_t player) = 0;
    // The inspect button: the waveform viewer on the shown player's event in
    // the shown row, when that event names a file.
    virtual void inspectWave() = 0;

    // One player's state; an idle player's for a number outside 1..16.
    virtual PlayerState playerState(int16_t player) const = 0;
    // The live mixer's mute and solo of one player (1..16); the output's
    // level is the caller's to set.
    virtual void setPlayerMix(int16_t player, const PlayerMix& mix) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IDSplayer> = WindowId::DSplayer;

}  // namespace zel
