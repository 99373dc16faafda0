// The four sequence players on virtual time, through the real output ports
// on the recording backend: what leaves, on which port, at which clock time.
#include "api/imidiout.h"
#include "core/positions.h"
#include "core/showevents.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "platform/midi/fakemidi.h"
#include "sequences/midiseq.h"
#include "sequences/seqbuilder.h"
#include "support/zeltest.h"

#include <QSignalSpy>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using midi::FakeMidiSystem;
using midi::PortId;
using test::appendCue;
using test::Ev;
using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// One message as it left: port, bytes, ms after the GO.
struct Out {
    char port;
    Bytes bytes;
    int64_t ms;
    bool operator==(const Out&) const = default;
};
void PrintTo(const Out& o, std::ostream* os) {
    *os << o.port << "[";
    for (auto b : o.bytes) *os << int(b) << " ";
    *os << "]@" << o.ms;
}

Bytes note(int n) { return {0x90, static_cast<std::uint8_t>(n), 100}; }
Ev on(int32_t ms, int n) { return {ms, 0x90, static_cast<uint8_t>(n), 100}; }

class SeqPlayers : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        midi_ = test::useFakeMidi(time());
        show().midiOutA = 2;
        show().midiOutB = 3;
        win<Imidiout>().OpenMIDI();
        c1 = appendCue(show(), "1.00");
        c2 = appendCue(show(), "2.00");
    }
    void TearDown() override {
        win<Imidiout>().closeMIDI();
        ZelTest::TearDown();
    }
    MidiSeqEngine& engine() { return dynamic_cast<MidiSeqEngine&>(win<ImidiSeq>()); }
    int64_t nowMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(time().now()).count(); }
    void assign(int16_t cue, int player, int16_t sequence, int16_t action = kActionPlay, int16_t port = 0) {
        SeqAssignment a;
        a.sequence = sequence, a.action = action, a.port = port;
        sequences::assign(show(), cue, player, a);
    }
    void go(int16_t cue) {
        cuePositions().selectedCue = cue;
        win<ImidiSeq>().cuePlay(cue);
    }
    void goFromNow(int16_t cue) {
        start_ = nowMs();
        go(cue);
    }
    // Time passes in 1 ms steps, the ports' senders acting at each.
    void run(int64_t ms) {
        midi_->settle();
        for (int64_t i = 0; i < ms; ++i) {
            time().advance(1);
            midi_->settle();
        }
    }
    std::vector<Out> wire() const {
        std::vector<Out> out;
        for (PortId p : {PortId::A, PortId::B})
            for (const FakeMidiSystem::Taken& t : midi_->taken(p))
                out.push_back({p == PortId::A ? 'A' : 'B', t.bytes,
                               std::chrono::duration_cast<std::chrono::milliseconds>(t.takenAt).count() - start_});
        std::stable_sort(out.begin(), out.end(), [](const Out& a, const Out& b) { return a.ms < b.ms; });
        return out;
    }

    FakeMidiSystem* midi_ = nullptr;
    int16_t c1 = 0, c2 = 0;
    int64_t start_ = 0;
};

