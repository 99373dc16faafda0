// MIDI output through the JACK test server. A JACK client of the test, with
// MIDI inputs under a name of its own, is the device (MidiSink).

#include "platform/boundedcall.h"
#include "platform/clock.h"
#include "platform/jackownclient.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "support/activelog.h"

#include <gmock/gmock.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace zel::midi {
namespace {

using namespace zel::sound::test;
using namespace zel::midi::test;

// The program's MIDI ports on the server, seen by another client.
int ownPortsSeenBy(jack_client_t* other) {
    int n = 0;
    if (const char** ports = jack_get_ports(other, nullptr, JACK_DEFAULT_MIDI_TYPE, 0)) {
        for (const char** p = ports; *p; ++p) n += isOwnPort(*p) ? 1 : 0;
        jack_free(ports);
    }
    return n;
}

// A server just stopped: the cycle under way, if any, ends, and the sink's
// cycles stand still.
void untilStill(const MidiSink& sink) {
    for (std::uint64_t ran = ~0ull; ran != sink.cyclesRun();) {
        ran = sink.cyclesRun();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The port carries to the sink's first input: a Note On arrives. A server
// in its default (asynchronous) mode, loaded, now and then loses a cycle
// and reports an xrun (the program logs the start as maybe lost): another
// is sent then. A Note On that neither arrives nor went with an xrun the
// sink heard was lost by the program: false.
bool carries(MidiOutPort& port, const MidiSink& sink) {
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t xruns = sink.xrunsHeard();
        if (!port.sendShort(0x90, 60, 100)) return false;
        if (!sink.runCycles(100)) return false;
        if (sink.count(0) > 0) return true;
        if (sink.xrunsHeard() == xruns) return false;
    }
    return false;
}

class JackMidi : public ::testing::Test {
protected:
    JackTurn turn;  // first: held while any client of the test is open (see JackTurn)
    zel::test::UseRuleKept useRule;
    std::shared_ptr<SteadyClock> clock = std::make_shared<SteadyClock>();
};

// The program's MIDI on a JACK server of the test's own, its port A linked
// to a sink there and carrying (a Note On 60 arrived). asAUserStartsIt: the
// server runs as a show runs it (asynchronous); else as the test server.
class JackMidiOnItsOwnServer : public JackMidi {
protected:
    void link(const std::string& what, bool asAUserStartsIt) {
        const std::string name = "zeltest-midi" + what + "-" + std::to_string(getpid());
        server.asAUserStartsIt = asAUserStartsIt;
        ZEL_REQUIRE_OWN_JACK(server, name);
        midi_ = std::make_unique<JackMidiSystem>(clock, name);
        ASSERT_TRUE(waitFor([&] { return !midi_->clientName().empty(); }, kServerPatienceMs));
        sink_ = std::make_unique<MidiSink>(uniqueName(what.c_str()), 1, name);
        ASSERT_TRUE(sink_->ok());
        a_ = &openOn(*midi_, PortId::A, sink_->port(0));
        ASSERT_TRUE(carries(*a_, *sink_));
    }

    // The server stands still for 1.5 s (longer than a loaded machine delays
    // a cycle, shorter than the limit past which a start is dropped): give
    // runs once its cycles have stopped, and the device misses the first
    // cycle the program writes as the server goes on (reported: the server
    // reports an xrun for it), and then alsoMissed more with no report of
    // their own (see MidiSink::loseNextCycleWithEvents).
    void stallLosingTheFirstWritten(const std::function<void()>& give, bool reported = true, int alsoMissed = 0) {
        using namespace std::chrono_literals;
        StoppedServer stopped(server, 60000);
        const auto stoppedAt = clock->now();
        untilStill(*sink_);
        give();
        sink_->loseNextCycleWithEvents(reported, alsoMissed);
        std::this_thread::sleep_for(1500ms - (clock->now() - stoppedAt));
    }
    // The Escape's messages: All Notes Off on every channel and an MMC
    // Stop, handed over as one burst.
    void escape() {
        const MidiOutPort::Burst burst(*a_);
        for (unsigned char c = 0; c < 16; ++c) ASSERT_TRUE(a_->sendShort(0xB0 + c, 123, 0));
        ASSERT_TRUE(a_->sendSysEx(Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}));
    }

    // How many of the program's log lines (after its watch has looked, as
    // its timer makes it) name a start lost or dropped whose bytes begin
    // with `bytes` ("(the last: 90 3E 64)" names a Note On 62).
    std::ptrdiff_t startsNamed(const QString& bytes) {
        jack::watchTick();
        const QString named = QStringLiteral("(the last: ") + bytes;
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const LogRecord& r) { return r.text.contains(named); });
    }

    PrivateServer server;
    ActiveLog log;
    std::unique_ptr<JackMidiSystem> midi_;
    std::unique_ptr<MidiSink> sink_;
    MidiOutPort* a_ = nullptr;
};

// The program's MIDI on the JACK test server, and a sink of two inputs
// there.
class JackMidiToSink : public JackMidi {
protected:
    void SetUp() override {
        midi = std::make_unique<JackMidiSystem>(clock);
        ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(*midi), "the JACK test server");
        sink = std::make_unique<MidiSink>(uniqueName("sink"), 2);
        ASSERT_TRUE(sink->ok());
    }
    // Port id opened on the sink's input.
    MidiOutPort& open(PortId id, int input) { return openOn(*midi, id, sink->port(input)); }

    std::unique_ptr<JackMidiSystem> midi;
    std::unique_ptr<MidiSink> sink;
};

TEST_F(JackMidiToSink, BothPortsDeliverShortAndSystemExclusiveMessagesByteExact) {
    // The program's own inputs are no devices, whatever number JACK gives the name.
    MidiSink own(std::string(kClientName), 1);
    ASSERT_TRUE(own.ok());
    const std::vector<std::string> names = midi->outputNames();
    EXPECT_THAT(names, ::testing::Contains(sink->port(1)));
    EXPECT_THAT(names, ::testing::Not(::testing::Contains(own.port(0))));
    EXPECT_TRUE(isOwnPort(own.port(0))) << own.port(0);

    MidiOutPort& a = open(PortId::A, 0);
    MidiOutPort& b = open(PortId::B, 1);
    EXPECT_EQ(a.deviceName(), sink->port(0));

    const Bytes mmcPlay{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7};
    EXPECT_TRUE(a.sendShort(0x90, 60, 100));
    EXPECT_TRUE(a.sendShort(0xC3, 12, 99));
    EXPECT_TRUE(b.sendShort(0xB0, 123, 0));
    EXPECT_TRUE(a.sendSysEx(mmcPlay));
    EXPECT_FALSE(a.sendShort(0x90, 60, 128));
    EXPECT_TRUE(a.sendShort(0xD0, 5, 0));
    EXPECT_TRUE(b.sendShort(0xFC, 0, 0));
    ASSERT_TRUE(waitFor([&] { return sink->count(0) >= 4 && sink->count(1) >= 2; }, 10000));
    ASSERT_TRUE(sink->runCycles());
    EXPECT_THAT(sink->events(0),
                ::testing::ElementsAre(Bytes{0x90, 60, 100}, Bytes{0xC3, 12}, mmcPlay, Bytes{0xD0, 5}));
    EXPECT_THAT(sink->events(1), ::testing::ElementsAre(Bytes{0xB0, 123, 0}, Bytes{0xFC}));

    // The mapper is the first device of the list.
    a.selectDevice(kMapperId);
    a.open();
    EXPECT_EQ(a.deviceName(), midi->outputNames().front());
}

