// MIDI input through the JACK test server. A JACK client of the test with a
// MIDI output under a name of its own is the device (MidiSource).

#include "platform/clock.h"
#include "platform/jackserver.h"
#include "platform/jackownclient.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "support/activelog.h"

#include <QObject>
#include <gmock/gmock.h>
#include <thread>

namespace zel::midi {
namespace {

using namespace zel::sound::test;
using namespace zel::midi::test;

// Takes what the input delivers, on the UI thread, as the program does.
class Collector {
public:
    explicit Collector(MidiInPort& in) : in_(in) {
        QObject::connect(&in.notifier(), &InputNotifier::messagesArrived, &context_, [this] { drain(); });
    }
    void drain() {
        InMessage m;
        while (in_.take(m)) {
            received.push_back(m);
            arrivedAt.push_back(in_.currentTime());
        }
    }
    std::vector<InMessage> received;
    std::vector<std::uint32_t> arrivedAt;

private:
    MidiInPort& in_;
    QObject context_;
};

class JackMidiIn : public ::testing::Test {
protected:
    void SetUp() override {
        ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(midi), "the JACK test server");
        ASSERT_TRUE(source.ok());
        const int id = listedInput(midi, source.port());
        ASSERT_GE(id, 0) << source.port();
        EXPECT_EQ(inputId(midi, midi.clientName() + ":MIDI Out A"), -2) << "own ports are no devices";
        in.selectDevice(id);
        in.open();
        EXPECT_EQ(in.state(), MidiInPort::Open);
        in.start();
        EXPECT_EQ(in.state(), MidiInPort::Receiving);
    }

    JackTurn turn;  // first: held while any client of the test is open (see JackTurn)
    zel::test::UseRuleKept useRule;
    std::shared_ptr<SteadyClock> clock = std::make_shared<SteadyClock>();
    JackMidiSystem midi{clock};
    MidiSource source{uniqueName("source")};
    MidiInPort& in = midi.input();
};

TEST_F(JackMidiIn, MessagesArriveWholeInOrderWithRisingStampsAndSensingFollowsTheFilter) {
    Collector got(in);
    Bytes sysex{0xF0, 0x7D};
    for (int i = 0; i < 1021; ++i) sysex.push_back(static_cast<std::uint8_t>(i & 0x7F));
    sysex.push_back(0xF7);
    std::vector<Bytes> first{{0x90, 60, 100}, {0x90, 60, 0}, {0xC2, 7}};
    for (int piece = 0; piece < 8; ++piece) first.push_back({0xF1, static_cast<std::uint8_t>(piece * 16 + piece)});
    first.push_back(sysex);
    first.push_back({0xFE});  // filtered: the filter is on after open
    first.push_back({0x80, 1, 2});

    std::vector<std::uint32_t> sentAt;
    for (const Bytes& m : first) {
        sentAt.push_back(in.currentTime());
        ASSERT_TRUE(source.send(m));
        QThread::msleep(3);
    }
    ASSERT_TRUE(waitFor([&] { return got.received.size() >= first.size() - 1; }, 10000));
    in.setActiveSensingFilter(false);
    ASSERT_TRUE(source.send({0xFE}));
    ASSERT_TRUE(source.send({0x81, 3, 4}));
    ASSERT_TRUE(waitFor([&] { return got.received.size() >= first.size() + 1; }, 10000));
    ASSERT_TRUE(waitFor([&] { return source.drained(); }, 10000) && source.runCycles());
    got.drain();

    std::vector<Bytes> expected = first;
    expected.erase(expected.end() - 2);  // the filtered Active Sensing
    expected.push_back({0xFE});
    expected.push_back({0x81, 3, 4});
    std::vector<Bytes> bytes;
    for (const InMessage& m : got.received) bytes.push_back(m.bytes);
    EXPECT_EQ(bytes, expected);
    ASSERT_EQ(got.received.size(), expected.size());

    const std::uint32_t periodMs = source.period() * 1000 / source.rate() + 1;
    for (std::size_t i = 0; i + 2 < first.size(); ++i) {
        const std::uint32_t stamp = got.received[i].stamp;
        if (i > 0) {
            EXPECT_GE(stamp, got.received[i - 1].stamp) << i;
        }
        // Stamped at its frame: in the period it went out in, which may have
        // begun a moment before it was sent, and never after it was handed
        // over (how long that took depends on the machine's load).
        EXPECT_GE(stamp + periodMs, sentAt[i]) << i;
        EXPECT_LE(stamp, got.arrivedAt[i]) << i;
    }
    EXPECT_EQ(got.received[2].status(), 0xC2);
    EXPECT_EQ(got.received[2].data1(), 7);

    in.stop();
    EXPECT_EQ(in.state(), MidiInPort::Stopped);
    ASSERT_TRUE(source.send({0x90, 1, 1}));
    ASSERT_TRUE(waitFor([&] { return source.drained(); }, 10000) && source.runCycles());
    got.drain();
    EXPECT_EQ(got.received.size(), expected.size()) << "nothing is taken while stopped";
    in.close();
    EXPECT_EQ(in.state(), MidiInPort::Closed);
}

// Messages that come in one period keep their places in it: each is stamped
// at its own frame, not at the callback that hands the period over.
TEST_F(JackMidiIn, MessagesOfOnePeriodAreStampedAtTheirOwnFrames) {
    Collector got(in);
    const jack_nframes_t period = source.period();
    ASSERT_GE(period, 128u) << "too short a period to tell the stamps apart";
    const jack_nframes_t rate = source.rate();
    std::vector<std::pair<jack_nframes_t, Bytes>> batch;
    for (jack_nframes_t i = 0; i < 4; ++i)
        batch.push_back({i * (period - 1) / 3, {0x90, static_cast<std::uint8_t>(60 + i), 100}});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        got.received.clear();
        ASSERT_TRUE(source.sendInOnePeriod(batch));
        ASSERT_TRUE(waitFor([&] { return got.received.size() >= batch.size(); }, 10000));
        ASSERT_EQ(got.received.size(), batch.size());
        for (std::size_t i = 1; i < batch.size(); ++i) {
            const double apart = (batch[i].first - batch[0].first) * 1000.0 / rate;
            const double stamped = got.received[i].stamp - double(got.received[0].stamp);
            EXPECT_NEAR(stamped, apart, 1.0) << "message " << i;
        }
    }
}

