// The PulseAudio backend against the test server's null sinks.

#include "platform/sound/pulsesound.h"
#include "platform/sound/monitor.h"
#include "platform/sound/servertest.h"
#include "platform/sound/soundtest.h"

#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace zel::sound {
namespace {

using namespace zel::sound::test;

TEST(PulseSound, EnumerationShowsBothNullSinksDefaultFirst) {
    PulseSystem pulse;
    auto list = pulse.enumerate();
    ZEL_REQUIRE_SERVER(!list.empty(), "the PulseAudio test server");
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].identity, "zel_null_a");
    EXPECT_EQ(list[0].description, "Zel Null A");
    EXPECT_EQ(list[1].identity, "zel_null_b");
    EXPECT_EQ(list[1].description, "Zel Null B");
    EXPECT_EQ(pulse.enumerate().size(), list.size());
}

TEST(PulseSound, BussesOnPairsOneTwoAndFiveSixOfAnEightChannelSinkAreHeardOnThoseChannels) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(8), "pulseaudio");
    PulseSystem pulse(server.address());
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(waitFor([&] { return !(list = pulse.enumerate()).empty(); }, 10000));
    std::vector<std::string> pairs;
    for (const DeviceInfo& d : list) pairs.push_back(d.description + " = " + d.identity);
    EXPECT_EQ(pairs, (std::vector<std::string>{"Private = zel_private", "Private 3-4 = zel_private#3-4",
                                               "Private 5-6 = zel_private#5-6", "Private 7-8 = zel_private#7-8"}));
    expectTwoPairsHeard(pulse, "zel_private", "zel_private#5-6", 8, 4,
                        [&] { return recordPulseMonitor("zel_private.monitor", 8, server.address()); });
}

// A four-channel sink (front left and right, rear left and right): the
// buss on "3-4" is heard on exactly channels 3 and 4 at the level it has on
// a stereo sink, the one on "1-2" on 1 only (panned left), nothing leaks.
TEST(PulseSound, BussesOnPairsOneTwoAndThreeFourOfAFourChannelSinkAreHeardOnThoseChannels) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(4, "front-left,front-right,rear-left,rear-right"), "pulseaudio");
    PulseSystem pulse(server.address());
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(waitFor([&] { return !(list = pulse.enumerate()).empty(); }, 10000));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].description, "Private 3-4");
    expectTwoPairsHeard(pulse, "zel_private", "zel_private#3-4", 4, 2, [&] {
        return recordPulseMonitor("zel_private.monitor", 4, server.address(), "front-left,front-right,rear-left,rear-right");
    });
}

// The sink's channel map as the server reports it ("front-left,..."), for
// recording its monitor channel for channel.
QString pulseSinkMap(const std::string& server, const QString& sink) {
    QProcess pactl;
    pactl.start("pactl", {"--server", QString::fromStdString(server), "list", "sinks"});
    if (!pactl.waitForFinished(10000)) return {};
    bool inSink = false;
    for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith("Name:")) inSink = t.mid(5).trimmed() == sink;
        if (inSink && t.startsWith("Channel Map:")) return t.mid(12).trimmed();
    }
    return {};
}

// Whatever the positions of a sink's channels (the server's default map,
// a pro-audio interface's aux0, aux1, ...), pair n plays on the sink's own
// n-th and n+1-th channels at the stereo level, remixed onto no other.
TEST(PulseSound, EachPairPlaysOnItsOwnChannelsWhateverTheSinksChannelMap) {
    const struct {
        int channels;
        QString map;  // empty: the server's default
        const char* pair;
        int first;
    } cases[] = {
        {4, {}, "zel_private#3-4", 2},
        {8, {}, "zel_private#7-8", 6},
        {4, "aux0,aux1,aux2,aux3", "zel_private#3-4", 2},
        {8, "aux0,aux1,aux2,aux3,aux4,aux5,aux6,aux7", "zel_private#5-6", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, map " +
                     (c.map.isEmpty() ? "default" : c.map.toStdString()));
        PrivateServer server;
        ZEL_REQUIRE_SERVER(server.startPulse(c.channels, c.map), "pulseaudio");
        PulseSystem pulse(server.address());
        std::vector<DeviceInfo> list;
        ASSERT_TRUE(waitFor([&] { return !(list = pulse.enumerate()).empty(); }, 10000));
        ASSERT_EQ(list.size(), static_cast<std::size_t>(c.channels / 2));
        const QString map = pulseSinkMap(server.address(), "zel_private");
        ASSERT_EQ(map.split(',').size(), c.channels) << map.toStdString();
        expectTwoPairsHeard(pulse, "zel_private", c.pair, c.channels, c.first,
                            [&] { return recordPulseMonitor("zel_private.monitor", c.channels, server.address(), map); });
    }
}

TEST(PulseSound, NoServerMeansNoDevicesAndNoAnswerYet) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    server.terminate();
    PulseSystem later(server.address());
    expectNoAnswerUntilItRuns(
        later, [&] { return server.startPulse(); }, "zel_private");
}