// The player's cases, each with events sent at the tick of their time (no
// hand-ahead) and handed to the port 100 ms ahead: the same times either way.
// What is due at the GO leaves with it, not a tick later.
TEST_F(SeqPlayers, EventsLeaveAtTheirTimesWhetherHandedAheadOrNot) {
    struct Case {
        const char* what;
        std::vector<Ev> events;
        int16_t action, port;
        int64_t runMs;
        std::vector<Out> wire;
    };
    const std::vector<Case> cases = {
        {"three at 0 ms leave at the GO, in order; the fourth at 500 ms",
         {on(0, 1), on(0, 2), on(0, 3), on(500, 4)}, kActionPlay, 0, 700,
         {{'A', note(1), 0}, {'A', note(2), 0}, {'A', note(3), 0}, {'A', note(4), 500}}},
        {"port B", {on(0, 1), on(20, 2)}, kActionPlay, 1, 100, {{'B', note(1), 0}, {'B', note(2), 20}}},
        {"a loop's period is its last event's time; the next pass's 0 ms event at the seam",
         {on(0, 1), on(1000, 2)}, kActionLoop, 0, 2500,
         {{'A', note(1), 0}, {'A', note(2), 1000}, {'A', note(1), 1000}, {'A', note(2), 2000}, {'A', note(1), 2000}}},
        {"the bytes as stored, two for Cx, whatever the event's kind", {{5, 0xC3, 7, 99}, {6, 0xD0, 5, 1}, {7, 0xA1, 60, 9}},
         kActionPlay, 0, 50, {{'A', {0xC3, 7}, 5}, {'A', {0xD0, 5}, 6}, {'A', {0xA1, 60, 9}, 7}}},
        {"a file of header records only starts and stops without sending", {}, kActionLoop, 0, 10, {}},
        {"a loop of 0 ms plays once", {on(0, 1), on(0, 2)}, kActionLoop, 0, 20, {{'A', note(1), 0}, {'A', note(2), 0}}},
    };
    for (int64_t ahead : {int64_t(0), MidiSeqEngine::kHandAheadMs}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (ahead ? " (handed ahead)" : ""));
            midi_->clear();
            log().clear();
            show().cueList[std::size_t(c1)].seqRow = 0;
            const int16_t k = test::addSequence(show(), QString("s%1-%2.zms").arg(ahead).arg(c.what), c.events);
            assign(c1, 2, k, c.action, c.port);
            engine().setHandAhead(ahead);
            goFromNow(c1);
            // A pass whose every event is at 0 ms is over with the GO.
            EXPECT_EQ(engine().playerState(2).playing, c.events.empty() || c.events.back().ms > 0);
            run(c.runMs);
            EXPECT_EQ(wire(), c.wire);
            if (c.action == kActionPlay || c.events.empty() || c.events.back().ms == 0) {
                EXPECT_FALSE(engine().playerState(2).playing);
                EXPECT_FALSE(engine().running());
            }
            engine().stopSeqPlayer(2);
        }
    }
    int zeroLoopNotes = 0;
    for (const LogRecord& r : log().lines()) zeroLoopNotes += r.text.contains("lasts 0 ms");
    EXPECT_EQ(zeroLoopNotes, 1);
}

// On ports that want messages 30 ms before their time and place a message
// sent now at the start of their next period, 7.4 ms away (a JACK port), a
// cue's pass starts there, to the nanosecond: its first notes leave with a
// message the cue sends with its GO. Every group of every pass, a loop's
// next pass included, goes to the port with its own time on the pass's
// clock, the groups after the first handed over the whole lead ahead: the
// intervals and each seam keep the sequence's times exactly.
TEST_F(SeqPlayers, APassStartsWhenAMessageSentWithItsCueLeavesAndKeepsItsTimes) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    const nanoseconds latency = std::chrono::microseconds(7400);
    win<Imidiout>().closeMIDI();
    midi_->setLead(milliseconds(30));
    midi_->setLatency(latency);
    win<Imidiout>().OpenMIDI();
    const int16_t k = test::addSequence(show(), "loop.zms", {on(0, 1), on(0, 2), on(40, 3), on(250, 4)});
    assign(c1, 1, k, kActionLoop);
    const nanoseconds goAt = time().now();
    // The cue's own message, with the GO: a GO sends its MIDI Command events
    // before it starts its sequences, so the message is the port's first.
    win<Imidiout>().MIDISendNow(0xB0, 7, 1, "A");
    goFromNow(c1);
    EXPECT_EQ(engine().playerState(1).startMs, start_ + 8);
    // The second pass is under way from 228 ms, 30 ms before its seam; the
    // time box still counts the first until then.
    run(245);
    EXPECT_EQ(engine().playerState(1).startMs, start_ + 258);
    EXPECT_EQ(engine().playerState(1).timeText, "00.2 / " + engine().playerState(1).lengthText);
    run(555);
    // (ns of its time after the GO, note)
    std::vector<std::pair<nanoseconds, int>> stamps, expected;
    for (int64_t pass = 0; pass < 4; ++pass) {
        const nanoseconds from = latency + milliseconds(250 * pass);
        for (auto [at, n] : {std::pair{from, 1}, {from, 2}, {from + milliseconds(40), 3}, {from + milliseconds(250), 4}})
            if (at <= milliseconds(800) + latency) expected.emplace_back(at, n);
    }
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const std::vector<FakeMidiSystem::Taken> taken = midi_->taken(PortId::A);
    ASSERT_FALSE(taken.empty());
    // The plain send: due at the GO, it leaves `latency` after it.
    EXPECT_EQ(taken.front().bytes, (Bytes{0xB0, 7, 1}));
    EXPECT_EQ(taken.front().at, goAt);
    for (std::size_t i = 1; i < taken.size(); ++i) {
        const FakeMidiSystem::Taken& t = taken[i];
        const nanoseconds at = t.at - goAt;
        stamps.emplace_back(at, t.bytes.at(1));
        // (The clock moves in whole ms: the sender hands a group over at the
        // first step at most the lead before its time.)
        if (at > latency)
            EXPECT_LT(t.takenAt, t.at - milliseconds(29)) << "note " << int(t.bytes.at(1)) << " due at " << at.count();
    }
    EXPECT_EQ(stamps, expected);
}

