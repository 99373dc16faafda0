// The GStreamer media controls heard through our mixer on a PulseAudio and a
// PipeWire server of this test's own: a WAV, an MP3 without a length header,
// an Ogg with a video stream and a MIDI file (through the soft synth and the
// General MIDI font) at the sink's monitor. How soon is the bench's figure;
// here only that each is heard, and the MIDI file at a normal level.

#include "mediafiles.h"
#include "platform/media/gstmedia.h"
#include "platform/sound/monitor.h"
#include "platform/sound/pipewiresound.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/servertest.h"
#include "platform/timers.h"

#include <gtest/gtest.h>
#include <cmath>

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace zel::media {
namespace {

using namespace zel::sound::test;

struct Kind {
    const char* name;
    QString file;
    bool midi;
};

// Plays each file for about a second and checks what the monitor heard.
void expectEachHeard(sound::SoundSystem& sys, const std::function<MonitorRecording()>& record,
                     const std::vector<Kind>& kinds) {
    SteadyClock clock;
    QtTimerFactory timers(clock);
    auto media = createGstMediaSystem([&]() -> sound::SoundSystem& { return sys; }, timers);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        MonitorRecording monitor = record();
        ASSERT_TRUE(monitor.flowing());
        auto c = media->createControl();
        // Without Wait, whose limit a loaded machine can overrun (the synth
        // loads its font first): how long it takes is not this test's business.
        c->setFileName(k.file);
        c->open();
        ASSERT_TRUE(waitFor([&] { return c->length() > 0; }, 30000));
        c->play();
        EXPECT_TRUE(waitFor([&] { return c->position() >= 1000 || c->atEnd(); }, 20000));
        c->stop();
        const std::vector<float> heard = monitor.stopOnceQuiet();
        float peak = 0;
        for (float v : heard) peak = std::max(peak, std::abs(v));
        const double dbfs = 20 * std::log10(std::max(peak, 1e-9f));
        EXPECT_GT(loudest(heard, 2, 0), 0.01) << "peak " << dbfs << " dBFS";
        if (k.midi) {
            EXPECT_GT(dbfs, -20.0);
            EXPECT_LT(dbfs, -3.0);
        }
    }
}

class GstMediaDevices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { files_ = new test::MediaFiles; }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(files_->made) << "gst-launch-1.0 could not make the test files"; }
    std::vector<Kind> kinds() const {
        return {{"WAV", files_->wav, false}, {"MP3", files_->mp3, false}, {"Ogg with video", files_->ogv, false},
                {"MIDI", files_->mid, true}};
    }
    static inline test::MediaFiles* files_ = nullptr;
};

TEST_F(GstMediaDevices, EachKindOfFileIsHeardOnPulseAudio) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    sound::PulseSystem pulse(server.address());
    ASSERT_TRUE(waitFor([&] { return !pulse.enumerate().empty(); }, 10000));
    expectEachHeard(pulse, [&] { return recordPulseMonitor("zel_private.monitor", 2, server.address()); }, kinds());
}

TEST_F(GstMediaDevices, EachKindOfFileIsHeardOnPipeWire) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPipeWire(), "pipewire");
    qputenv("PIPEWIRE_REMOTE", QByteArray::fromStdString(server.address()));  // for pw-record
    sound::PipeWireSystem pw(server.address());
    ASSERT_TRUE(waitFor([&] { return !pw.enumerate().empty(); }, 10000));
    const QString sink = QString::fromStdString(pw.enumerate().front().identity);
    expectEachHeard(pw, [&] { return recordPipeWireSink(sink, 2); }, kinds());
}

