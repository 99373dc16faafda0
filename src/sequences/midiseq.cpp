#include "sequences/midiseq.h"

#include "api/midiout.h"
#include "core/attempt.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "api/expandedview.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/realtime.h"
#include "platform/timecritical.h"
#include "sequences/library.h"

#include <algorithm>
#include <stdexcept>

namespace zel::sequences {

namespace {

constexpr const char* kCategory = "zel.sequences";

QString portText(int16_t port) { return port == 1 ? QStringLiteral("B") : QStringLiteral("A"); }

int16_t playerCount() { return std::min<int16_t>(show().seqPlayerCount, 4); }

}  // namespace

QString secondsText(int64_t ms) {
    const int64_t tenths = ms <= 0 ? 0 : (ms + 50) / 100;
    return QStringLiteral("%1.%2").arg(tenths / 10, 2, 10, QLatin1Char('0')).arg(tenths % 10);
}

MidiSeqEngine::MidiSeqEngine()
    : sender_(platform().timers().createPeriodic()), display_(platform().timers().createPeriodic()) {
    sender_->setInterval(kSenderIntervalMs);
    display_->setInterval(kDisplayIntervalMs);
    sender_->setHandler([this] {
        const TimeCriticalScope scope("sequence sender");
        tick(clockMs());
    });
    display_->setHandler([this] {
        const TimeCriticalScope scope("sequence display");
        displayTick(clockMs());
    });
    // A show replaced (new, opened, closed) leaves every player idle and
    // nothing of the old show's sequences on its way.
    connect(&showEvents(), &ShowEvents::replaced, this, [this] {
        for (int16_t p = 1; p <= 4; ++p) {
            withdraw(players_[static_cast<std::size_t>(p)], p);
            players_[static_cast<std::size_t>(p)] = Player{};
        }
        stopTimersIfIdle();
    });
}

MidiSeqEngine::~MidiSeqEngine() {
    sender_->setEnabled(false);
    display_->setEnabled(false);
}

MidiSeqEngine::Player& MidiSeqEngine::player(int16_t p) {
    if (p < 1 || p > playerCount()) throw std::out_of_range("no sequence player " + std::to_string(p));
    return players_[static_cast<std::size_t>(p)];
}

const MidiSeqEngine::Player& MidiSeqEngine::player(int16_t p) const {
    return const_cast<MidiSeqEngine*>(this)->player(p);
}

int64_t MidiSeqEngine::clockMs() const {
    const int64_t ns = platform().clock().now().count();
    return (ns + 500000) / 1000000;
}

void MidiSeqEngine::setHandAhead(int64_t ms) { handAheadMs_ = std::clamp<int64_t>(ms, 0, kHandAheadMs); }

// ---- cues ----------------------------------------------------------------------

void MidiSeqEngine::cuePlay() {
    const Show& s = show();
    const int16_t cue = cuePositions().selectedCue;
    const int16_t row = cueAt(s, cue).seqRow;
    if (row <= 0 || row >= s.cueSeqPlayers.size2()) return;
    // One clock reading for all: players a cue starts together stay together.
    const int64_t now = clockMs();
    for (int16_t p = 1; p <= playerCount(); ++p) {
        attempt([&] {
            const SeqAssignment& a = show().cueSeqPlayers(p, row);
            if (a.sequence != 0) {
                startPass(p, row, now, cue);
                emit seqViewUpdate();
            } else if (a.action == kActionStop) {
                stopSeqPlayer(p);
            }
        });
    }
}

void MidiSeqEngine::updateSeqView() { emit seqViewUpdate(); }

void MidiSeqEngine::stopAllSeq() {
    bool any = false;
    for (int16_t p = 1; p <= playerCount(); ++p) {
        Player& pl = players_[static_cast<std::size_t>(p)];
        any = any || pl.playing;
        withdraw(pl, p);
        pl.playing = false;
    }
    if (!any) return;
    stopTimersIfIdle();
    emit seqViewUpdate();
}

void MidiSeqEngine::killcue(int16_t& row) {
    attempt([&] { freeRow(show(), row); });
}

void MidiSeqEngine::cueDelete(const QString& text) {
    // The number at the start of the text; anything else reads as 0.
    int digits = 0;
    while (digits < text.size() && text[digits].isDigit()) ++digits;
    const int p = text.left(digits).toInt();
    const Show& s = show();
    const int16_t row = cueAt(s, cuePositions().selectedCue).seqRow;
    if (row == 0 || p < 1 || p > playerCount()) return;
    const SeqAssignment& a = s.cueSeqPlayers(p, row);
    if (a.action == kActionStop || a.sequence != 0) removeSeq(static_cast<int16_t>(p));
}

void MidiSeqEngine::removeSeq(int16_t p) {
    player(p);  // a player that exists
    if (!clearAssignment(show(), cuePositions().selectedCue, p)) return;
    emit seqViewUpdate();
    if (settings().expandedView) win<IExpandedView>().delexpanded();
}

// ---- players ---------------------------------------------------------------------

int16_t MidiSeqEngine::ownerOf(int16_t row) const {
    const Show& s = show();
    const int16_t selected = cuePositions().selectedCue;
    if (selected >= 0 && static_cast<std::size_t>(selected) < s.cueList.size() &&
        s.cueList[static_cast<std::size_t>(selected)].seqRow == row)
        return selected;
    for (std::size_t c = 0; c < s.cueList.size(); ++c)
        if (s.cueList[c].seqRow == row) return static_cast<int16_t>(c);
    return 0;
}

void MidiSeqEngine::startSeqPlayer(int16_t p, int16_t row) { startPass(p, row, clockMs(), ownerOf(row)); }

void MidiSeqEngine::startPass(int16_t p, int16_t row, int64_t nowMs, int16_t owner) {
    Player& pl = player(p);
    const Show& s = show();
    const SeqAssignment a = s.cueSeqPlayers(p, row);
    const std::vector<SeqEvent>* events = sequenceEvents(s, a.sequence);
    if (a.sequence == 0 || !events) {
        stopSeqPlayer(p);
        return;
    }
    // What a pass abandoned had handed over must not follow the new one.
    withdraw(pl, p);
    const SeqDirEntry& entry = s.seqDirectory[static_cast<std::size_t>(a.sequence)];
    pl.sequence = a.sequence;
    pl.nextEvent = kFirstEvent;
    pl.lastEvent = static_cast<int32_t>(events->size()) - 1;
    pl.title = entry.title;
    pl.playing = true;
    pl.port = a.port;
    pl.row = row;
    pl.startMs = nowMs;
    pl.lengthText = secondsText(entry.lengthMs);
    pl.loop = a.action == kActionLoop;
    pl.ownerCue = owner;
    pl.endMs = 0;
    if (pl.loop && pl.lastEvent >= kFirstEvent && events->back().timeFromZero <= 0) {
        pl.loop = false;
        writeLog(kCategory, LogLevel::Warning,
                 QStringLiteral("Sequence player %1: \"%2\" lasts 0 ms, so its loop would send it again at every "
                                "tick; it plays once instead")
                     .arg(p)
                     .arg(pl.title));
    }
    emit playerStarted(p);
    if (!running_) startTimers();
}

void MidiSeqEngine::stopSeqPlayer(int16_t p) {
    Player& pl = player(p);
    withdraw(pl, p);
    pl.playing = false;
    stopTimersIfIdle();
    emit seqViewUpdate();
}

void MidiSeqEngine::withdraw(Player& pl, int16_t p) {
    if (!pl.handedAhead) return;
    pl.handedAhead = false;
    attempt([&] { win<Imidiout>().MIDIWithdraw(p); });
}

SeqPlayerView MidiSeqEngine::playerState(int16_t p) const {
    const Player& pl = player(p);
    SeqPlayerView v;
    v.playing = pl.playing;
    v.row = pl.row;
    v.sequence = pl.sequence;
    v.title = pl.title;
    v.port = pl.port;
    v.loop = pl.loop;
    v.startMs = pl.startMs;
    v.lengthText = pl.lengthText;
    v.timeText = pl.timeText;
    return v;
}

// ---- timers ----------------------------------------------------------------------

void MidiSeqEngine::startTimers() {
    if (!slackLowered_) {
        // The event loop's waits on this thread may otherwise end up to 50
        // microseconds late each, which a 1 ms timer feels.
        slackLowered_ = true;
        if (const int err = lowerTimerSlack())
            writeLog(kCategory, LogLevel::Warning,
                     QStringLiteral("The sequence sender runs with the default timer slack (refused: %1)")
                         .arg(realTimeRefusal(err)));
    }
    sender_->setEnabled(true);
    display_->setEnabled(true);
    running_ = true;
}

void MidiSeqEngine::stopTimersIfIdle() {
    for (int16_t p = 1; p <= 4; ++p)
        if (players_[static_cast<std::size_t>(p)].playing) return;
    sender_->setEnabled(false);
    display_->setEnabled(false);
    running_ = false;
}

// ---- the sender ------------------------------------------------------------------

void MidiSeqEngine::tick(int64_t nowMs) {
    for (int16_t p = 1; p <= playerCount(); ++p)
        if (players_[static_cast<std::size_t>(p)].playing) attempt([&] { tickPlayer(p, nowMs); });
}

void MidiSeqEngine::tickPlayer(int16_t p, int64_t nowMs) {
    Player& pl = player(p);
    const std::vector<SeqEvent>* events = sequenceEvents(show(), pl.sequence);
    const int64_t elapsed = nowMs - pl.startMs;
    if (pl.lastEvent < kFirstEvent) {
        stopSeqPlayer(p);  // a sequence without events, looped or not
        return;
    }
    if (pl.nextEvent > pl.lastEvent) {
        // Everything is sent or handed over: the pass ends with its last event.
        if (elapsed >= pl.endMs) endPass(p, pl.startMs + pl.endMs);
        return;
    }
    // Removed from the library, or reloaded shorter, while it played.
    if (!events || static_cast<std::size_t>(pl.nextEvent) >= events->size()) {
        stopSeqPlayer(p);
        return;
    }
    const int64_t t = (*events)[static_cast<std::size_t>(pl.nextEvent)].timeFromZero;
    if (t <= elapsed) {
        // Due or late: one group now, and no more this tick.
        sendGroup(p, *events, nowMs);
        if (pl.playing && pl.nextEvent > pl.lastEvent) endPass(p, nowMs);
        return;
    }
    // Ahead: every group due within the hand-ahead, each at its own time.
    while (pl.playing && pl.nextEvent <= pl.lastEvent && static_cast<std::size_t>(pl.nextEvent) < events->size() &&
           (*events)[static_cast<std::size_t>(pl.nextEvent)].timeFromZero <= elapsed + handAheadMs_)
        sendGroup(p, *events, nowMs);
}

void MidiSeqEngine::sendGroup(int16_t p, const std::vector<SeqEvent>& events, int64_t nowMs) {
    Player& pl = player(p);
    const int32_t t = events[static_cast<std::size_t>(pl.nextEvent)].timeFromZero;
    const int64_t dueMs = pl.startMs + t;
    const QString port = portText(pl.port);
    Imidiout& out = win<Imidiout>();
    while (pl.nextEvent <= pl.lastEvent && static_cast<std::size_t>(pl.nextEvent) < events.size() &&
           events[static_cast<std::size_t>(pl.nextEvent)].timeFromZero == t) {
        const SeqEvent& e = events[static_cast<std::size_t>(pl.nextEvent)];
        // The bytes as stored, whatever the event's kind.
        if (dueMs <= nowMs) {
            attempt([&] { out.MIDISendNow(e.status, e.byte1, e.byte2, port); });
        } else {
            pl.handedAhead = true;
            attempt([&] {
                out.MIDISendAt(std::chrono::milliseconds(dueMs), e.status, e.byte1, e.byte2, port, p);
            });
        }
        ++pl.nextEvent;
    }
    if (pl.nextEvent > pl.lastEvent) pl.endMs = t;
}

void MidiSeqEngine::endPass(int16_t p, int64_t atMs) {
    Player& pl = player(p);
    // Everything of the pass was due by now: what the port still holds of it
    // leaves, whatever comes next.
    pl.handedAhead = false;
    if (!pl.loop) {
        stopSeqPlayer(p);
        return;
    }
    const Show& s = show();
    const int16_t owner = pl.ownerCue;
    if (owner > 0 && (static_cast<std::size_t>(owner) >= s.cueList.size() ||
                      s.cueList[static_cast<std::size_t>(owner)].seqRow != pl.row)) {
        writeLog(kCategory, LogLevel::Info,
                 QStringLiteral("Sequence player %1 stops at the end of its loop: its cue no longer holds the "
                                "assignment it loops")
                     .arg(p));
        stopSeqPlayer(p);
        return;
    }
    // The next pass starts when the last event went out, from what the row holds now.
    startPass(p, pl.row, atMs, owner);
}

// ---- the display -----------------------------------------------------------------

void MidiSeqEngine::displayTick(int64_t nowMs) {
    for (int16_t p = 1; p <= playerCount(); ++p) {
        Player& pl = players_[static_cast<std::size_t>(p)];
        if (!pl.playing) continue;
        pl.timeText = secondsText(nowMs - pl.startMs) + QStringLiteral(" / ") + pl.lengthText;
    }
    emit timesChanged();
}

}  // namespace zel::sequences