TEST_F(JackMidiToSink, ABurstLongerThanTheQueueArrivesWholeAndInOrder) {
    MidiOutPort& a = open(PortId::A, 0);
    // Far more than the output queue holds: the port waits for the server to
    // take them, period by period. A sysex now and then, too. Sent one by
    // one, then as many again held in a Burst, which hands them all to the
    // sender at once.
    constexpr int kMessages = 40000;
    std::vector<Bytes> expected;
    const auto sendFrom = [&](int first) {
        for (int i = first; i < first + kMessages; ++i) {
            if (i % 1000 == 999) {
                Bytes sysex{0xF0, 0x7D};
                for (int k = 0; k < 300; ++k) sysex.push_back(static_cast<std::uint8_t>((i + k) & 0x7F));
                sysex.push_back(0xF7);
                ASSERT_TRUE(a.sendSysEx(sysex)) << i;
                expected.push_back(sysex);
            } else {
                const auto status = static_cast<std::uint8_t>(0x90 | (i % 16));
                const auto note = static_cast<std::uint8_t>((i / 16) % 128);
                ASSERT_TRUE(a.sendShort(status, note, i % 128)) << i;
                expected.push_back({status, note, static_cast<std::uint8_t>(i % 128)});
            }
        }
    };
    sendFrom(0);
    {
        const MidiOutPort::Burst burst(a);
        sendFrom(kMessages);
    }
    // The sender hands them over as the server takes them (a close would
    // drop what still waits).
    const bool whole = waitFor([&] { return sink->count(0) >= expected.size(); }, 60000);
    if (!whole && sink->longestGap() >= std::chrono::seconds(1)) {
        // The server ran no cycle for a second (a loaded machine, the test
        // server not real-time): the port gave up on the device then, as it
        // must, and dropped what waited. What came before is whole and in order.
        const std::vector<Bytes> got = sink->events(0);
        ASSERT_LE(got.size(), expected.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
        GTEST_SKIP() << "the server ran no cycle for " << sink->longestGap().count() / 1000
                     << " ms: the port gave up on the device, as it does after a second";
    }
    ASSERT_TRUE(whole) << sink->count(0) << " arrived; the longest time without a cycle "
                       << sink->longestGap().count() / 1000 << " ms";
    a.close();
    EXPECT_EQ(sink->count(0), expected.size());
    EXPECT_EQ(sink->events(0), expected);
    EXPECT_EQ(midi->oversized(), 0u);
}

// Messages handed over ahead of their time arrive at the frames of their
// times, within one period, in the order of their times; one already late
// goes at the start of the next period, before them.
TEST_F(JackMidiToSink, TimedMessagesArriveWithinOnePeriodOfTheirTimes) {
    MidiOutPort& a = open(PortId::A, 0);

    using namespace std::chrono_literals;
    const auto t0 = clock->now() + 150ms;
    std::vector<std::chrono::nanoseconds> times;
    std::vector<Bytes> messages;
    for (int k = 0; k < 12; ++k) {
        times.push_back(t0 + k / 2 * 7300us);  // pairs of one time
        messages.push_back({0x90, static_cast<std::uint8_t>(k), 100});
    }
    sink->resetDrift();
    // Handed over later times first (each pair of one time in order), the late one last.
    for (int pair = 5; pair >= 0; --pair)
        for (int k : {2 * pair, 2 * pair + 1}) ASSERT_TRUE(a.sendAt(times[k], messages[k]));
    ASSERT_TRUE(a.sendAt(clock->now() - 50ms, Bytes{0xB0, 123, 0}));
    ASSERT_TRUE(waitFor([&] { return sink->count(0) >= 13; }, 10000));

    // Where each time lies on the server's frame clock, both clocks read side by side.
    const jack_time_t serverNow = jack_get_time();
    const auto clockNow = clock->now();
    const auto frameOf = [&](std::chrono::nanoseconds t) {
        return jack_time_to_frames(
            sink->client(), serverNow + std::chrono::duration_cast<std::chrono::microseconds>(t - clockNow).count());
    };
    const auto period = static_cast<std::int64_t>(jack_get_buffer_size(sink->client()));
    const std::vector<Bytes> events = sink->events(0);
    const std::vector<jack_nframes_t> frames = sink->frames(0);
    ASSERT_EQ(events.size(), 13u);
    EXPECT_EQ(events[0], (Bytes{0xB0, 123, 0}));
    // The two clocks are read side by side only after the messages came: on a
    // busy machine the dummy driver's frames fall behind the system clock
    // meanwhile, moving every message alike. So each message is held to its
    // time against the first one's (a message sent when handed over, not at
    // its time, breaks the spacing), and the first to its own time within a
    // second of frames (a time not turned into frames at all lands far off).
    // Where the server itself set its clock again meanwhile, or a cycle's
    // callbacks ran late (a loaded machine), messages turned into frames on
    // either side lie as much apart.
    const auto firstOff = static_cast<std::int32_t>(frames[1] - frameOf(times[0]));
    EXPECT_LE(std::abs(firstOff), 48000) << "the first timed message came " << firstOff << " frames from its time";
    const auto drift = static_cast<std::int64_t>(sink->drift());
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(events[k + 1], messages[k]) << k;
        const auto off = static_cast<std::int32_t>(frames[k + 1] - frameOf(times[k])) - firstOff;
        EXPECT_LE(std::abs(off), period + drift)
            << "message " << k << " came " << off << " frames from its time (the server's clock and late cycles moved "
            << drift << " frames)";
        if (k > 0) {
            EXPECT_GE(static_cast<std::int32_t>(frames[k + 1] - frames[k]), 0) << k;
        }
    }
    EXPECT_LT(static_cast<std::int32_t>(frames[0] - frames[1]), 0);
}

// A message that waited its turn behind others while the server ran its
// cycles (as the tail of a long burst does on a busy machine; here, one
// whose time is three seconds gone) goes however late: only a server that
// stood still makes a start too late to send.
TEST_F(JackMidiToSink, AMessageThatWaitedItsTurnWhileTheServerRanGoesHoweverLate) {
    ActiveLog log;
    MidiOutPort& a = open(PortId::A, 0);
    using namespace std::chrono_literals;
    sink->resetLongestGap();
    ASSERT_TRUE(a.sendAt(clock->now() - 3s, Bytes{0x90, 61, 101}));
    ASSERT_TRUE(a.sendShort(0x90, 62, 102));
    if (!waitFor([&] { return sink->count(0) >= 2; }, 10000) && sink->longestGap() >= 500ms)
        GTEST_SKIP() << "the test server ran no cycle for " << sink->longestGap().count() / 1000
                     << " ms: it stood still, and a start it held back is rightly dropped";
    ASSERT_TRUE(sink->runCycles());
    EXPECT_THAT(sink->events(0), ::testing::ElementsAre(Bytes{0x90, 61, 101}, Bytes{0x90, 62, 102}));
    jack::watchTick();
    for (const LogRecord& r : log.lines()) EXPECT_FALSE(r.text.contains("dropped")) << r.text.toStdString();
}