TEST_F(JackMidiIn, TenThousandMessagesOverASecondAllArriveWhileTheUiThreadIsBusy) {
    Collector got(in);
    constexpr int kMessages = 10000;
    std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMessages; ++i) {
            if (i % 10 == 0) std::this_thread::sleep_until(start + std::chrono::microseconds(i * 100));
            while (!source.send({static_cast<std::uint8_t>(0x90 | (i % 16)), static_cast<std::uint8_t>(i % 128),
                                 static_cast<std::uint8_t>((i / 128) % 128)}))
                std::this_thread::yield();
        }
    });
    QThread::msleep(500);  // the UI thread is busy: nothing is taken meanwhile
    const bool all = waitFor([&] { return got.received.size() >= kMessages; }, 20000);
    sender.join();
    ASSERT_TRUE(all) << got.received.size();
    for (int i = 0; i < kMessages; ++i) {
        const Bytes want{static_cast<std::uint8_t>(0x90 | (i % 16)), static_cast<std::uint8_t>(i % 128),
                         static_cast<std::uint8_t>((i / 128) % 128)};
        ASSERT_EQ(got.received[static_cast<std::size_t>(i)].bytes, want) << i;
    }
}

// A client the server no longer runs while its links stand (the program
// told nothing: a server under load may drop a client from its cycles): the
// watch notices that nothing moves on it while the server's cycles go on,
// and every JACK client of the program counts as lost with it; the ports
// report their devices lost once, the input and the output are opened again
// on a new client by themselves, and what is sent then arrives.
TEST_F(JackMidiIn, AClientTheServerNoLongerRunsIsLostWithTheOthersAndAllOpenAgain) {
    ActiveLog log;
    MidiSink sink(uniqueName("notrun"), 1);
    ASSERT_TRUE(sink.ok());
    MidiOutPort& a = openOn(midi, PortId::A, sink.port(0));
    Collector got(in);
    ASSERT_TRUE(source.send({0x90, 1, 1}));
    ASSERT_TRUE(waitFor([&] { return got.received.size() == 1; }, 10000));

    const std::uint64_t losses = jack::losses();
    midi.holdProcessing();
    std::vector<PeerChange> changes;
    const auto count = [&](bool back) {
        return std::count_if(changes.begin(), changes.end(), [&](const PeerChange& c) { return c.back == back; });
    };
    ASSERT_TRUE(waitFor([&] {
        jack::watchTick();
        for (PeerChange& c : midi.watchPeers()) changes.push_back(c);
        return count(true) == 2;
    }, 30000)) << "the client no longer run was not noticed, or the ports did not come back";
    EXPECT_EQ(jack::losses(), losses + 1) << "one loss of every client";
    EXPECT_EQ(count(false), 2) << "each port tells its loss once";
    const auto said = [&](const char* text) {
        int n = 0;
        for (const LogRecord& r : log.lines()) n += r.text.contains(QLatin1String(text)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(said("without running the MIDI client"), 1);

    ASSERT_TRUE(source.send({0x90, 2, 2}));
    ASSERT_TRUE(waitFor([&] { return got.received.size() == 2; }, 10000));
    EXPECT_EQ(got.received.back().bytes, (Bytes{0x90, 2, 2}));
    ASSERT_TRUE(a.sendShort(0x90, 3, 3));
    ASSERT_TRUE(waitFor([&] { return sink.count(0) == 1; }, 10000));
    EXPECT_EQ(sink.events(0).front(), (Bytes{0x90, 3, 3}));
    a.close();
}

}  // namespace
}  // namespace zel::midi
