#include "sequences/midiseq.h"

#include "api/imidiout.h"
#include "core/attempt.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "api/iexpandedview.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"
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

// Why an event cannot go out, by Player::unsent's index.
constexpr const char* kUnsentCauses[2] = {"its status is not one of a short message",
                                          "a data byte its status carries lies outside 0..127"};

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
            reportUnsent(players_[static_cast<std::size_t>(p)], p);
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

void MidiSeqEngine::cuePlay(int16_t cue) {
    const Show& s = show();
    const int16_t row = cueAt(s, cue).seqRow;
    if (row <= 0 || row >= s.cueSeqPlayers.size2()) return;
    // One clock reading for all: players a cue starts together stay together.
    const std::chrono::nanoseconds now = platform().clock().now();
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
        reportUnsent(pl, p);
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

void MidiSeqEngine::startSeqPlayer(int16_t p, int16_t row) {
    startPass(p, row, platform().clock().now(), ownerOf(row));
}

int64_t MidiSeqEngine::leadMs() const {
    int64_t ns = 0;
    attempt([&] { ns = win<Imidiout>().MIDILead().count(); });
    return std::clamp<int64_t>((ns + 999999) / 1000000, 0, handAheadMs_);
}

void MidiSeqEngine::startPass(int16_t p, int16_t row, std::chrono::nanoseconds now, int16_t owner,
                              std::optional<int64_t> seamNs) {
    constexpr int64_t kNsPerMs = 1000000;
    const int64_t nowMs = (now.count() + kNsPerMs / 2) / kNsPerMs;
    Player& pl = player(p);
    const Show& s = show();
    const SeqAssignment a = s.cueSeqPlayers(p, row);
    const std::vector<SeqEvent>* events = sequenceEvents(s, a.sequence);
    if (a.sequence == 0 || !events) {
        stopSeqPlayer(p);
        return;
    }
    // The next whole ms at or after the origin: due tests count from it.
    const auto originAt = [&pl](int64_t ns) {
        pl.originNs = ns;
        pl.startMs = ns >= 0 ? (ns + kNsPerMs - 1) / kNsPerMs : -(-ns / kNsPerMs);
    };
    if (seamNs) {
        // A loop's next pass, started while the end of the last one may
        // still wait at the port: that end stays; the time box counts the
        // last pass until the seam.
        pl.shownFromMs = pl.startMs;
        originAt(*seamNs);
    } else {
        // What a pass abandoned had handed over must not follow the new one.
        withdraw(pl, p);
        // The pass starts when a message the cue sends now leaves its port,
        // so that its first group lands with the cue, on its own time.
        std::chrono::nanoseconds latency{};
        attempt([&] { latency = win<Imidiout>().MIDILatency(portText(a.port)); });
        latency = std::clamp<std::chrono::nanoseconds>(latency, {}, std::chrono::milliseconds(handAheadMs_));
        originAt((now + latency).count());
        pl.shownFromMs = pl.startMs;
    }
    const SeqDirEntry& entry = s.seqDirectory[static_cast<std::size_t>(a.sequence)];
    // A loop's passes of one sequence count together; anything else starts anew.
    if (!seamNs || pl.sequence != a.sequence) reportUnsent(pl, p);
    pl.sequence = a.sequence;
    pl.nextEvent = kFirstEvent;
    pl.lastEvent = static_cast<int32_t>(events->size()) - 1;
    pl.title = entry.title;
    pl.playing = true;
    pl.port = a.port;
    pl.row = row;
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
    // What is due within the hand-ahead goes to the port now, not at the
    // next tick, which a busy UI thread may hold up.
    if (!seamNs && pl.lastEvent >= kFirstEvent) tickPlayer(p, nowMs);
}

void MidiSeqEngine::stopSeqPlayer(int16_t p) {
    Player& pl = player(p);
    withdraw(pl, p);
    reportUnsent(pl, p);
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
    v.originNs = pl.originNs;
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
    if (pl.lastEvent < kFirstEvent) {
        stopSeqPlayer(p);  // a sequence without events, looped or not
        return;
    }
    bool sentLate = false;
    // Each round sends or hands over one group, or starts a loop's next
    // pass; each moves a pass on or starts one later, so the rounds end
    // within the hand-ahead.
    while (pl.playing) {
        const int64_t elapsed = nowMs - pl.startMs;
        if (pl.nextEvent > pl.lastEvent) {
            // Everything is sent or handed over. A loop's next pass starts as
            // far ahead of the seam as the ports need, so its first group is
            // handed over ahead too; a Play ends with its last event.
            if (pl.loop && elapsed >= pl.endMs - leadMs()) {
                if (!continueLoop(p, nowMs)) return;
                continue;
            }
            if (elapsed >= pl.endMs) endPass(p);
            return;
        }
        const std::vector<SeqEvent>* events = sequenceEvents(show(), pl.sequence);
        // Removed from the library, or reloaded shorter, while it played.
        if (!events || static_cast<std::size_t>(pl.nextEvent) >= events->size()) {
            stopSeqPlayer(p);
            return;
        }
        const int64_t t = (*events)[static_cast<std::size_t>(pl.nextEvent)].timeFromZero;
        if (t < elapsed) {
            // Late: one such group per tick.
            if (sentLate) return;
            sentLate = true;
        } else if (t > elapsed + handAheadMs_) {
            return;
        }
        sendGroup(p, *events);
    }
}

void MidiSeqEngine::sendGroup(int16_t p, const std::vector<SeqEvent>& events) {
    Player& pl = player(p);
    const int32_t t = events[static_cast<std::size_t>(pl.nextEvent)].timeFromZero;
    const std::chrono::nanoseconds due = std::chrono::nanoseconds(pl.originNs) + std::chrono::milliseconds(t);
    const QString port = portText(pl.port);
    Imidiout& out = win<Imidiout>();
    while (pl.nextEvent <= pl.lastEvent && static_cast<std::size_t>(pl.nextEvent) < events.size() &&
           events[static_cast<std::size_t>(pl.nextEvent)].timeFromZero == t) {
        const SeqEvent& e = events[static_cast<std::size_t>(pl.nextEvent)];
        // The bytes as stored, whatever the event's kind, each with its own
        // time on the clock of the pass: a late one leaves at once, one
        // ahead at its time.
        if (sendable(pl, p, e)) {
            pl.handedAhead = true;
            attempt([&] { out.MIDISendAt(due, e.status, e.byte1, e.byte2, port, p); });
        }
        ++pl.nextEvent;
    }
    if (pl.nextEvent > pl.lastEvent) pl.endMs = t;
}

bool MidiSeqEngine::sendable(Player& pl, int16_t p, const SeqEvent& e) {
    const int length = midi::shortMessageLength(e.status);
    const std::size_t cause = length == 0 ? 0 : (length > 1 && e.byte1 > 127) || (length > 2 && e.byte2 > 127) ? 1 : 2;
    if (cause > 1) return true;
    if (pl.unsent[cause]++ == 0) {
        pl.unsentTitle = pl.title;
        writeLog(kCategory, LogLevel::Warning,
                 QStringLiteral("Sequence player %1: \"%2\" holds events that are not sent: %3 (the first at %4 ms: "
                                "%5 %6 %7); the count follows when it ends")
                     .arg(p)
                     .arg(pl.title, QLatin1String(kUnsentCauses[cause]))
                     .arg(e.timeFromZero)
                     .arg(e.status)
                     .arg(e.byte1)
                     .arg(e.byte2));
    }
    return false;
}

void MidiSeqEngine::reportUnsent(Player& pl, int16_t p) {
    for (std::size_t cause = 0; cause < pl.unsent.size(); ++cause) {
        if (pl.unsent[cause] == 0) continue;
        writeLog(kCategory, LogLevel::Warning,
                 QStringLiteral("Sequence player %1: \"%2\": %3 events not sent in all (%4)")
                     .arg(p)
                     .arg(pl.unsentTitle)
                     .arg(pl.unsent[cause])
                     .arg(QLatin1String(kUnsentCauses[cause])));
        pl.unsent[cause] = 0;
    }
}

bool MidiSeqEngine::continueLoop(int16_t p, int64_t nowMs) {
    Player& pl = player(p);
    const Show& s = show();
    const int16_t owner = pl.ownerCue;
    const bool ownerGone = owner > 0 && (static_cast<std::size_t>(owner) >= s.cueList.size() ||
                                         s.cueList[static_cast<std::size_t>(owner)].seqRow != pl.row);
    const SeqAssignment& a = s.cueSeqPlayers(p, pl.row);
    const std::vector<SeqEvent>* events = a.sequence != 0 ? sequenceEvents(s, a.sequence) : nullptr;
    const bool nothingNext = !events || events->size() <= static_cast<std::size_t>(kFirstEvent);
    if (ownerGone || nothingNext) {
        // The player stops, but only at the seam: the end of this pass
        // still leaves.
        if (nowMs - pl.startMs < pl.endMs) return false;
        if (ownerGone)
            writeLog(kCategory, LogLevel::Info,
                     QStringLiteral("Sequence player %1 stops at the end of its loop: its cue no longer holds the "
                                    "assignment it loops")
                         .arg(p));
        endPass(p);
        return false;
    }
    // From what the row holds now; on time, at the seam, or at once after a
    // stall that made the pass late.
    constexpr int64_t kNsPerMs = 1000000;
    startPass(p, pl.row, std::chrono::milliseconds(nowMs), owner,
              std::max(pl.originNs + pl.endMs * kNsPerMs, nowMs * kNsPerMs));
    return pl.playing;
}

void MidiSeqEngine::endPass(int16_t p) {
    Player& pl = player(p);
    // Everything of the pass was due by now: what the port still holds of it
    // leaves.
    pl.handedAhead = false;
    stopSeqPlayer(p);
}

// ---- the display -----------------------------------------------------------------

void MidiSeqEngine::displayTick(int64_t nowMs) {
    for (int16_t p = 1; p <= playerCount(); ++p) {
        Player& pl = players_[static_cast<std::size_t>(p)];
        if (!pl.playing) continue;
        const int64_t from = nowMs >= pl.startMs ? pl.startMs : pl.shownFromMs;
        pl.timeText = secondsText(nowMs - from) + QStringLiteral(" / ") + pl.lengthText;
    }
    emit timesChanged();
}

}  // namespace zel::sequences