// The media system's output comes back with its server, by itself: for a
// control opened while the server stood still (the output could not be
// opened), and for one whose server died under it and was started again.
// While it stands still a Play finds no device and says so (NoSoundDevice);
// once the server answers, a Play of the same control is heard, with no new
// Open. (Play is asked until it finds the device: no fixed wait.)
TEST_F(GstMediaDevices, TheOutputComesBackWithItsServerWithoutANewOpen) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the server killed and started again" : "the server stood still at the Open");
        PrivateServer server;
        ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
        auto pulse = listedPulse(server);
        ASSERT_TRUE(pulse) << "the private server listed no device";
        SteadyClock clock;
        QtTimerFactory timers(clock);
        auto media = createGstMediaSystem([&]() -> sound::SoundSystem& { return *pulse; }, timers);
        auto c = media->createControl();
        c->setFileName(files_->wav);
        const auto plays = [&] {
            try {
                c->play();
                return true;
            } catch (const MediaError&) {
                return false;
            }
        };
        if (killed) {
            c->open();
            ASSERT_TRUE(waitFor([&] { return c->length() > 0; }, 30000));
            server.kill();
            ASSERT_TRUE(server.startPulse());
        } else {
            StoppedServer stopped(server, 60000);
            c->open();
            EXPECT_THROW(c->play(), NoSoundDevice);
            stopped.resume();
            EXPECT_FALSE(stopped.resumedByDeadline());
        }
        // Answering (asked apart from the program's own calls).
        sound::PulseSystem listing(server.address());
        ASSERT_TRUE(waitFor([&] { return !listing.enumerate().empty(); }, kServerPatienceMs));
        MonitorRecording monitor = recordPulseMonitor("zel_private.monitor", 2, server.address());
        ASSERT_TRUE(monitor.flowing());
        ASSERT_TRUE(waitFor(plays, kServerPatienceMs)) << "the output did not come back with its server";
        EXPECT_TRUE(waitFor([&] { return c->position() >= 500; }, 20000));
        c->stop();
        EXPECT_GT(loudest(monitor.stopOnceQuiet(), 2, 0), 0.01) << "not heard once the output was back";
    }
}

// A control playing when its server dies says so (deviceLost()) and stands
// where its sound stopped. Once the server is back and the media system has
// its output again (another control is heard on it), the first does not play
// on by itself: it would sound late. Its next Play is a start of its own.
TEST_F(GstMediaDevices, AControlPlayingWhenItsServerDiesSaysSoAndDoesNotPlayOn) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    auto pulse = listedPulse(server);
    ASSERT_TRUE(pulse) << "the private server listed no device";
    SteadyClock clock;
    QtTimerFactory timers(clock);
    auto media = createGstMediaSystem([&]() -> sound::SoundSystem& { return *pulse; }, timers);
    const auto opened = [&](const QString& file) {
        auto c = media->createControl();
        c->setFileName(file);
        c->open();
        EXPECT_TRUE(waitFor([&] { return c->length() > 0; }, 30000));
        return c;
    };
    const auto plays = [](MediaControl& c) {
        try {
            c.play();
            return true;
        } catch (const NoSoundDevice&) {
            return false;
        }
    };
    auto c = opened(files_->wav);
    c->play();
    ASSERT_TRUE(waitFor([&] { return c->position() >= 300; }, 20000));
    EXPECT_FALSE(c->deviceLost());

    server.kill();
    ASSERT_TRUE(waitFor([&] { return c->deviceLost(); }, kServerPatienceMs)) << "the loss was never reported";
    const int64_t stood = c->position();
    EXPECT_LT(stood, c->length() - 1);
    EXPECT_FALSE(c->atEnd());

    ASSERT_TRUE(server.startPulse());
    sound::PulseSystem listing(server.address());
    ASSERT_TRUE(waitFor([&] { return !listing.enumerate().empty(); }, kServerPatienceMs));
    auto other = opened(files_->constant);
    ASSERT_TRUE(waitFor([&] { return plays(*other); }, kServerPatienceMs)) << "the output did not come back";
    ASSERT_TRUE(waitFor([&] { return other->position() >= 300; }, 20000));
    EXPECT_TRUE(c->deviceLost());
    EXPECT_EQ(c->position(), stood) << "it played on once its device was back";
    other->stop();

    c->play();
    EXPECT_FALSE(c->deviceLost());
    EXPECT_TRUE(waitFor([&] { return c->position() >= stood + 300 || c->atEnd(); }, 20000));
}

}  // namespace
}  // namespace zel::media