// A server stopped for longer than the limit holds back what is sent
// meanwhile. When it goes on, a start among it is dropped rather than sent
// seconds after its GO, and the log names it; what ends sound (a cue's Note
// Off, an Escape's All Notes Off and MMC Stop) goes out late rather than
// never, in order; what is sent once it runs again goes too.
TEST_F(JackMidiOnItsOwnServer, AStartAStoppedServerHeldBackIsDroppedAndWhatEndsSoundGoesLate) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("held", false));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;

    const Bytes mmcStop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};
    // A Note On sent once the server runs arrives (ends written again to
    // other targets may come after it). It is a start: a
    // loaded machine that stops the server again past the limit, or makes
    // it lose the cycle it went in, has it rightly dropped or lost, and the
    // program names it (its log's "(the last: 90 ..)"): it is sent again
    // then. One neither arrived nor named fails.
    const auto arrives = [&](const Bytes& on) {
        const QString hex = QStringLiteral("%1 %2 %3)")
                                .arg(on[0], 2, 16, QLatin1Char('0'))
                                .arg(on[1], 2, 16, QLatin1Char('0'))
                                .arg(on[2], 2, 16, QLatin1Char('0'))
                                .toUpper();
        const auto named = [&] { return startsNamed(hex); };
        for (int round = 0; round < 8; ++round) {
            const auto namedBefore = named();
            const auto from = static_cast<std::ptrdiff_t>(sink.count(0));
            if (!a.sendShort(on[0], on[1], on[2])) return ::testing::AssertionFailure() << "not sent";
            bool came = false;
            if (!waitFor(
                    [&] {
                        const std::vector<Bytes> got = sink.events(0);
                        came = std::find(got.begin() + from, got.end(), on) != got.end();
                        return came || named() > namedBefore;
                    },
                    kServerPatienceMs))
                return ::testing::AssertionFailure() << sink.count(0) << " arrived, the last Note On not among them, "
                                                     << "and the program named no start as lost";
            // Named as maybe lost, it may still have gone: looked at again
            // once the sink has run on.
            if (!came && sink.runCycles(50)) {
                const std::vector<Bytes> got = sink.events(0);
                came = std::find(got.begin() + from, got.end(), on) != got.end();
            }
            if (came) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the loaded server lost the Note On in every round";
    };
    // A server stops between two cycles or in one; a cycle under way then
    // ends without it (its clients hand it on to each other), and takes
    // what was sent before it reached the program's client: that was not
    // held back. The stall is tried again then, with another start.
    std::size_t before = 0;
    Bytes start;
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 3) << "the test server's cycle under way took the stall's start each time";
        before = sink.count(0);
        start = Bytes{0x90, static_cast<unsigned char>(61 + attempt), 101};
        std::size_t during = 0;
        {
            StoppedServer stopped(server, 60000);
            const auto stoppedAt = clock->now();
            untilStill(sink);
            ASSERT_TRUE(a.sendShort(start[0], start[1], start[2]));
            ASSERT_TRUE(a.sendShort(0x80, 60, 0));
            ASSERT_TRUE(a.sendShort(0xB0, 123, 0));
            ASSERT_TRUE(a.sendSysEx(mmcStop));
            // The stall itself, longer than the limit: what the test is about,
            // not a wait for the program.
            std::this_thread::sleep_for(2500ms - (clock->now() - stoppedAt));
            during = sink.count(0) - before;
        }
        if (during == 0) break;
        // Whatever the cycle under way took, the rest comes once the server runs.
        ASSERT_TRUE(arrives(Bytes{0x90, 70, 1}));
    }
    // The port's messages arrive in the order sent: once the last has come,
    // whatever of the stall's was sent has come before it; and cycles
    // enough for every end written again.
    ASSERT_TRUE(arrives(Bytes{0x90, 62, 102}));
    ASSERT_TRUE(sink.runCycles(300));
    // The ends in the order sent, then the Note On; the dropped start never.
    // A loaded server that goes on losing cycles after the stall has an end
    // written again (it may not have reached the device): such a copy is
    // left out here, and the log must say so.
    const std::vector<Bytes> got = sink.events(0);
    const std::vector<Bytes> ends{Bytes{0x80, 60, 0}, Bytes{0xB0, 123, 0}, mmcStop};
    std::vector<Bytes> firsts;
    std::size_t again = 0;
    for (auto m = got.begin() + static_cast<std::ptrdiff_t>(before); m != got.end(); ++m) {
        const bool isEnd = std::find(ends.begin(), ends.end(), *m) != ends.end();
        if (isEnd && std::find(firsts.begin(), firsts.end(), *m) != firsts.end())
            ++again;
        else
            firsts.push_back(*m);
    }
    EXPECT_THAT(firsts, ::testing::ElementsAre(ends[0], ends[1], ends[2], Bytes{0x90, 62, 102}));
    // No copy of the All Notes Off after the Note On: it would cut it.
    const auto on = std::find(got.begin(), got.end(), Bytes{0x90, 62, 102});
    EXPECT_EQ(std::find(on, got.end(), ends[1]), got.end()) << "the All Notes Off came again after the Note On";
    jack::watchTick();
    const auto lines = log.lines();
    if (again > 0)
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) {
            return r.text.contains(QLatin1String("that end a sound were written again"));
        })) << again << " end(s) came twice, and the log does not say they were written again";
    const QString named =
        QStringLiteral("dropped, not sent late (the last: 90 %1 65)").arg(QString::number(start[1], 16).toUpper());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogRecord& r) { return r.text.contains(named); }))
        << "the log does not name what was dropped";
}

// What ends a sound, given while a server in its default (asynchronous)
// mode stands still, reaches the device once it runs again, however early
// or late in the stall it was given: a cue's Note Off, an Escape's All
// Notes Off on every channel (handed over as one burst) and its MMC Stop.
// The program's watch looks at the server meanwhile, as it does in a show.
// One server, stopped once per case.
TEST_F(JackMidiOnItsOwnServer, WhatEndsASoundGivenDuringAStallArrives) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("ends", true));
    if (IsSkipped()) return;
    JackMidiSystem& midi = *midi_;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;

    const Bytes mmcStop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};
    std::vector<Bytes> allNotesOff;
    for (unsigned char c = 0; c < 16; ++c) allNotesOff.push_back(Bytes{static_cast<unsigned char>(0xB0 + c), 123, 0});
    enum class When { Early, Late };
    struct Case {
        When when;
        std::vector<Bytes> ends;
    };
    const Case cases[] = {
        {When::Early, {Bytes{0x80, 60, 0}}}, {When::Early, allNotesOff}, {When::Early, {mmcStop}},
        {When::Late, {Bytes{0x80, 60, 0}}},  {When::Late, allNotesOff},  {When::Late, {mmcStop}},
    };
    // The program's look at its JACK clients and MIDI peers, as its timers
    // make it; true once the watch says the server runs no cycles.
    bool still = false;
    const auto look = [&] {
        jack::heldUpReport();
        if (const std::optional<jack::StillReport> r = jack::watchTick()) still = r->still;
        midi.watchPeers();
    };
    const auto lookFor = [&](std::chrono::milliseconds span) {
        for (const auto until = clock->now() + span; clock->now() < until;) {
            look();
            std::this_thread::sleep_for(100ms);
        }
    };
    const auto give = [&](const std::vector<Bytes>& ends) {
        const MidiOutPort::Burst burst(a);
        for (const Bytes& m : ends) ASSERT_TRUE(m.front() == 0xF0 ? a.sendSysEx(m) : a.sendShort(m[0], m[1], m[2]));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.when == When::Early ? "early" : "late") << " in the stall, " << c.ends.size()
                     << " message(s) from " << std::hex << int(c.ends.front()[0]));
        const std::size_t before = sink.count(0);
        {
            StoppedServer stopped(server, 60000);
            // The stall itself (what the test is about, not a wait for the
            // program): the end given at once, or once the program has said
            // the server runs no cycles (1.5 s in); about 3 s in all.
            if (c.when == When::Early) give(c.ends);
            while (!still) lookFor(100ms);
            if (c.when == When::Late) give(c.ends);
            lookFor(1500ms);
        }
        // Each end arrives once the server runs again.
        const auto arrived = [&] {
            const std::vector<Bytes> got = sink.events(0);
            return std::all_of(c.ends.begin(), c.ends.end(), [&](const Bytes& m) {
                return std::find(got.begin() + static_cast<std::ptrdiff_t>(before), got.end(), m) != got.end();
            });
        };
        bool came = false;
        for (const auto until = clock->now() + std::chrono::milliseconds(kServerPatienceMs);
             !came && clock->now() < until;) {
            look();
            came = arrived();
            if (!came) std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(came) << sink.count(0) - before << " arrived";
        while (still) lookFor(100ms);
    }
}