TEST(PulseSound, AToneIsHeardAtTheSinkMonitorAtItsLevel) {
    PulseSystem pulse;
    ZEL_REQUIRE_SERVER(serverLists(pulse), "the PulseAudio test server");
    auto device = pulse.createDevice("zel_null_b");
    ASSERT_EQ(device->sampleRate(), 48000);

    MonitorRecording monitor = recordPulseMonitor("zel_null_b.monitor", 2);
    expectToneHeardLeftAtItsLevel(*device, monitor);
}

// The device's main loop places each play in the server's queue: held at
// normal priority on a busy machine, it sends a play after the server has
// read past the place it found, and the start is cut. Where real time is
// refused (in a process of its own), the device plays on and the log says so.
TEST(PulseSound, TheDeviceThreadRunsAtRealTimePriorityWhereTheSystemGrantsIt) {
    PulseSystem pulse;
    ZEL_REQUIRE_SERVER(serverLists(pulse), "the PulseAudio test server");
    if (!mayRunRealTime()) GTEST_SKIP() << "this process may not use real-time scheduling";
    expectARealTimeThreadOnceOpen(pulse, "zel_null_a");

    expectWithRealTimeRefused(
        [&] {
            auto device = pulse.createDevice("zel_null_a");
            const auto tone = loopingTone(*device);
            std::fprintf(stderr, "rendering: %d, real-time threads: %d.\n", rendering(*device) ? 1 : 0,
                         realTimeThreads());
        },
        "PulseAudio: a device thread runs without real-time priority \\(refused: .*\\).*rendering: 1, real-time "
        "threads: 0\\.");
}

TEST(PulseSound, AKilledServerLeavesTheDeviceLostAndItCanBeOpenedAgain) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    PulseSystem pulse(server.address());
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(waitFor([&] { return !(list = pulse.enumerate()).empty(); }, 10000));
    auto device = pulse.createDevice("zel_private");
    auto tone = loopingTone(*device);
    ASSERT_TRUE(rendering(*device));

    server.kill();
    ASSERT_TRUE(waitFor([&] { return device->lost(); }, 10000));
    EXPECT_EQ(tone->status(), 0);
    EXPECT_NO_THROW(tone->stop());
    EXPECT_NO_THROW(tone->play(true));
    EXPECT_THROW(device->createBuffer(100, PcmFormat{2, 48000, 16}), SoundError);
    EXPECT_TRUE(pulse.enumerate().empty());
    tone.reset();
    device.reset();

    // The server returns on the same address: the same system opens the device again.
    ASSERT_TRUE(server.startPulse());
    ASSERT_TRUE(waitFor([&] { return !pulse.enumerate().empty(); }, 10000));
    auto reopened = pulse.createDevice("zel_private");
    EXPECT_FALSE(reopened->lost());
    const auto again = loopingTone(*reopened);
    EXPECT_TRUE(rendering(*reopened));
}

// What the server holds queued for the (only) stream on it, as pactl lists
// it; -1 when not listed.
long long queuedUsec(const std::string& server) {
    QProcess pactl;
    pactl.start("pactl", {"--server", QString::fromStdString(server), "list", "sink-inputs"});
    if (!pactl.waitForFinished(10000)) return -1;
    for (const QString& line : QString::fromUtf8(pactl.readAllStandardOutput()).split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith("Buffer Latency:")) return t.mid(15).trimmed().section(' ', 0, 0).toLongLong();
    }
    return -1;
}

// An idle null sink renders far ahead in one block (up to 2 s), and a report
// of a stream that does not play shows that block: a start on a queue that
// ran dry is placed after the sink's lead while the stream plays, never
// after that block.
TEST(PulseSound, AStartOnAQueueThatRanDryIsNotPlacedBehindTheIdleSinksBlock) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    PulseSystem pulse(server.address());
    ASSERT_TRUE(waitFor([&] { return !pulse.enumerate().empty(); }, 10000));
    auto device = pulse.createDevice("zel_private");
    // As the engine sets up: a buffer of silence, its commands written to
    // the new stream while the sink still holds its idle block.
    const auto silence = device->createBuffer(4800 * 4, kStereo48);
    device->commit();
    ASSERT_TRUE(waitFor([&] { return device->trace().placed >= device->trace().committed; }, 10000));
    // The sink has come to that write past its block and read it: the
    // queue has run dry.
    ASSERT_TRUE(waitFor([&] { return queuedUsec(server.address()) == 0; }, 10000));

    const auto tone = loopingTone(*device);
    ASSERT_TRUE(waitFor([&] { return device->trace().placed >= device->trace().committed; }, 10000));
    EXPECT_LT(device->trace().aheadUsec, 100'000) << "placed this far behind the sounding frame, in microseconds";
    EXPECT_TRUE(rendering(*device));
}

}  // namespace
}  // namespace zel::sound
