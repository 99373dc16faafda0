// The PulseAudio backend against the test server's null sinks.

#include "platform/sound/pulsesound.h"
#include "platform/sound/servertest.h"
#include "platform/sound/soundtest.h"

#include <QProcess>
#include <cstring>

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

TEST(PulseSound, NoServerMeansNoDevices) {
    PulseSystem nowhere("unix:/nonexistent/zel/native");
    EXPECT_TRUE(nowhere.enumerate().empty());
    EXPECT_THROW(nowhere.createDevice("zel_null_a"), SoundError);
}

TEST(PulseSound, AToneIsHeardAtTheSinkMonitorAtItsLevel) {
    PulseSystem pulse;
    ZEL_REQUIRE_SERVER(!pulse.enumerate().empty(), "the PulseAudio test server");
    auto device = pulse.createDevice("zel_null_b");
    ASSERT_EQ(device->sampleRate(), 48000);

    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.start("zel_null_b.monitor"));

    // 0.6 s of 1 kHz at half scale, 6 dB down, panned fully left.
    auto tone = loaded(*device, sine16(28800, 2, 48000, 1000.0, 0.5), PcmFormat{2, 48000, 16});
    tone->setVolume(-600);
    tone->setPan(-10000);
    tone->play(false);
    device->commit();
    ASSERT_TRUE(waitFor([&] { return tone->status() == 0; }, 10000));
    QThread::msleep(200);
    const std::vector<float> rec = recorder.stop();
    ASSERT_GT(rec.size() / 2, 48000u * 6 / 10);
    // The loudest 200 ms window of the recording.
    const auto [best, at] = loudestWindow(rec, 0, 9600, 2400);
    const double expected = 0.5 / std::sqrt(2.0) * std::pow(10.0, -600 / 2000.0);
    EXPECT_NEAR(dB(best / expected), 0.0, 0.5);
    EXPECT_LT(rms(rec, 1, at, at + 9600), expected / 1000);  // right side silent
    EXPECT_FALSE(device->lost());
}

TEST(PulseSound, AKilledServerLeavesTheDeviceLostAndItCanBeOpenedAgain) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    PulseSystem pulse(server.address());
    std::vector<DeviceInfo> list;
    ASSERT_TRUE(waitFor([&] { return !(list = pulse.enumerate()).empty(); }, 10000));
    auto device = pulse.createDevice("zel_private");
    auto tone = loaded(*device, sine16(48000, 2, 48000, 440.0, 0.5), PcmFormat{2, 48000, 16});
    tone->play(true);
    device->commit();
    ASSERT_TRUE(waitFor([&] { return device->framesRendered() > 4800; }, 10000));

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
    const auto before = reopened->framesRendered();
    EXPECT_TRUE(waitFor([&] { return reopened->framesRendered() > before + 4800; }, 10000));
}

}  // namespace
}  // namespace zel::sound