// During a hiccup of a server in its default (asynchronous) mode, an end
// and then a GO of a Note On: a cue's Note Off of the same note, or an
// Escape's All Notes Off on every channel (handed over as one burst). The
// program writes again what ends a sound after a stall where the server may
// have lost it, but never past a start it would end: every end arrives, and
// the note the operator started last sounds on. The Note On is handed over
// before the limit past which a start is dropped; a server that lost it in
// its first cycles (the program names it: maybe lost, or dropped) is
// stopped again.
TEST_F(JackMidiOnItsOwnServer, AnEndSentAgainAfterAStallDoesNotEndANoteStartedAfterIt) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("again", true));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;
    const Bytes off{0x80, 60, 0}, on{0x90, 60, 100};
    std::vector<Bytes> escape;
    for (unsigned char c = 0; c < 16; ++c) escape.push_back(Bytes{static_cast<unsigned char>(0xB0 + c), 123, 0});
    struct Case {
        const char* what;
        std::vector<Bytes> ends;
        Bytes endsTheNote;
    };
    const Case cases[] = {{"a cue's Note Off", {off}, off}, {"an Escape", escape, escape.front()}};
    const auto onNamedAsMaybeLost = [&] { return startsNamed(QStringLiteral("90 3C 64)")); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 8) << "the server lost the Note On after each stall";
            const auto namedBefore = onNamedAsMaybeLost();
            const std::size_t before = sink.count(0);
            {
                StoppedServer stopped(server, 60000);
                const auto stoppedAt = clock->now();
                untilStill(sink);
                {
                    const MidiOutPort::Burst burst(a);
                    for (const Bytes& m : c.ends) ASSERT_TRUE(a.sendShort(m[0], m[1], m[2]));
                }
                ASSERT_TRUE(a.sendShort(on[0], on[1], on[2]));
                // The stall itself: longer than a loaded machine delays a
                // cycle, shorter than the limit past which a start is dropped.
                std::this_thread::sleep_for(1500ms - (clock->now() - stoppedAt));
            }
            // Cycles enough after the resume for every repeat of the ends.
            ASSERT_TRUE(sink.runCycles(300));
            const std::vector<Bytes> all = sink.events(0);
            const std::vector<Bytes> got(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            const auto started = std::find(got.begin(), got.end(), on);
            if (started == got.end()) {
                ASSERT_GT(onNamedAsMaybeLost(), namedBefore)
                    << "the Note On never arrived, and the program did not name it as maybe lost";
                continue;
            }
            for (const Bytes& m : c.ends)
                EXPECT_NE(std::find(got.begin(), started, m), started) << "an end did not come before the Note On";
            EXPECT_EQ(std::find(started, got.end(), c.endsTheNote), got.end()) << "an end came after the Note On";
            break;
        }
    }
}

// A note sounds when the server stops; in the stall the operator gives an
// Escape (All Notes Off on every channel, an MMC Stop) and a GO of another
// note; the device misses the cycle the program writes as the server goes
// on, and the server reports the xrun. The program ends the note that was
// sounding with a Note Off of its own, starts nothing again, and names the
// start that may have been lost.
TEST_F(JackMidiOnItsOwnServer, ANoteWhoseEndWasLostWithTheCycleAfterAStallIsEndedAndNothingStarted) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("lost", true));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;  // Note On 60: sounding
    const std::size_t before = sink.count(0);
    stallLosingTheFirstWritten([&] {
        escape();
        ASSERT_TRUE(a.sendShort(0x90, 62, 100));
    });
    ASSERT_TRUE(waitFor([&] { return sink.lostACycle(); }, kServerPatienceMs));
    const Bytes off{0x80, 60, 0};
    const auto after = [&] {
        const std::vector<Bytes> all = sink.events(0);
        return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    ASSERT_TRUE(waitFor([&] { return !after().empty(); }, kServerPatienceMs)) << "the note was left sounding";
    // Cycles enough for any further repeat.
    ASSERT_TRUE(sink.runCycles(300));
    // The Note Off (written again as often as the server went on losing
    // the cycles it went in); nothing else: the lost GO is not sent again.
    EXPECT_THAT(after(), ::testing::Each(off));
    jack::watchTick();
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) {
        return r.text.contains(QStringLiteral("may not have reached their device (the last: 90 3E 64)"));
    })) << "the log does not name the GO's Note On as maybe lost";
}

// A show control GO 5 runs; in a stall the operator stops every cue with a
// STOP of no cue as the program builds it (number, list and path left
// empty: F0 7F 01 02 01 02 00 00 F7), and the device misses the first cycle
// written as the server goes on, the loss reported or not, and maybe a few
// more after it with no report of their own. A STOP that reaches cue 5 of
// device 1 arrives.
TEST_F(JackMidiOnItsOwnServer, AShowControlStopOfNoCueLostAfterAStallArrives) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("msc", true));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;
    const Bytes go{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, '5', 0x00, 0x00, 0xF7};
    const Bytes stop{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x02, 0x00, 0x00, 0xF7};
    for (const auto& [reported, alsoMissed] : {std::pair{true, 0}, std::pair{false, 0}, std::pair{true, 16}, std::pair{false, 16}}) {
        SCOPED_TRACE(::testing::Message() << (reported ? "the loss reported" : "the loss not reported") << ", "
                                          << alsoMissed << " more cycles missed");
        ASSERT_TRUE(a.sendSysEx(go));
        // The GO written before the stall (its arrival is not needed: a
        // loaded server may rightly lose a start, and the repair follows
        // what the calls wrote).
        ASSERT_TRUE(sink.runCycles(50));
        const std::size_t before = sink.count(0);
        const int lostBefore = sink.lostCycles();
        stallLosingTheFirstWritten([&] { ASSERT_TRUE(a.sendSysEx(stop)); }, reported, alsoMissed);
        ASSERT_TRUE(waitFor([&] { return sink.lostCycles() > lostBefore; }, kServerPatienceMs));
        // A STOP of device 1, format 1, of no cue or of cue 5.
        const auto stops = [&](const Bytes& m) {
            if (m.size() < 7 || !std::equal(stop.begin(), stop.begin() + 6, m.begin()) || m.back() != 0xF7) return false;
            const Bytes number(m.begin() + 6, std::find(m.begin() + 6, m.end() - 1, 0x00));
            return number.empty() || number == Bytes{'5'};
        };
        EXPECT_TRUE(waitFor(
            [&] {
                const std::vector<Bytes> all = sink.events(0);
                return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(), stops);
            },
            kServerPatienceMs))
            << "the STOP never arrived: the cue runs on (" << sink.count(0) - before << " came after the stall)";
        ASSERT_TRUE(sink.runCycles(300));
    }
}

