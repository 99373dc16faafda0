// Exact-sample tests of the mixer through the offline backend.

#include "platform/platform.h"
#include "platform/sound/offlinesound.h"
#include "support/zeltest.h"
#include "platform/sound/soundtest.h"

#include "platform/boundedcall.h"
#include "platform/virtualtime.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace zel::sound {
namespace {

using namespace zel::sound::test;

constexpr PcmFormat kMono48{1, 48000, 16};

class OfflineSound : public ::testing::Test {
protected:
    OfflineSystem system{{{"Main Out", "main", 48000}, {"Side Out", "side", 48000}}};
    std::unique_ptr<OfflineDevice> device = system.open("main");

    // A stereo buffer holding the same constant on every frame: l left, r right.
    std::unique_ptr<SoundBuffer> constant(int frames, int l, int r) {
        return loaded(*device, pcm16(frames, 2, [&](int, int c) { return c == 0 ? l : r; }), kStereo48);
    }
};

TEST_F(OfflineSound, VolumeFollowsTheLawAndSilencesAtTheFloor) {
    struct Case { int volume; double gain; };
    for (Case c : {Case{0, 1.0}, Case{-1, 0.99884936993}, Case{-600, 0.50118723363}, Case{-2000, 0.1},
                   Case{-9999, 1.0011519e-5}, Case{-10000, 0.0}}) {
        auto b = constant(64, 16384, -8192);
        b->setVolume(c.volume);
        EXPECT_EQ(b->volume(), c.volume);
        b->play(false);
        auto out = device->render(32);
        EXPECT_NEAR(out[20], 0.5 * c.gain, 1e-6) << c.volume;
        EXPECT_NEAR(out[21], -0.25 * c.gain, 1e-6) << c.volume;
        if (c.volume == -10000) {
            EXPECT_EQ(out[20], 0.0f);
            EXPECT_EQ(out[21], 0.0f);
        }
    }
}

TEST_F(OfflineSound, PanAttenuatesTheFarSideAndSilencesItAtTheEnds) {
    struct Case { int pan; double left; double right; };
    for (Case c : {Case{0, 1, 1}, Case{-10000, 1, 0}, Case{10000, 0, 1}, Case{-2000, 1, 0.1},
                   Case{3000, 0.0316227766, 1}, Case{-9999, 1, 1.0011519e-5}, Case{-3960, 1, 0.0104712855}}) {
        for (int volume : {0, -600}) {
            auto b = constant(64, 16384, 16384);
            b->setVolume(volume);
            b->setPan(c.pan);
            EXPECT_EQ(b->pan(), c.pan);
            b->play(true);
            auto out = device->render(8);
            const double g = std::pow(10.0, volume / 2000.0);
            EXPECT_NEAR(out[6], 0.5 * g * c.left, 1e-6) << c.pan << " " << volume;
            EXPECT_NEAR(out[7], 0.5 * g * c.right, 1e-6) << c.pan << " " << volume;
        }
    }
}

TEST_F(OfflineSound, ChangesOfLevelReachAPlayingBufferWithinOnePeriod) {
    auto b = constant(48000, 16384, 16384);
    b->play(true);
    device->render(256);
    b->setVolume(-2000);
    b->setPan(-10000);
    auto out = device->render(256);
    // Glides (no click), and has arrived after the ramp.
    EXPECT_LT(out[0], 0.5f);
    EXPECT_GT(out[0], 0.05f);
    EXPECT_NEAR(out[2 * Mixer::kRampFrames], 0.05, 1e-6);
    EXPECT_EQ(out[2 * Mixer::kRampFrames + 1], 0.0f);
    EXPECT_NEAR(out[510], 0.05, 1e-6);
}

TEST_F(OfflineSound, OutOfRangeLevelsAreRefusedAndTheOldValueKept) {
    auto b = constant(10, 0, 0);
    b->setVolume(-300);
    b->setPan(500);
    EXPECT_THROW(b->setVolume(1), SoundError);
    EXPECT_THROW(b->setVolume(-10001), SoundError);
    EXPECT_THROW(b->setPan(10001), SoundError);
    EXPECT_EQ(b->volume(), -300);
    EXPECT_EQ(b->pan(), 500);
}

TEST_F(OfflineSound, MonoFeedsBothSidesAndEightBitIsCentredOn128) {
    auto mono = loaded(*device, pcm16(16, 1, [](int f, int) { return f * 1000; }), kMono48);
    mono->setPan(-2000);
    mono->play(false);
    auto out = device->render(16);
    for (int f = 0; f < 16; ++f) {
        EXPECT_FLOAT_EQ(out[2 * f], f * 1000 / 32768.0f);
        EXPECT_NEAR(out[2 * f + 1], f * 1000 / 32768.0 * 0.1, 1e-6);
    }
    mono.reset();

    const std::vector<std::uint8_t> bytes{0, 255, 128, 64, 192, 128};
    auto b8 = loaded(*device, bytes, PcmFormat{2, 48000, 8});
    b8->play(false);
    out = device->render(4);
    const std::vector<float> expected{-1.0f, 127 / 128.0f, 0.0f, -0.5f, 0.5f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(out, expected);
}

TEST_F(OfflineSound, LoopingWrapsSeamlesslyAndPlayOnceEndsStoppedAtZero) {
    auto ramp = pcm16(100, 2, [](int f, int c) { return f * 100 + c; });
    auto loop = loaded(*device, ramp, kStereo48);
    loop->play(true);
    EXPECT_EQ(loop->status(), kStatusPlaying | kStatusLooping);
    auto out = device->render(250);
    for (int f = 0; f < 250; ++f) ASSERT_FLOAT_EQ(out[2 * f], (f % 100) * 100 / 32768.0f) << f;
    EXPECT_EQ(loop->position(), 50u * 4);
    loop.reset();

    auto once = loaded(*device, ramp, kStereo48);
    once->play(false);
    out = device->render(60);
    EXPECT_EQ(once->status(), kStatusPlaying);
    EXPECT_EQ(once->position(), 60u * 4);
    out = device->render(60);
    EXPECT_FLOAT_EQ(out[2 * 39], 99 * 100 / 32768.0f);
    for (int f = 40; f < 60; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
    EXPECT_EQ(once->status(), 0);
    EXPECT_EQ(once->position(), 0u);
    // Played again, it plays from the start.
    once->play(false);
    out = device->render(2);
    EXPECT_FLOAT_EQ(out[2], 100 / 32768.0f);

    // Ending exactly at the end of a render block, and a cursor set to the very end.
    once->setPosition(0);
    out = device->render(100);
    EXPECT_FLOAT_EQ(out[2 * 99], 99 * 100 / 32768.0f);
    EXPECT_EQ(once->status(), 0);
    for (float v : device->render(64)) ASSERT_EQ(v, 0.0f);
    once->setPosition(once->size());
    once->play(false);
    for (float v : device->render(64)) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(once->status(), 0);
    once->setPosition(once->size());
    once->play(true);
    EXPECT_FLOAT_EQ(device->render(2)[2], 100 / 32768.0f);
}

// A buffer that holds only silence (a keep-alive buffer) keeps no device fed
// while it loops, so an idle device can rest; one with sound in it does, from
// the first write that brings sound. 8-bit silence is 128.
TEST_F(OfflineSound, ABufferOfSilenceLoopingKeepsTheMixSilentUntilSoundIsWrittenToIt) {
    const auto core = device->core().lock();
    ASSERT_TRUE(core);
    const struct {
        const char* what;
        PcmFormat format;
        std::vector<std::uint8_t> silence, sound;
    } cases[] = {
        {"16-bit", kStereo48, std::vector<std::uint8_t>(64, 0), {0, 0, 1, 0}},
        {"8-bit", PcmFormat{2, 48000, 8}, std::vector<std::uint8_t>(32, 128), {128, 0}},
    };
    for (const auto& c : cases) {
        auto b = device->createBuffer(c.silence.size(), c.format);
        b->play(true);
        device->render(16);
        EXPECT_TRUE(core->mixer().silent()) << c.what << ": as created";
        b->write(0, c.silence.data(), c.silence.size());
        device->render(16);
        EXPECT_TRUE(core->mixer().silent()) << c.what << ": silence written";
        b->write(8, c.sound.data(), c.sound.size());
        device->render(16);
        EXPECT_FALSE(core->mixer().silent()) << c.what << ": sound written";
        b->stop();
        device->render(16);
    }
}

TEST_F(OfflineSound, AcceptsTheSizesTheEngineUses) {
    // Placeholder of an all-zero format, keep-alive buffers, one second of
    // 8-bit mono at 11025 Hz (odd), and a whole-file buffer one byte short.
    auto placeholder = device->createBuffer(10000, PcmFormat{});
    EXPECT_EQ(placeholder->size(), 10000u);
    EXPECT_EQ(placeholder->status(), 0);
    EXPECT_EQ(placeholder->position(), 0u);
    auto keepAlive = device->createBuffer(15000, PcmFormat{2, 48000, 16});
    keepAlive->setVolume(-10000);
    keepAlive->play(true);
    auto odd = device->createBuffer(11025, PcmFormat{1, 11025, 8});
    EXPECT_EQ(odd->size(), 11025u);

    // 100 frames of data, buffer of 399 bytes: 99 whole frames play, then it ends.
    auto bytes = pcm16(100, 2, [](int, int) { return 1000; });
    auto shortBuf = device->createBuffer(bytes.size() - 1, kStereo48);
    shortBuf->write(0, bytes.data(), bytes.size() - 1);
    shortBuf->play(false);
    auto out = device->render(128);
    EXPECT_FLOAT_EQ(out[2 * 98], 1000 / 32768.0f);
    EXPECT_EQ(out[2 * 99], 0.0f);
    EXPECT_EQ(shortBuf->status(), 0);
    EXPECT_EQ(keepAlive->status(), kStatusPlaying | kStatusLooping);

    // Writes outside the buffer and positions past its end are refused.
    EXPECT_THROW(shortBuf->write(300, bytes.data(), 100), SoundError);
    EXPECT_THROW(shortBuf->setPosition(400), SoundError);
}

TEST_F(OfflineSound, StopKeepsTheCursorAndSetPositionMovesIt) {
    auto ramp = pcm16(1000, 2, [](int f, int) { return f; });
    auto b = loaded(*device, ramp, kStereo48);
    EXPECT_EQ(b->status(), 0);
    EXPECT_EQ(b->position(), 0u);
    b->play(true);
    device->render(300);
    b->stop();
    EXPECT_EQ(b->status(), 0);
    device->render(100);
    EXPECT_EQ(b->position(), 300u * 4);
    b->play(true);
    b->play(true);  // harmless while playing
    auto out = device->render(2);
    EXPECT_FLOAT_EQ(out[0], 300 / 32768.0f);

    b->setPosition(2003);  // not on a frame: the cursor takes the frame it lies in
    EXPECT_EQ(b->position(), 2000u);
    out = device->render(1);
    EXPECT_FLOAT_EQ(out[0], 500 / 32768.0f);
    EXPECT_EQ(b->position(), 501u * 4);
}

TEST_F(OfflineSound, WritesBehindTheCursorPlayOnTheNextLap) {
    auto b = loaded(*device, pcm16(200, 2, [](int, int) { return 1000; }), kStereo48);
    b->play(true);
    device->render(150);
    ASSERT_EQ(b->position(), 150u * 4);
    const auto fresh = pcm16(100, 2, [](int, int) { return 2000; });
    b->write(0, fresh.data(), fresh.size());
    auto out = device->render(200);
    for (int f = 0; f < 50; ++f) ASSERT_FLOAT_EQ(out[2 * f], 1000 / 32768.0f) << f;
    for (int f = 50; f < 150; ++f) ASSERT_FLOAT_EQ(out[2 * f], 2000 / 32768.0f) << f;
    for (int f = 150; f < 200; ++f) ASSERT_FLOAT_EQ(out[2 * f], 1000 / 32768.0f) << f;
}

TEST_F(OfflineSound, PlaysIssuedTogetherStartAtTheSameSample) {
    device->render(100);  // the device has been running for a while
    auto a = loaded(*device, pcm16(4800, 2, [](int, int c) { return c == 0 ? 8000 : 0; }), kStereo48);
    auto b = loaded(*device, pcm16(2400, 2, [](int, int c) { return c == 1 ? 8000 : 0; }), PcmFormat{2, 24000, 16});
    a->play(false);
    b->play(false);
    auto out = device->render(4800);
    EXPECT_GT(out[0], 0.2f);
    EXPECT_GT(out[2 * 2], 0.2f);  // the resampled one from its first frames on
    EXPECT_NEAR(out[2 * 2 + 1], 8000 / 32768.0, 1e-6);
    // Both cursors advance at their own rates: 0.05 s in.
    a->play(true);
    b->play(true);
    a->setPosition(0);
    b->setPosition(0);
    device->render(2400);
    EXPECT_EQ(a->position(), 2400u * 4);
    EXPECT_EQ(b->position(), 1200u * 4);
}

// A play handed over, then rendering held back (a server that stands
// still) for a while on the device's clock: beyond the limit the start is
// refused, never sounded late, whichever side comes to it first.
TEST_F(OfflineSound, AStartHeldBackBeyondTheLimitIsRefusedNotPlayedLate) {
    VirtualTime time;
    device->setClock(&time);
    device->render(100);  // the device has been running for a while
    struct Case {
        std::int64_t heldMs;
        bool askedMeanwhile;  // the control side looks at the buffer before the render comes
        bool starts;
    };
    for (Case c : {Case{0, false, true}, Case{1500, true, true}, Case{2000, false, true}, Case{2001, false, false},
                   Case{2001, true, false}, Case{25000, false, false}, Case{25000, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.heldMs << " ms, asked meanwhile " << c.askedMeanwhile);
        auto b = constant(48000, 16384, 16384);
        b->play(true);
        device->commit();
        time.advance(c.heldMs);
        if (c.askedMeanwhile) EXPECT_EQ(b->startRefusedLate(), !c.starts);
        auto out = device->render(64);
        // A start carried out sounds from the first frame of its render; a refused one not at all.
        EXPECT_EQ(out[0], c.starts ? 0.5f : 0.0f);
        EXPECT_EQ(out[2 * 63], c.starts ? 0.5f : 0.0f);
        EXPECT_EQ(b->status() != 0, c.starts);
        EXPECT_EQ(b->startRefusedLate(), !c.starts);
        // Judged once: time running on changes nothing.
        time.advance(5000);
        EXPECT_EQ(b->startRefusedLate(), !c.starts);
        EXPECT_EQ(device->render(8)[0], c.starts ? 0.5f : 0.0f);
        // A new play, carried out in time, starts again.
        b->play(true);
        EXPECT_FALSE(b->startRefusedLate());
        EXPECT_EQ(device->render(8)[0], 0.5f);
        EXPECT_NE(b->status(), 0);
    }
}

TEST_F(OfflineSound, ResamplingKeepsLevelPitchAndRate) {
    const int rate = 44100;
    auto b = loaded(*device, sine16(rate, 2, rate, 1000.0, 0.5), PcmFormat{2, rate, 16});
    b->play(false);
    auto out = device->render(48010);
    // Level: an RMS of peak / sqrt 2, within 0.05 dB.
    EXPECT_NEAR(dB(rms(out, 0, 1000, 47000) / (0.5 / std::sqrt(2.0))), 0.0, 0.05);
    // Pitch: 1 kHz stays 1 kHz (rising zero crossings in 0.5 s).
    int crossings = 0;
    for (int f = 1000; f < 25000; ++f) crossings += out[2 * f - 2] < 0 && out[2 * f] >= 0;
    EXPECT_NEAR(crossings, 500, 1);
    // Rate: after 48000 device frames (and a few) the 44100 frames have played through.
    EXPECT_EQ(b->status(), 0);
}

TEST_F(OfflineSound, TheSumIsClipped) {
    auto a = constant(16, 30000, -30000);
    auto b = constant(16, 30000, -30000);
    a->play(false);
    b->play(false);
    auto out = device->render(4);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
}

TEST_F(OfflineSound, ReleasingAPlayingBufferSilencesIt) {
    auto a = constant(4800, 16384, 16384);
    a->play(true);
    device->render(10);
    a.reset();
    auto out = device->render(10);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    // Many buffers come and go on one device (placeholders are replaced per load).
    for (int i = 0; i < 2000; ++i) {
        auto b = device->createBuffer(10000, PcmFormat{});
        if (i % 100 == 0) device->render(16);
    }
}

TEST_F(OfflineSound, InjectedFailuresAndALostDevice) {
    system.setCreateFails("side", true);
    EXPECT_THROW(system.createDevice("side"), SoundError);
    system.setCreateFails("side", false);
    EXPECT_THROW(system.createDevice("nowhere"), SoundError);

    system.setFormatRefusal([](const PcmFormat& f) { return f.channels > 2; });
    auto side = system.open("side");
    EXPECT_THROW(side->createBuffer(600, PcmFormat{6, 48000, 16}), SoundError);
    EXPECT_THROW(side->createBuffer(600, PcmFormat{2, 48000, 24}), SoundError);
    EXPECT_NO_THROW(side->createBuffer(600, PcmFormat{2, 48000, 16}));

    auto a = constant(480, 16384, 16384);
    auto b = loaded(*side, pcm16(480, 2, [](int, int) { return 16384; }), kStereo48);
    a->play(true);
    b->play(true);
    device->render(10);
    side->render(10);
    system.loseDevice("side");
    EXPECT_TRUE(side->lost());
    EXPECT_FALSE(device->lost());
    EXPECT_EQ(b->status(), 0);
    for (float v : side->render(10)) ASSERT_EQ(v, 0.0f);
    EXPECT_NO_THROW(b->play(true));
    EXPECT_THROW(side->createBuffer(100, kStereo48), SoundError);
    EXPECT_FLOAT_EQ(device->render(10)[0], 0.5f);
    ASSERT_EQ(system.enumerate().size(), 1u);

    // It comes back: enumerated again and opened anew.
    system.setDevices({{"Main Out", "main", 48000}, {"Side Out", "side", 48000}});
    auto again = system.open("side");
    auto c = loaded(*again, pcm16(480, 2, [](int, int) { return 16384; }), kStereo48);
    c->play(true);
    EXPECT_FLOAT_EQ(again->render(10)[0], 0.5f);
}

TEST_F(OfflineSound, EnumerationIsFreshOnEveryCall) {
    auto list = system.enumerate();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].description, "Main Out");
    EXPECT_EQ(list[1].identity, "side");
    system.setDevices({});
    EXPECT_TRUE(system.enumerate().empty());
}

class PlatformSound : public zel::test::ZelTest {};

TEST_F(PlatformSound, TheTestPlatformServesAnOfflineSystemAndTakesAnother) {
    EXPECT_EQ(platform().sound().backendName(), "offline");
    EXPECT_EQ(platform().sound().enumerate().size(), 1u);
    platform().setSound(std::make_unique<OfflineSystem>(std::vector<OfflineSystem::DeviceConfig>{}));
    EXPECT_TRUE(platform().sound().enumerate().empty());
    EXPECT_EQ(createSoundSystem("jack")->backendName(), "jack");
    EXPECT_EQ(createSoundSystem("offline")->backendName(), "offline");
}

// A listing that never returns (a server that took the request and never
// answered it) holds up the later ones only for a moment: the server's
// devices are listed again by themselves.
TEST(SoundDeadline, AListingThatNeverReturnsHoldsUpNoLaterListing) {
    class HangsOnce : public SoundSystem {
    public:
        explicit HangsOnce(std::shared_future<void> until) : until_(std::move(until)) {}
        std::string backendName() const override { return "hangs once"; }
        std::vector<DeviceInfo> enumerate() override {
            if (first_.exchange(false)) until_.wait();
            return {{"Main Out", "main"}};
        }
        std::unique_ptr<SoundDevice> createDevice(const std::string&) override { throw SoundError("no device"); }

    private:
        std::shared_future<void> until_;
        std::atomic<bool> first_{true};
    };
    const int leftBefore = callsLeftRunning();
    std::promise<void> release;
    auto system = withDeadline(std::make_unique<HangsOnce>(release.get_future().share()), std::chrono::milliseconds(100));
    EXPECT_TRUE(system->enumerate().empty());
    EXPECT_FALSE(system->answered());
    const auto start = std::chrono::steady_clock::now();
    std::vector<DeviceInfo> listed;
    while ((listed = system->enumerate()).empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(listed.size(), 1u) << "the server's devices were never listed again";
    EXPECT_EQ(listed[0].identity, "main");
    EXPECT_TRUE(system->answered());
    release.set_value();
    while (callsLeftRunning() > leftBefore && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(callsLeftRunning(), leftBefore);
}


// An open that misses the deadline goes on, and what it brings is the next
// call's device for that identity: a slow server is not asked to open the
// device again, nor is its late device closed and opened anew.
TEST(SoundDeadline, AnOpenThatMissesTheDeadlineIsTheNextCallsDeviceAndNotOpenedTwice) {
    class SlowOpen : public SoundSystem {
    public:
        explicit SlowOpen(std::shared_future<void> until) : until_(std::move(until)) {}
        std::string backendName() const override { return "slow open"; }
        std::vector<DeviceInfo> enumerate() override { return offline_.enumerate(); }
        std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override {
            opens.fetch_add(1);
            until_.wait();
            return offline_.createDevice(identity);
        }
        std::atomic<int> opens{0};

    private:
        std::shared_future<void> until_;
        OfflineSystem offline_;
    };
    std::promise<void> release;
    auto backend = std::make_unique<SlowOpen>(release.get_future().share());
    SlowOpen& slow = *backend;
    auto system = withDeadline(std::move(backend), std::chrono::milliseconds(20));
    const std::string identity = OfflineSystem().enumerate().at(0).identity;
    EXPECT_THROW(system->createDevice(identity), SoundError);
    EXPECT_FALSE(system->answered());
    const auto start = std::chrono::steady_clock::now();
    while (slow.opens.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_THROW(system->createDevice(identity), SoundError);
    EXPECT_EQ(slow.opens.load(), 1) << "a second open while the first was on its way";
    release.set_value();
    std::unique_ptr<SoundDevice> device;
    while (!device && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        try {
            device = system->createDevice(identity);
        } catch (const SoundError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(device) << "the late open's device never came";
    EXPECT_EQ(device->info().identity, identity);
    EXPECT_EQ(slow.opens.load(), 1) << "the late device was thrown away and the device opened again";
    EXPECT_TRUE(system->answered());
}

// An open the server let through and then dropped (it stood still or went
// meanwhile) is no answer: the server is waited for. A device the server
// refuses is an answer, and so is every open after a refusal.
TEST(SoundDeadline, AnOpenNoServerLetThroughIsNoAnswerAndARefusedDeviceIsOne) {
    auto backend = std::make_unique<OfflineSystem>();
    OfflineSystem& offline = *backend;
    const std::string identity = offline.enumerate().at(0).identity;
    auto system = withDeadline(std::move(backend), std::chrono::seconds(60));
    const struct {
        const char* what;
        bool noServer, refused;
        bool answered;
    } steps[] = {
        {"met no server", true, false, false},
        {"refused", false, true, true},
        {"met no server again", true, false, false},
        {"opened", false, false, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        offline.setCreateFails(identity, s.refused);
        if (s.noServer) offline.setCreateMeetsNoServer(identity, true);
        if (s.noServer) {
            EXPECT_THROW(system->createDevice(identity), ServerUnanswered);
        } else if (s.refused) {
            try {
                system->createDevice(identity);
                ADD_FAILURE() << "the refused open went through";
            } catch (const ServerUnanswered&) {
                ADD_FAILURE() << "a refusal taken for no answer";
            } catch (const SoundError&) {
            }
        } else {
            EXPECT_NE(system->createDevice(identity), nullptr);
        }
        EXPECT_EQ(system->answered(), s.answered);
    }
}

}  // namespace
}  // namespace zel::sound
