#pragma once
// The sixteen wave players' data: each player's event in each cue (the wave
// rows of the show) and each player's live state, which is never saved.
//
// Players are numbered 1 to playerCount; element 0 of every per-player array
// and player column 0 of the wave rows hold nothing.

#include "core/records.h"
#include "core/show.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace zel {

// A player's event in a wave row (a cue's wavRow).
inline const WavEvent& wavEvents(int player, int row) { return show().wavEvents(player, row); }
// The same event, to be changed.
inline WavEvent& editWavEvent(int player, int row) { return show().wavEvents.edit(player, row); }

// Busses are numbered from 1; the event stores the buss counted from 0.
inline int bussNumber(const WavEvent& e) { return e.output + 1; }

// Gives a row back: the next cue that needs one takes it first. It keeps
// whatever it holds.
inline void releaseWavRow(int16_t row, Show& s = show()) { freeSlot(s.freeWavRows, row); }

// The run-time state of one player.
struct PlayerStatus {
    bool syncPending = false;
    bool paused = false;  // buffer stopped, position kept
    QString title;
    int32_t dataStart = 0;
    int32_t dataEnd = 0;
    int32_t dataSize = 0;
    int32_t loop = 0;
    int32_t lengthMins = 0;
    int32_t lengthSecs = 0;
    int16_t rootCue = 0;  // cue position that started the file
    int16_t lastCue = 0;  // cue position that last acted on the player
    bool solo = false;
    bool mute = false;
    bool soloSilenced = false;
    double level = 0;  // fader position, also while muted (the level to restore)
    float fadeTime = 0;
    bool multiSync = false;

    bool operator==(const PlayerStatus&) const = default;
};

// The player's output is silent: silenced by another player's solo, or
// muted and not soloed (a soloed player sounds even when muted).
inline bool playerSilenced(const PlayerStatus& ps) { return ps.soloSilenced || (ps.mute && !ps.solo); }

// The process-wide per-player arrays, indexed 0..playerCount.
struct WavePlayers {
    WavePlayers() { resize(kPlayerCount); }
    // Sizes every array to 0..playerCount with every player idle.
    void resize(int playerCount);

    std::vector<PlayerStatus> playerStatus;
    std::vector<bool> playerActive;  // holds a loaded buffer, playing or paused
    std::vector<bool> playerFading;  // a fade runs on the player
    std::vector<int16_t> fadeTick;
    std::vector<int16_t> fadeSteps;
    std::vector<double> playerAtten;  // dB below the system level, as last set
};

WavePlayers& wavePlayers();

// Short forms the engine's files share for the players' live state; a file
// takes them with "using namespace players;".
namespace players {
inline std::size_t ix(int p) { return static_cast<std::size_t>(p); }
inline WavePlayers& wp() { return wavePlayers(); }
inline PlayerStatus& status(int p) { return wp().playerStatus.at(ix(p)); }
inline bool active(int p) { return wp().playerActive.at(ix(p)); }
// A player's title while it plays nothing.
inline constexpr char kNoFilePlaying[] = "<No File Playing>";
}  // namespace players

}  // namespace zel