// Every machine plays; in a stall the operator stops them all (an all-call
// machine control Stop), the device misses the first cycle written as the
// server goes on (and maybe a few more with no report of their own), and
// the server reports it. Half a second after a Stop arrived the operator
// locates the machines. The Stop arrives, is written again twice at most
// while the server loses cycles, once more after, and none comes after
// the Locate.
TEST_F(JackMidiOnItsOwnServer, AnAllCallStopLostAfterAStallComesAFewTimesAndNotAfterTheLocate) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("mmc", true));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;
    const Bytes play{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7};
    const Bytes stop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};
    const Bytes locate{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
    // The Locate is a start: a server that a loaded machine makes lose the
    // cycle it went in rightly does not send it again, and the program
    // names it (the last start maybe lost); the round is given again then.
    const auto locateNamed = [&] { return startsNamed(QStringLiteral("F0 7F 7F")); };
    for (const int alsoMissed : {0, 16}) {
    for (int round = 0;; ++round) {
    SCOPED_TRACE(::testing::Message() << alsoMissed << " more cycles missed, round " << round);
    ASSERT_LT(round, 8) << "the loaded server lost the Locate in every round";
    ASSERT_TRUE(a.sendSysEx(play));
    // The Play written before the stall, arrived or lost to the loaded server.
    ASSERT_TRUE(sink.runCycles(50));
    const std::size_t before = sink.count(0);
    stallLosingTheFirstWritten([&] { ASSERT_TRUE(a.sendSysEx(stop)); }, true, alsoMissed);
    const auto after = [&] {
        const std::vector<Bytes> all = sink.events(0);
        return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    ASSERT_TRUE(waitFor([&] { return !after().empty(); }, kServerPatienceMs)) << "no Stop arrived";
    // The operator locates half a second of the server's cycles later.
    const auto cyclesOf = [&](double seconds) {
        return static_cast<std::uint64_t>(seconds * jack_get_sample_rate(sink.client()) /
                                          jack_get_buffer_size(sink.client())) + 1;
    };
    ASSERT_TRUE(sink.runCycles(cyclesOf(0.5)));
    const auto namedBefore = locateNamed();
    ASSERT_TRUE(a.sendSysEx(locate));
    // Cycles enough for any further repeat (three epochs and more).
    ASSERT_TRUE(sink.runCycles(cyclesOf(1.0)));
    const std::vector<Bytes> got = after();
    const auto located = std::find(got.begin(), got.end(), locate);
    if (located == got.end()) {
        ASSERT_GT(locateNamed(), namedBefore) << "the Locate never arrived, and the program did not name it as maybe lost";
        continue;
    }
    const auto stops = std::count(got.begin(), got.end(), stop);
    RecordProperty("stops", std::to_string(stops));
    std::printf("%d Stop(s) arrived\n", static_cast<int>(stops));
    EXPECT_LE(stops, 3);
    EXPECT_EQ(std::count(located, got.end(), stop), 0) << "a Stop came after the Locate";
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const Bytes& m) { return m != stop && m != locate; }), 0);
    break;
    }
    }
}

// A repair writes only the calls' own end, in their order, on the real
// server. The sustain pedal down after an All Sound Off, two notes held,
// their Note Offs lost at a stall: no All Sound Off (nor a release of the
// pedal) comes to cut what the pedal holds. A show control ALL_OFF lost at
// a stall: the ALL_OFF arrives, never a STOP in its place. Machines play;
// in a stall the operator stops and then locates them, the first cycle
// written as the server goes on not lost: no Stop comes after the Locate.
TEST_F(JackMidiOnItsOwnServer, ARepairIsTheCallsOwnEndAndComesBeforeTheirNextMessage) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("own", true));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;
    const auto since = [&](std::size_t before) {
        const std::vector<Bytes> all = sink.events(0);
        return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    {
        SCOPED_TRACE("Note Offs under the sustain pedal");
        ASSERT_TRUE(a.sendShort(0xB0, 120, 0));
        ASSERT_TRUE(a.sendShort(0xB0, 64, 127));
        ASSERT_TRUE(a.sendShort(0x90, 60, 100));
        ASSERT_TRUE(a.sendShort(0x90, 64, 100));
        // Written before the stall; heard or not (a loaded server may lose
        // starts), the repair follows what the calls wrote.
        ASSERT_TRUE(sink.runCycles(50));
        const std::size_t before = sink.count(0);
        const int lostBefore = sink.lostCycles();
        stallLosingTheFirstWritten([&] {
            ASSERT_TRUE(a.sendShort(0x80, 60, 0));
            ASSERT_TRUE(a.sendShort(0x80, 64, 0));
        });
        ASSERT_TRUE(waitFor([&] { return sink.lostCycles() > lostBefore; }, kServerPatienceMs));
        ASSERT_TRUE(waitFor([&] { return !since(before).empty(); }, kServerPatienceMs)) << "no end came again";
        ASSERT_TRUE(sink.runCycles(300));
        for (const Bytes& m : since(before)) {
            EXPECT_NE(m, (Bytes{0xB0, 120, 0})) << "an All Sound Off cut the notes the pedal holds";
            EXPECT_FALSE(m.size() == 3 && m[0] == 0xB0 && (m[1] == 64 || m[1] == 121)) << "the pedal was let go";
        }
        ASSERT_TRUE(a.sendShort(0xB0, 64, 0));
        ASSERT_TRUE(a.sendShort(0xB0, 120, 0));
        ASSERT_TRUE(sink.runCycles(300));
    }
    {
        SCOPED_TRACE("a show control ALL_OFF");
        const Bytes go{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, '5', 0x00, 0x00, 0xF7};
        const Bytes allOff{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x08, 0xF7};
        ASSERT_TRUE(a.sendSysEx(go));
        ASSERT_TRUE(sink.runCycles(50));
        const std::size_t before = sink.count(0);
        const int lostBefore = sink.lostCycles();
        stallLosingTheFirstWritten([&] { ASSERT_TRUE(a.sendSysEx(allOff)); });
        ASSERT_TRUE(waitFor([&] { return sink.lostCycles() > lostBefore; }, kServerPatienceMs));
        EXPECT_TRUE(waitFor(
            [&] {
                const auto got = since(before);
                return std::count(got.begin(), got.end(), allOff) > 0;
            },
            kServerPatienceMs))
            << "the ALL_OFF never arrived";
        ASSERT_TRUE(sink.runCycles(300));
        for (const Bytes& m : since(before)) EXPECT_EQ(m, allOff) << "another command came in the ALL_OFF's place";
    }
    {
        SCOPED_TRACE("a machine control Stop and a Locate in a stall");
        const Bytes play{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7};
        const Bytes stop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};
        const Bytes locate{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
        ASSERT_TRUE(a.sendSysEx(play));
        ASSERT_TRUE(sink.runCycles(50));
        const std::size_t before = sink.count(0);
        {
            StoppedServer stopped(server, 60000);
            const auto stoppedAt = clock->now();
            untilStill(sink);
            ASSERT_TRUE(a.sendSysEx(stop));
            ASSERT_TRUE(a.sendSysEx(locate));
            std::this_thread::sleep_for(1500ms - (clock->now() - stoppedAt));
        }
        // Cycles enough for the Stop and any further repeat (three epochs
        // and more).
        ASSERT_TRUE(sink.runCycles(300));
        const std::vector<Bytes> got = since(before);
        const auto located = std::find(got.begin(), got.end(), locate);
        // The Locate is a start: a loaded server may lose the cycle it
        // went in, and it is not sent again.
        if (located == got.end()) std::printf("the Locate was lost with its cycle\n");
        if (std::count(got.begin(), got.end(), stop) == 0) {
            // Lost in the same cycle as the Locate, the Stop is not written
            // again after it: the program says so.
            jack::watchTick();
            const auto lines = log.lines();
            EXPECT_EQ(located, got.end()) << "the Locate came and the Stop never did";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) {
                return r.text.contains(QLatin1String("were not sent again"));
            })) << "the Stop never arrived, and the log does not say it was not sent again";
            return;
        }
        EXPECT_GE(std::count(got.begin(), located, stop), 1) << "no Stop came before the Locate";
        EXPECT_EQ(std::count(located, got.end(), stop), 0) << "a Stop came after the Locate";
    }
}

