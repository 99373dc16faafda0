#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// What one sequence player is doing, as the player window shows it (a copy).
struct SeqPlayerView {
    bool playing = false;
    int16_t row = 0;         // the cueSeqPlayers row the pass was started from
    int32_t sequence = 0;    // the library position being played
    QString title;           // its title
    int16_t port = 0;        // 0 port A, 1 port B
    bool loop = false;
    int64_t startMs = 0;     // the platform clock in ms when the pass started
    int64_t originNs = 0;    // the same to the nanosecond: where the pass's time 0 lies
    QString lengthText;      // the sequence's length, "32.0"
    QString timeText;        // the time box: "07.5 / 32.0" while playing, as the last display tick wrote it
};

// The sequence players window (midiSeq): the four players that play library
// sequences when cues fire, and the cues' player assignments. Players are
// numbered 1 to 4. Every operation runs on the UI thread.
class ImidiSeq {
public:
    virtual ~ImidiSeq() = default;

    // ---- called by the cue list ----
    // Carries out the cue's assignments (the cue's slot in the cue table):
    // each player with a sequence starts a pass of it (abandoning what it
    // played, nothing of that sent any more), each with Stop stops, the
    // others go on.
    virtual void cuePlay(int16_t cue) = 0;
    // The player window shows the selected cue.
    virtual void updateSeqView() = 0;
    // Escape: every player stops; nothing is sent (the cue list sends All Notes Off).
    virtual void stopAllSeq() = 0;
    // A cue being deleted: its assignment row is cleared and freed.
    virtual void killcue(int16_t& block) = 0;
    // The expanded list's delete of a "-SEQn" row: player n's assignment of
    // the selected cue goes (the text is the player number).
    virtual void cueDelete(const QString& player) = 0;

    // ---- the player window and the sequence manager ----
    // Clears the player's assignment in the selected cue and frees the row
    // when no player of it is in use any more; a playing player goes on.
    virtual void removeSeq(int16_t player) = 0;
    // Starts a pass of what row `row` assigns to the player (stops it when
    // the row assigns no sequence).
    virtual void startSeqPlayer(int16_t player, int16_t row) = 0;
    // Stops the player; nothing is sent, sounding notes are not switched off.
    virtual void stopSeqPlayer(int16_t player) = 0;
    virtual SeqPlayerView playerState(int16_t player) const = 0;
};

template <>
inline constexpr WindowId kWindowOf<ImidiSeq> = WindowId::midiSeq;

}  // namespace zel