// A damaged file: events that are no whole short message are not sent, and
// the log gets one line per cause while the sequence plays, loops included,
// and the count of each when it ends; the good events still go out.
TEST_F(SeqPlayers, EventsThatCannotBeSentAreLoggedOncePerCauseAndCountedAtTheEnd) {
    std::vector<Ev> events;
    for (int i = 0; i < 200; ++i) events.push_back({i, 0x00, 1, 2});  // status 0
    events.push_back({200, 0x90, 200, 100});                          // a note above 127
    events.push_back({201, 0x90, 60, 100});
    const int16_t k = test::addSequence(show(), "damaged.zms", events);
    assign(c1, 1, k, kActionLoop);
    goFromNow(c1);
    run(450);  // two passes and a part of the third
    const auto linesWith = [&](const char* text) {
        QStringList out;
        for (const LogRecord& r : log().lines())
            if (r.text.contains(text)) out << QString::fromStdString(r.category) + ": " + r.text;
        return out;
    };
    EXPECT_EQ(linesWith("not sent").size(), 2) << linesWith("not sent").join("\n").toStdString();
    engine().stopSeqPlayer(1);
    const QStringList counts = linesWith("not sent in all");
    ASSERT_EQ(counts.size(), 2) << counts.join("\n").toStdString();
    // The third pass started at 402 ms and was stopped at 450 ms, its
    // events up to 148 ms looked at already (handed over 100 ms ahead).
    EXPECT_TRUE(counts[0].contains("\"damaged.zms\": 549 events not sent in all (its status")) << counts[0].toStdString();
    EXPECT_TRUE(counts[1].contains("\"damaged.zms\": 2 events not sent in all (a data byte")) << counts[1].toStdString();
    EXPECT_EQ(linesWith("not sent").size(), 4);
    EXPECT_THAT(wire(), ElementsAre(Out{'A', note(60), 201}, Out{'A', note(60), 402}));
}

// After a stall of the UI thread, what became due drains one time group per
// tick; the times of later events are still measured from the start.
TEST_F(SeqPlayers, AfterAStallTheBacklogDrainsOneGroupPerTick) {
    const int16_t k = test::addSequence(show(), "s.zms", {on(200, 1), on(210, 2), on(210, 3), on(220, 4), on(400, 5)});
    assign(c1, 1, k);
    goFromNow(c1);
    run(50);
    time().advanceLate(350);  // one late tick at 400 ms
    run(3);
    EXPECT_THAT(wire(), ElementsAre(Out{'A', note(1), 400}, Out{'A', note(2), 401}, Out{'A', note(3), 401},
                                    Out{'A', note(4), 402}, Out{'A', note(5), 403}));
}

// A Stop, or a cue restarting the player, withdraws what the player handed
// over ahead and has not left; players the cue does not mention go on.
TEST_F(SeqPlayers, AStopOrARestartWithdrawsWhatWasHandedAhead) {
    const int16_t k = test::addSequence(show(), "s.zms", {on(0, 1), on(50, 2), on(60, 3)});
    const int16_t other = test::addSequence(show(), "o.zms", {on(0, 9), on(90, 10)});
    assign(c1, 1, k);
    assign(c1, 3, other, kActionPlay, 1);
    assign(c2, 1, k);
    goFromNow(c1);
    run(10);  // 50 and 60 are with the port now
    // Handed c2 while c1 stays selected: player 1 starts again at 10 ms; player 3 goes on.
    win<ImidiSeq>().cuePlay(c2);
    run(100);
    EXPECT_THAT(wire(), ElementsAre(Out{'A', note(1), 0}, Out{'B', note(9), 0}, Out{'A', note(1), 10},
                                    Out{'A', note(2), 60}, Out{'A', note(3), 70}, Out{'B', note(10), 90}));
    midi_->clear();
    go(c2);
    run(20);
    win<ImidiSeq>().stopSeqPlayer(1);
    run(100);
    EXPECT_THAT(wire(), ElementsAre(Out{'A', note(1), 110}));
    EXPECT_FALSE(engine().running());
}