// A long show on a lighting desk: 130 GOs to device 1, more cues than the
// port keeps, never stopped one by one. In a stall the operator turns every
// cue of the device off (an ALL_OFF, then in another run a RESET), and the
// device misses the first cycle written as the server goes on, the loss
// reported. The end arrives as itself, 5 runs each; the log names the
// cues of device 01 that were not kept.
TEST_F(JackMidiOnItsOwnServer, AnEndOfEveryCueLostAfterMoreCuesThanThePortKeepsArrives) {
    ASSERT_NO_FATAL_FAILURE(link("many", true));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;
    const Bytes allOff{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x08, 0xF7};
    const Bytes reset{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x0A, 0xF7};
    for (const Bytes& end : {allOff, reset}) {
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(::testing::Message() << (end == allOff ? "ALL_OFF" : "RESET") << ", run " << run);
            for (int n = 1; n <= 130; ++n) {
                Bytes go{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01};
                for (const char c : std::to_string(n)) go.push_back(static_cast<std::uint8_t>(c));
                go.insert(go.end(), {0x00, 0x00, 0xF7});
                ASSERT_TRUE(a.sendSysEx(go));
            }
            // The GOs written before the stall (their arrival is not
            // needed: a loaded server may rightly lose a start).
            ASSERT_TRUE(sink.runCycles(50));
            const std::size_t before = sink.count(0);
            const int lostBefore = sink.lostCycles();
            stallLosingTheFirstWritten([&] { ASSERT_TRUE(a.sendSysEx(end)); });
            ASSERT_TRUE(waitFor([&] { return sink.lostCycles() > lostBefore; }, kServerPatienceMs));
            const auto since = [&] {
                const std::vector<Bytes> all = sink.events(0);
                return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            };
            EXPECT_TRUE(waitFor(
                [&] {
                    const auto got = since();
                    return std::count(got.begin(), got.end(), end) > 0;
                },
                kServerPatienceMs))
                << "the end never arrived: every cue stays on";
            ASSERT_TRUE(sink.runCycles(300));
            for (const Bytes& m : since()) EXPECT_EQ(m, end) << "another command came in its place";
        }
    }
    jack::watchTick();
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) {
        return r.text.contains(QLatin1String("show control cue(s) or stop(s) of device 01 were not kept"));
    })) << "the log does not name the cues of device 01 that were not kept";
}

// 512 notes sound (four channels); in a stall the operator gives an Escape,
// the device misses the first cycle written as the server goes on, and the
// server reports it; the operator's next GO (a Note On) is handed over as
// the first end written again arrives (the device may miss a few more
// cycles after the lost one, with no report of their own). The repair is
// one end for each channel the calls left silent, not a Note Off for each
// note: the GO's Note On follows a few messages after the stall, never
// hundreds. (The periods between the first end written again and the GO
// are recorded as the test's property.)
//
// The server runs as a user starts it, and a loaded machine makes it lose
// cycles of its own: the notes' starts, or the GO's, may then rightly never
// arrive (a start is not sent again). The test needs the notes written, not
// heard; a GO lost that way is named by the program (as maybe lost, or as
// dropped), and the round is given again. A GO that neither arrives nor is
// named fails.
TEST_F(JackMidiOnItsOwnServer, AGoAfterALostEscapeOfManyNotesIsNotHeldBackByTheRepair) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(link("escape", true));
    if (IsSkipped()) return;
    MidiSink& sink = *sink_;
    MidiOutPort& a = *a_;
    const Bytes goOn{0x90, 62, 100};
    const auto goNamedAsMaybeLost = [&] { return startsNamed(QStringLiteral("90 3E 64)")); };
    for (const int alsoMissed : {0, 16}) {
    for (int round = 0;; ++round) {
    SCOPED_TRACE(::testing::Message() << alsoMissed << " more cycles missed, round " << round);
    ASSERT_LT(round, 8) << "the loaded server lost the GO in every round";
    {
        const MidiOutPort::Burst burst(a);
        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < 128; ++n) ASSERT_TRUE(a.sendShort(0x90 + c, n, 100));
    }
    const std::size_t sounding = sink.count(0);
    ASSERT_TRUE(sink.runCycles(100));
    std::printf("%d of the 512 Note Ons arrived\n", static_cast<int>(sink.count(0) - sounding));
    const std::size_t before = sink.count(0);
    stallLosingTheFirstWritten([&] { escape(); }, true, alsoMissed);
    // The GO is handed over as the first end written again arrives.
    ASSERT_TRUE(waitFor([&] { return sink.count(0) > before; }, kServerPatienceMs));
    const auto namedBefore = goNamedAsMaybeLost();
    ASSERT_TRUE(a.sendShort(0x90, 62, 100));
    const auto goArrived = [&] {
        const std::vector<Bytes> all = sink.events(0);
        return std::find(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(), goOn) != all.end();
    };
    // Cycles enough for the GO and every repeat of the repair.
    ASSERT_TRUE(sink.runCycles(300));
    if (!goArrived()) {
        ASSERT_GT(goNamedAsMaybeLost(), namedBefore) << "the GO never arrived, and the program did not name it as maybe lost";
        ASSERT_TRUE(a.sendShort(0x80, 62, 0));
        ASSERT_TRUE(sink.runCycles(50));
        continue;
    }
    const std::vector<Bytes> all = sink.events(0);
    const std::vector<jack_nframes_t> frames = sink.frames(0);
    const auto at = std::find(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(), goOn);
    const auto index = static_cast<std::size_t>(at - all.begin());
    EXPECT_LT(index - before, 40u) << "the GO came after " << index - before << " messages written again";
    // The four channels ended, and no note started but the GO's.
    for (int c = 0; c < 4; ++c)
        EXPECT_NE(std::find(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(),
                            Bytes{static_cast<std::uint8_t>(0xB0 + c), 123, 0}),
                  all.end())
            << "channel " << c;
    EXPECT_EQ(std::count_if(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(),
                            [](const Bytes& m) { return (m[0] & 0xF0) == 0x90 && m[2] > 0; }),
              1);
    // Counted on the server's frames from the first end written again.
    const double periods = double(static_cast<std::int32_t>(frames[index] - frames[before])) /
                           double(jack_get_buffer_size(sink.client()));
    RecordProperty("periods_after_the_first_repair", std::to_string(periods));
    std::printf("the GO's Note On came %.2f periods after the first end written again\n", periods);
    // Its own Note Off, so that the next round starts silent.
    ASSERT_TRUE(a.sendShort(0x80, 62, 0));
    ASSERT_TRUE(sink.runCycles(50));
    break;
    }
    }
}

// In a process that may not run real time, each port's sender goes on at
// normal priority, delivers, and the log says so.
TEST_F(JackMidi, SendersRefusedRealTimeDeliverAndSaySo) {
    {
        JackMidiSystem probe(clock);
        ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(probe), "the JACK test server");
    }
    expectWithRealTimeRefused(
        [this] {
            JackMidiSystem midi(clock);
            MidiSink sink(uniqueName("nort"), 2);
            MidiOutPort& a = openOn(midi, PortId::A, sink.port(0));
            MidiOutPort& b = openOn(midi, PortId::B, sink.port(1));
            if (!a.sendShort(0x90, 60, 100) || !b.sendShort(0x90, 61, 100) ||
                !waitFor([&] { return sink.count(0) == 1 && sink.count(1) == 1; }, 10000))
                std::_Exit(3);
        },
        "MIDI port [AB]: the sender runs without real-time priority");
}

// A client of the program on the server maps the server's shared memory
// (a hundred MiB and more with a default server): only an open port keeps
// one; a look at the devices lets its own go at once, and the last port to
// close lets the ports' client go.
TEST_F(JackMidi, OnlyAnOpenPortKeepsAClientOnTheServer) {
    MidiSink sink(uniqueName("held"), 2);
    ZEL_REQUIRE_SERVER(sink.ok(), "the JACK test server");
    const auto ownPorts = [&] { return ownPortsSeenBy(sink.client()); };
    ASSERT_EQ(ownPorts(), 0) << "another program's client is on the test server";
    JackMidiSystem midi(clock);
    EXPECT_GE(listedOutput(midi, sink.port(1)), 0);
    EXPECT_EQ(ownPorts(), 0);

    MidiOutPort& a = openOn(midi, PortId::A, sink.port(0));
    MidiOutPort& b = openOn(midi, PortId::B, sink.port(1));
    EXPECT_GT(ownPorts(), 0);
    EXPECT_GE(listedOutput(midi, sink.port(0)), 0);
    a.close();
    ASSERT_TRUE(b.sendShort(0x90, 60, 100));
    ASSERT_TRUE(waitFor([&] { return sink.count(1) == 1; }, 10000));
    EXPECT_GT(ownPorts(), 0) << "the client went while port B was open";
    b.close();
    EXPECT_TRUE(waitFor([&] { return ownPorts() == 0; }, 10000));

    // Opened again, a port gets a client again and is heard.
    openOn(midi, PortId::A, sink.port(0));
    ASSERT_TRUE(a.sendShort(0x90, 61, 100));
    ASSERT_TRUE(waitFor([&] { return sink.count(0) == 1; }, 10000));
    EXPECT_EQ(sink.events(0).front(), (Bytes{0x90, 61, 100}));
}

