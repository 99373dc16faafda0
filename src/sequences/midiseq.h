#pragma once
// The four sequence players: the midiSeq window's operations without its
// widgets (its component). A cue's assignments start, restart and stop the
// players (cuePlay); a 1 ms sender tick sends each playing player's events
// when they are due, and a 20 ms display tick writes each playing player's
// time box text. Both timers run only while a player plays.
//
// Timing. Every due test measures from the start of the pass (startMs, the
// clock in whole ms when it started), so a late tick never shifts later
// events; tick(nowMs) is a function of the clock reading and the players'
// state alone. Every event goes to its port with its own time on that clock
// (MIDISendAt, the player's stream): one still ahead up to handAhead() ms
// before its time, and the port sends it at its time whether or not the UI
// thread is busy then; one due now leaves now; one whose time has passed
// when a tick looks is late and leaves at once, one late time group (the
// events of one time, in record order) per player per tick, so a backlog
// after a stall drains a group per tick.
// A Stop, a restart of the player by a cue, or a show replaced withdraws
// what was handed over and has not left yet.
//
// A cue's pass starts when a message sent with the GO leaves its port
// (Imidiout::MIDILatency: at once on ALSA, the next period's start on JACK,
// whose ports place messages within periods), to the nanosecond, and what
// is due within the hand-ahead is handed over at once: the first group of a
// pass lands with the cue's single messages, and on its time as every other
// group does. A pass ends when its last event is due: a Play stops then; a
// Loop starts its next pass at that very time (the seam), reading its row
// again as far ahead of the seam as the ports need a message before its time
// (Imidiout::MIDILead), so that pass's first group is handed over ahead too
// and the seam keeps the loop's interval.
//
// Two guards: a looping player whose row now belongs to another cue (its
// cue was deleted and the row reused) stops at the wrap instead of playing
// that cue's sequence; a Loop whose last event is at 0 ms (it would resend
// everything every tick) plays once, as a Play, and the log says why.
//
// The view (the player window) follows the signals and reads playerState().

#include "api/component.h"
#include "api/imidiseq.h"
#include "core/records.h"
#include "platform/timers.h"

#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel::sequences {

// Seconds with one decimal and at least two digits before the point, from
// ms rounded to the nearest tenth: 7450 gives "07.5", 32000 "32.0".
QString secondsText(int64_t ms);

class MidiSeqEngine : public QObject, public Component, public ImidiSeq {
    Q_OBJECT
public:
    static constexpr int kSenderIntervalMs = 1;
    static constexpr int kDisplayIntervalMs = 20;
    // How far ahead of its time an event may be handed to its port.
    static constexpr int64_t kHandAheadMs = 100;

    MidiSeqEngine();
    ~MidiSeqEngine() override;
    MidiSeqEngine(const MidiSeqEngine&) = delete;
    MidiSeqEngine& operator=(const MidiSeqEngine&) = delete;

    // ---- ImidiSeq ----
    void cuePlay(int16_t cue) override;
    void updateSeqView() override;
    void stopAllSeq() override;
    void killcue(int16_t& row) override;
    void cueDelete(const QString& player) override;
    void removeSeq(int16_t player) override;
    void startSeqPlayer(int16_t player, int16_t row) override;
    void stopSeqPlayer(int16_t player) override;
    SeqPlayerView playerState(int16_t player) const override;

    // ---- timing ----
    // One sender tick at this clock reading (ms on the platform clock).
    void tick(int64_t nowMs);
    // One display tick at this clock reading.
    void displayTick(int64_t nowMs);
    // Both timers are enabled.
    bool running() const { return running_; }
    // 0 hands every event over at the first tick at or after its time, and
    // the port sends it then; at most kHandAheadMs.
    void setHandAhead(int64_t ms);
    int64_t handAhead() const { return handAheadMs_; }

signals:
    // updateSeqView: the window shows the selected cue again.
    void seqViewUpdate();
    // A pass started on the player (its time box turns green).
    void playerStarted(int16_t player);
    // The display tick wrote the time texts.
    void timesChanged();

private:
    struct Player {
        bool playing = false;
        int16_t row = 0;
        QString title;
        int32_t sequence = 0;
        int16_t port = 0;
        int64_t startMs = 0;
        // Where the pass's time 0 lies on the platform clock, to the
        // nanosecond (startMs is its next whole ms): every event's due time.
        int64_t originNs = 0;
        // What the time box counts from: startMs, or the last pass's start
        // until a loop's next pass begins at its seam.
        int64_t shownFromMs = 0;
        int32_t nextEvent = 0;  // the next record not yet sent or handed over
        int32_t lastEvent = 0;
        QString lengthText;
        bool loop = false;
        // The cue whose row started the pass (0: not known).
        int16_t ownerCue = 0;
        // The pass's end, when everything is sent or handed over: the
        // last event's time from startMs.
        int64_t endMs = 0;
        // Something was handed over ahead that may not have left yet.
        bool handedAhead = false;
        // Events of the sequence playing that could not be sent, by cause
        // (kUnsentCauses), since it started; the title they belong to.
        std::array<int64_t, 2> unsent{};
        QString unsentTitle;
        QString timeText;
    };

    Player& player(int16_t p);
    const Player& player(int16_t p) const;
    int64_t clockMs() const;
    // The ports' lead in whole ms, at most the hand-ahead.
    int64_t leadMs() const;
    // Starts a pass from the row at the clock reading `now`; owner: the cue
    // that holds the row. A cue's pass starts when a message sent now leaves
    // the player's port; a loop's next pass at its seam (ns on the platform
    // clock), keeping what the last one handed over.
    void startPass(int16_t p, int16_t row, std::chrono::nanoseconds now, int16_t owner,
                   std::optional<int64_t> seamNs = {});
    // Everything of a loop's pass is handed over and its seam is near: starts
    // the next pass, or stops the player at the seam when its row no longer
    // gives one. True when the next pass started.
    bool continueLoop(int16_t p, int64_t nowMs);
    // A Play's pass has ended (its last event was due).
    void endPass(int16_t p);
    void tickPlayer(int16_t p, int64_t nowMs);
    // Hands the group at nextEvent to the port, each event due at its time.
    void sendGroup(int16_t p, const std::vector<SeqEvent>& events);
    void withdraw(Player& pl, int16_t p);
    // An event that is no whole short message is not sent: the first of each
    // cause is logged while the sequence plays, the count when it ends
    // (reportUnsent), so a damaged file does not flood the log.
    bool sendable(Player& pl, int16_t p, const SeqEvent& e);
    void reportUnsent(Player& pl, int16_t p);
    void startTimers();
    void stopTimersIfIdle();
    int16_t ownerOf(int16_t row) const;

    std::array<Player, 6> players_{};  // players 1..4; 0 and 5 unused
    std::unique_ptr<PeriodicTimer> sender_;
    std::unique_ptr<PeriodicTimer> display_;
    bool running_ = false;
    bool slackLowered_ = false;
    int64_t handAheadMs_ = kHandAheadMs;
};

}  // namespace zel::sequences