// The loop restart reads its row again: a new sequence there plays from the
// next pass, an assignment removed there stops the player at the wrap, and a
// row that another cue took over stops it too.
TEST_F(SeqPlayers, ALoopReadsItsRowAgainAtEachWrap) {
    const int16_t k = test::addSequence(show(), "s.zms", {on(0, 1), on(100, 2)});
    const int16_t n = test::addSequence(show(), "n.zms", {on(0, 7), on(50, 8)});
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<Out> afterWrap;
        bool playing;
    };
    const std::vector<Case> cases = {
        {"another sequence", [&] { assign(c1, 1, n, kActionLoop); },
         {{'A', note(7), 100}, {'A', note(8), 150}, {'A', note(7), 150}}, true},
        {"the assignment removed",
         [&] {
             cuePositions().selectedCue = c1;
             win<ImidiSeq>().removeSeq(1);
         },
         {},
         false},
        {"the cue deleted and its row taken by another cue",
         [&] {
             int16_t row = show().cueList[std::size_t(c1)].seqRow;
             win<ImidiSeq>().killcue(row);
             show().cueList[std::size_t(c1)].seqRow = 0;
             assign(c2, 1, n, kActionLoop);
         },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show().cueList[std::size_t(c1)].seqRow = 0;
        show().cueList[std::size_t(c2)].seqRow = 0;
        assign(c1, 1, k, kActionLoop);
        midi_->clear();
        goFromNow(c1);
        run(60);
        c.change();
        run(95);
        std::vector<Out> expected{{'A', note(1), 0}, {'A', note(2), 100}};
        expected.insert(expected.end(), c.afterWrap.begin(), c.afterWrap.end());
        EXPECT_EQ(wire(), expected);
        EXPECT_EQ(engine().playerState(1).playing, c.playing);
        engine().stopAllSeq();
    }
}

TEST_F(SeqPlayers, CuesStopPlayersTheTimersRunOnlyWhileOnePlaysAndTheTimeBoxCounts) {
    const int16_t k = test::addSequence(show(), "song.zms", {on(0, 1), on(32000, 2)});
    QSignalSpy redraws(&engine(), &MidiSeqEngine::seqViewUpdate);
    // Stop for an idle player, and Escape with none playing: nothing at all.
    assign(c2, 3, 0, kActionStop);
    go(c2);
    engine().stopAllSeq();
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(redraws.count(), 1);  // the Stop's redraw only
    EXPECT_EQ(time().activeTimers(), 0);

    assign(c1, 2, k);
    goFromNow(c1);
    EXPECT_TRUE(engine().running());
    run(7460);
    EXPECT_EQ(engine().playerState(2).timeText, "07.5 / 32.0");
    EXPECT_EQ(engine().playerState(2).title, "song.zms");
    // A cue with Stop for player 2 stops it; nothing more is sent.
    assign(c2, 2, 0, kActionStop);
    go(c2);
    EXPECT_FALSE(engine().playerState(2).playing);
    EXPECT_FALSE(engine().running());
    time().advance(30000);
    EXPECT_THAT(wire(), ElementsAre(Out{'A', note(1), 0}));
    EXPECT_EQ(secondsText(0), "00.0");
    EXPECT_EQ(secondsText(123456), "123.5");
}

// A show replaced leaves every player idle with nothing of it on its way.
TEST_F(SeqPlayers, AReplacedShowStopsEveryPlayerAndWithdrawsWhatWaits) {
    const int16_t k = test::addSequence(show(), "s.zms", {on(0, 1), on(40, 2)});
    assign(c1, 4, k, kActionLoop);
    goFromNow(c1);
    run(5);
    startup::initShowArrays();
    announceShowReplaced(show());
    run(100);
    EXPECT_THAT(wire(), ElementsAre(Out{'A', note(1), 0}));
    EXPECT_FALSE(engine().playerState(4).playing);
    EXPECT_FALSE(engine().running());
}

}  // namespace
}  // namespace zel::sequences