TEST_F(JackMidi, WithoutAServerThereAreNoDevicesAndNothingOpens) {
    JackMidiSystem midi(clock, "zel-no-such-server");
    EXPECT_EQ(midi.outputCount(), 0);
    EXPECT_EQ(midi.clientName(), "");
    midi.port(PortId::A).selectDevice(kMapperId);
    EXPECT_THROW(midi.port(PortId::A).open(), MidiError);
    midi.port(PortId::A).selectDevice(0);
    EXPECT_THROW(midi.port(PortId::A).open(), MidiError);
    EXPECT_FALSE(midi.port(PortId::A).isOpen());
}

// A server that is not running has not answered, and an open refused for
// want of one leaves it so: the ports wait for it rather than count its
// devices as missing. Once one runs and a port opens, it has answered.
TEST_F(JackMidi, NoServerHasNotAnsweredUntilOneRunsAndAPortOpens) {
    const std::string name = "zeltest-midinone-" + std::to_string(getpid());
    JackMidiSystem midi(clock, name);
    EXPECT_EQ(midi.outputCount(), 0);
    EXPECT_FALSE(midi.answered());
    midi.port(PortId::A).selectDevice(kMapperId);
    EXPECT_THROW(midi.port(PortId::A).open(), MidiError);
    EXPECT_FALSE(midi.answered());

    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    MidiSink sink(uniqueName("answer"), 1, name);
    ASSERT_TRUE(sink.ok());
    ASSERT_TRUE(waitFor([&] { return midi.outputCount() > 0; }, kServerPatienceMs));
    midi.port(PortId::A).open();
    EXPECT_TRUE(midi.port(PortId::A).isOpen());
    EXPECT_TRUE(midi.answered());
}

TEST_F(JackMidi, AServerThatGoesAwayCostsNoWaitAndALaterServerServesAgain) {
    // A name of its own: other checkouts may run this test on the machine at the same time.
    const std::string name = "zeltest-midikill-" + std::to_string(getpid());
    auto server = std::make_unique<PrivateServer>();
    ZEL_REQUIRE_OWN_JACK(*server, name);
    JackMidiSystem midi(clock, name);
    ASSERT_TRUE(waitFor([&] { return !midi.clientName().empty(); }, kServerPatienceMs));
    auto sink = std::make_unique<MidiSink>(uniqueName("gone"), 1, name);
    ASSERT_TRUE(sink->ok());
    MidiOutPort& a = openOn(midi, PortId::A, sink->port(0));
    ASSERT_TRUE(a.sendShort(0x90, 60, 100));
    ASSERT_TRUE(waitFor([&] { return sink->count(0) == 1; }, 10000));

    sink.reset();
    server->terminate();
    // The client hears of the end on its own thread; from then on every send
    // fails at once.
    ASSERT_TRUE(waitFor([&] { return !a.sendShort(0x90, 61, 100); }, 10000));
    const auto start = clock->now();
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(a.sendShort(0x80, 61, 0));
    EXPECT_LT(clock->now() - start, std::chrono::milliseconds(200));
    a.close();

    // A new server under the same name: the next open finds it.
    server = std::make_unique<PrivateServer>();
    ASSERT_TRUE(server->startJack(name));
    ASSERT_TRUE(waitFor([&] { return !midi.clientName().empty(); }, kServerPatienceMs));
    MidiSink again(uniqueName("again"), 1, name);
    ASSERT_TRUE(again.ok());
    openOn(midi, PortId::A, again.port(0));
    EXPECT_TRUE(a.sendShort(0x90, 62, 100));
    ASSERT_TRUE(waitFor([&] { return again.count(0) == 1; }, 10000));
    EXPECT_EQ(again.events(0).front(), (Bytes{0x90, 62, 100}));
}

// A peer with a MIDI input and a MIDI output under one name, which goes
// away (its clients killed, a USB interface pulled) and comes back under the
// same port names.
struct Peer {
    explicit Peer(const char* what) : name(uniqueName(what)) { comeBack(); }
    void goAway() {
        sink.reset();
        source.reset();
    }
    void comeBack() {
        sink = std::make_unique<MidiSink>(name, 1);
        source = std::make_unique<MidiSource>(name + "-src");
    }
    bool ok() const { return sink && source && sink->ok() && source->ok(); }
    // Port A linked to the peer's input, and the input port listening to
    // its output.
    MidiOutPort& link(MidiSystem& midi) {
        MidiOutPort& a = openOn(midi, PortId::A, sink->port(0));
        MidiInPort& in = midi.input();
        in.selectDevice(listedInput(midi, source->port()));
        in.open();
        in.start();
        return a;
    }

    std::string name;
    std::unique_ptr<MidiSink> sink;
    std::unique_ptr<MidiSource> source;
};

// A peer that goes and comes back: each port unlinks once and links again
// by itself, output and input alike, and what is sent then arrives.
TEST_F(JackMidi, APeerThatGoesAndComesBackIsLinkedAgainByName) {
    JackMidiSystem midi(clock);
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(midi), "the JACK test server");
    Peer peer("peer");
    ASSERT_TRUE(peer.ok());
    MidiOutPort& a = peer.link(midi);
    MidiInPort& in = midi.input();
    EXPECT_THAT(midi.watchPeers(), ::testing::IsEmpty());

    peer.goAway();
    std::vector<PeerChange> gone;
    ASSERT_TRUE(waitFor(
        [&] {
            for (PeerChange& c : midi.watchPeers()) gone.push_back(c);
            return gone.size() >= 2;
        },
        10000));
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[0].port, "MIDI Out A");
    EXPECT_EQ(gone[1].port, "MIDI In");
    EXPECT_FALSE(gone[0].back || gone[1].back);
    EXPECT_FALSE(a.sendShort(0x90, 1, 1));
    peer.comeBack();
    ASSERT_TRUE(peer.ok());
    std::vector<PeerChange> back;
    ASSERT_TRUE(waitFor(
        [&] {
            for (PeerChange& c : midi.watchPeers()) back.push_back(c);
            return back.size() >= 2;
        },
        10000));
    EXPECT_TRUE(back[0].back && back[1].back);
    EXPECT_EQ(a.deviceName(), peer.sink->port(0));
    EXPECT_TRUE(a.sendShort(0x90, 2, 1));
    ASSERT_TRUE(waitFor([&] { return peer.sink->count(0) == 1; }, 10000));
    EXPECT_EQ(peer.sink->events(0).front(), (Bytes{0x90, 2, 1}));
    ASSERT_TRUE(peer.source->send({0x90, 3, 1}));
    InMessage m;
    ASSERT_TRUE(waitFor([&] { return in.take(m); }, 10000));
    EXPECT_EQ(m.bytes, (Bytes{0x90, 3, 1}));
    EXPECT_THAT(midi.watchPeers(), ::testing::IsEmpty());
    a.close();
    in.close();
}

// A server that lets the ports' client open only after the program has
// stopped waiting for it (as a loaded machine's server does, every time)
// still gives the program its client: a peer that went and came back is
// linked again, output and input alike.
TEST_F(JackMidi, APeerThatComesBackIsLinkedWhileEachClientOpenAnswersLate) {
    // Each open is held until the program's watch that made it has
    // returned without it, however long the program waits.
    struct Late {
        std::mutex mutex;
        std::condition_variable watched;
        int watches = 0;
        bool over = false;
        std::atomic<int> opens{0};
        void set(const std::function<void()>& change) {
            {
                const std::lock_guard lock(mutex);
                change();
            }
            watched.notify_all();
        }
    };
    auto late = std::make_shared<Late>();
    const int leftBefore = callsLeftRunning();
    {
        const struct Over {
            std::shared_ptr<Late> late;
            ~Over() {
                late->set([&] { late->over = true; });
            }
        } over{late};
        JackMidiSystem midi(clock);
        ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(midi), "the JACK test server");
        Peer peer("late");
        ASSERT_TRUE(peer.ok());
        MidiOutPort& a = peer.link(midi);
        MidiInPort& in = midi.input();

        peer.goAway();
        int gone = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                gone += static_cast<int>(midi.watchPeers().size());
                return gone >= 2;
            },
            10000));
        midi.setServerStepHook([late](JackMidiSystem::ServerStep) {
            late->opens.fetch_add(1);
            std::unique_lock lock(late->mutex);
            const int seen = late->watches;
            late->watched.wait(lock, [&] { return late->watches != seen || late->over; });
        });
        peer.comeBack();
        ASSERT_TRUE(peer.ok());
        int back = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                for (const PeerChange& c : midi.watchPeers()) back += c.back ? 1 : 0;
                late->set([&] { ++late->watches; });
                return back >= 2;
            },
            kServerPatienceMs))
            << "not linked again after " << late->opens.load() << " opens";
        EXPECT_GE(late->opens.load(), 1);
        EXPECT_TRUE(a.sendShort(0x90, 4, 1));
        ASSERT_TRUE(waitFor([&] { return peer.sink->count(0) == 1; }, 10000));
        ASSERT_TRUE(peer.source->send({0x90, 5, 1}));
        InMessage m;
        ASSERT_TRUE(waitFor([&] { return in.take(m); }, 10000));
        EXPECT_EQ(m.bytes, (Bytes{0x90, 5, 1}));
        a.close();
        in.close();
    }
    // An open still on its way lets go of what it brings; none is left.
    EXPECT_TRUE(waitFor([&] { return callsLeftRunning() <= leftBefore; }, 20000));
}

// A server stopped with SIGSTOP answers nothing. The ports and the client
// let go of it without waiting for it (the program's Quit), and a new
// system counts it as no server at once rather than waiting; once it goes
// on, the clients left closing go without a crash.
TEST_F(JackMidi, AStoppedServerHoldsUpNeitherTheCloseNorTheOpen) {
    const std::string name = "zeltest-midistop-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    auto midi = std::make_unique<JackMidiSystem>(clock, name);
    ASSERT_TRUE(waitFor([&] { return !midi->clientName().empty(); }, kServerPatienceMs));
    auto sink = std::make_unique<MidiSink>(uniqueName("stop"), 1, name);
    auto source = std::make_unique<MidiSource>(uniqueName("stopsrc"), name);
    ASSERT_TRUE(sink->ok() && source->ok());
    MidiOutPort& a = openOn(*midi, PortId::A, sink->port(0));
    midi->input().selectDevice(listedInput(*midi, source->port()));
    midi->input().open();
    midi->input().start();
    ASSERT_TRUE(a.sendShort(0x90, 60, 1));
    ASSERT_TRUE(waitFor([&] { return sink->count(0) == 1; }, 10000));

    {
        StoppedServer stopped(server, 60000);
        midi.reset();
        JackMidiSystem fresh(clock, name);
        EXPECT_TRUE(fresh.outputNames().empty());
        EXPECT_TRUE(fresh.outputNames().empty());
        EXPECT_FALSE(stopped.resumedByDeadline()) << "the close or the open waited for the stopped server";
    }
    // Going on, the server lets the clients go; this process is still there.
    JackMidiSystem again(clock, name);
    ASSERT_TRUE(waitFor([&] { return !again.clientName().empty(); }, kServerPatienceMs));
    ASSERT_TRUE(waitFor([&] { return deviceId(again, sink->port(0)) >= 0; }, kServerPatienceMs));
    sink.reset();
    source.reset();
}

// An open the server holds for long (taken and not answered for longer than
// a call is held up, as under a stall on a loaded machine) is the only one:
// none piles up behind it, each to come through later as a client to close
// again while the ports send. The port whose peer went and came back
// meanwhile is linked on the client that open brings when it returns, and
// what is sent then goes: the held open, over, refuses nothing.
TEST_F(JackMidi, AnOpenTheServerHoldsIsTheOnlyOneAndItsClientIsUsedWhenItReturns) {
    {
        JackMidiSystem present(clock);
        ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(present), "the JACK test server");
    }
    ActiveLog log;
    const int leftBefore = callsLeftRunning();
    {
        JackMidiSystem midi(clock);
        const std::string name = uniqueName("held");
        const MidiSink watcher(uniqueName("watcher"), 1);
        ASSERT_TRUE(watcher.ok());
        auto sink = std::make_unique<MidiSink>(name, 1);
        ASSERT_TRUE(sink->ok());
        MidiOutPort& a = openOn(midi, PortId::A, sink->port(0));
        sink.reset();
        ASSERT_TRUE(waitFor([&] { return !midi.watchPeers().empty(); }, 10000));
        ASSERT_TRUE(a.peerAway());
        // With no port linked, the ports' client leaves the server, and the
        // link to the peer come back needs an open. A request the server
        // has not yet answered (the removal of the link, which a loaded
        // machine's server may answer late) keeps the client: the peer is
        // then linked again on it, with no open to hold.
        if (!waitFor([&] { return ownPortsSeenBy(watcher.client()) == 0; }, 10000))
            GTEST_SKIP() << "the test server had not answered the removal of the link in time: the ports' client "
                            "stayed, and linking again needs no open to hold";

        // The first open is held, as a call into libjack the server has not
        // answered, until the test lets it go (at the end at the latest,
        // however the test ends).
        LetGo letGo;
        auto opens = std::make_shared<std::atomic<int>>(0);
        midi.setServerStepHook([opens, until = letGo.until()](JackMidiSystem::ServerStep) {
            if (opens->fetch_add(1) != 0) return;
            const jack::ServerCall held("opening a client (held by the test)");
            until.wait();
        });
        midi.watchPeers();
        sink = std::make_unique<MidiSink>(name, 1);
        ASSERT_TRUE(sink->ok());
        // Looked for again and again while the open is held, until the held
        // open is reported as held up (longer than any hold of an earlier
        // open came to).
        bool backMeanwhile = false;
        ASSERT_TRUE(waitFor(
            [&] {
                for (const PeerChange& p : midi.watchPeers()) backMeanwhile = backMeanwhile || p.back;
                jack::heldUpReport();
                return jack::heldUp();
            },
            60000))
            << "the held open was never reported as held up";
        EXPECT_EQ(opens->load(), 1) << "opens started while one was held";
        EXPECT_FALSE(backMeanwhile) << "linked on a client of another open";

        letGo.go();
        ASSERT_TRUE(waitFor(
            [&] {
                for (const PeerChange& p : midi.watchPeers())
                    if (p.back) return true;
                return false;
            },
            30000))
            << "the port was not linked on the held open's client";
        // At once, before any report of the server answering again.
        EXPECT_TRUE(a.sendShort(0x90, 5, 1));
        EXPECT_TRUE(waitFor([&] { return sink->count(0) == 1; }, 10000)) << "the Note On did not arrive";
        EXPECT_EQ(opens->load(), 1);
        const auto saw = [&](const char* text) {
            for (const LogRecord& r : log.lines())
                if (r.text.contains(QLatin1String(text))) return true;
            return false;
        };
        EXPECT_FALSE(saw("waiting messages dropped"));
        EXPECT_TRUE(saw("is back and linked again"));
        a.close();
    }
    // The server's answer is told again, for the tests after this one.
    jack::heldUpReport();
    EXPECT_FALSE(jack::heldUp());
    EXPECT_TRUE(waitFor([&] { return callsLeftRunning() <= leftBefore; }, 20000));
}

}  // namespace
}  // namespace zel::midi
