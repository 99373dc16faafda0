// The libcdio drive on a two-track BIN/CUE image made with sox: its table of
// contents, and its sound at the monitor of a private PulseAudio server's
// sink (a server of its own: no other test plays on that sink meanwhile).

#include "platform/cd/cdiodrive.h"
#include "platform/clock.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/soundsystem.h"
#include "platform/sound/servertest.h"
#include "platform/sound/soundtest.h"
#include "platform/timers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace zel::cd {
namespace {

using namespace zel::sound::test;

// Track 1: 2 s of 1000 Hz; track 2: 3 s of 660 Hz. CD audio as the image
// driver hands it on: 44.1 kHz, 16-bit, stereo, little-endian, raw.
class CdImage {
public:
    bool make() {
        if (!dir_.isValid()) return false;
        if (!tone("t1.raw", 2, 1000) || !tone("t2.raw", 3, 660)) return false;
        QFile bin(dir_.filePath("disc.bin"));
        if (!bin.open(QIODevice::WriteOnly)) return false;
        for (const char* part : {"t1.raw", "t2.raw"}) {
            QFile f(dir_.filePath(part));
            if (!f.open(QIODevice::ReadOnly)) return false;
            bin.write(f.readAll());
        }
        bin.close();
        QFile cue(cuePath());
        if (!cue.open(QIODevice::WriteOnly)) return false;
        cue.write("FILE \"disc.bin\" BINARY\n"
                  "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
        return true;
    }
    QString cuePath() const { return dir_.filePath("disc.cue"); }

private:
    bool tone(const char* name, int seconds, int hz) {
        QProcess sox;
        sox.start("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed-integer", "-L", "-t", "raw",
                          dir_.filePath(name), "synth", QString::number(seconds), "sine", QString::number(hz), "vol",
                          "0.5"});
        return sox.waitForFinished(30000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
    }
    QTemporaryDir dir_;
};

TEST(CdioDrive, TheImageReadsAsTwoAudioTracksAndNoDriveAsNoDisc) {
    CdImage image;
    ASSERT_TRUE(image.make()) << "sox could not make the image";
    SteadyClock clock;
    QtTimerFactory timers(clock);
    sound::PulseSystem unused("unix:/nonexistent/zel/native");
    auto sys = createCdioSystem(image.cuePath(), [&]() -> sound::SoundSystem& { return unused; }, timers);
    auto drive = sys->createDrive();
    drive->command("Open");
    ASSERT_EQ(drive->tracks(), 2);
    drive->setTrack(1);
    EXPECT_EQ(drive->trackPosition(), 0);
    EXPECT_EQ(drive->trackLength(), 2000);
    drive->setTrack(2);
    EXPECT_EQ(drive->trackPosition(), 2000);
    EXPECT_EQ(drive->trackLength(), 3000);
    drive->setTrack(3);
    EXPECT_EQ(drive->trackLength(), 0);
    EXPECT_EQ(drive->position(), 0);

    // A missing image or drive is a drive without a disc; Play says so.
    auto none = createCdioSystem(image.cuePath() + ".missing.cue",
                                 [&]() -> sound::SoundSystem& { return unused; }, timers)
                    ->createDrive();
    EXPECT_NO_THROW(none->open());
    EXPECT_EQ(none->tracks(), 0);
    EXPECT_NO_THROW(none->command("stop"));
    EXPECT_THROW(none->play(), CdError);
}

TEST(CdioDrive, TrackTwoIsHeardAtTheSinkMonitorAndThePositionFollowsTheSoundThroughAPauseToTheEnd) {
    CdImage image;
    ASSERT_TRUE(image.make()) << "sox could not make the image";
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    sound::PulseSystem pulse(server.address());
    ASSERT_TRUE(waitFor([&] { return !pulse.enumerate().empty(); }, 10000));

    MonitorRecording recorder = recordPulseMonitor("zel_private.monitor", 2, server.address());
    ASSERT_TRUE(recorder.flowing());

    SteadyClock clock;
    QtTimerFactory timers(clock);
    auto sys = createCdioSystem(image.cuePath(), [&]() -> sound::SoundSystem& { return pulse; }, timers);
    auto drive = sys->createDrive();
    drive->open();
    ASSERT_EQ(drive->tracks(), 2);
    drive->setTrack(2);
    drive->setFrom(drive->trackPosition());
    QElapsedTimer wall;
    wall.start();
    drive->command("play");
    EXPECT_EQ(drive->position(), 2000);  // nothing heard yet

    // The position is the sound heard: a second of it takes a second.
    ASSERT_TRUE(waitFor([&] { return drive->position() >= 3000; }, 10000));
    EXPECT_GE(wall.elapsed(), 900);
    // A pause holds the position where the sound stopped, which on a deep
    // server queue is a little after the frame heard when it was given;
    // Prev goes back to the track's start and Play goes on from there.
    drive->command("pause");
    ASSERT_TRUE(recorder.recordFor(500));  // the event loop runs: the stop reaches the device
    const int64_t paused = drive->position();
    EXPECT_LT(paused, 3500);
    ASSERT_TRUE(recorder.recordFor(300));
    EXPECT_EQ(drive->position(), paused);
    drive->command("prev");
    EXPECT_EQ(drive->position(), 2000);
    wall.restart();
    drive->command("play");
    // At the end of the disc the drive stops there.
    ASSERT_TRUE(waitFor([&] { return drive->position() == 5000; }, 10000));
    EXPECT_GE(wall.elapsed(), 2900);
    ASSERT_TRUE(recorder.recordFor(300));
    EXPECT_EQ(drive->position(), 5000);

    const std::vector<float> rec = recorder.stop();
    const std::size_t frames = rec.size() / 2;
    ASSERT_GT(frames, 48000u * 3);

    // The loudest 200 ms: track 2's tone at half scale, both sides.
    const auto [best, at] = loudestWindow(rec, 0, 9600, 2400);
    EXPECT_NEAR(best, 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(rms(rec, 1, at, at + 9600), best, 0.05);
    int crossings = 0;
    for (std::size_t f = at + 1; f < at + 9600; ++f)
        if ((rec[2 * (f - 1)] < 0) != (rec[2 * f] < 0)) ++crossings;
    EXPECT_NEAR(crossings / 2.0 / 0.2, 660.0, 15.0);  // not track 1's 1000 Hz

    // Sounding time: what was heard before the pause and the whole track
    // after it, and no more (not the start again once the disc has ended).
    std::size_t loud = 0;
    for (std::size_t f = 0; f + 480 <= frames; f += 480)
        if (rms(rec, 0, f, f + 480) > 0.1) ++loud;
    // Within a sector and a window: what was heard before the pause is all
    // that the held position counts.
    EXPECT_NEAR(loud * 480 / 48000.0, (paused - 2000) / 1000.0 + 3.0, 0.05);
    drive->close();
}

// A disc playing when its server dies says so (deviceLost()) and stands
// where its sound stopped; a Play while the server is away finds no device
// (NoSoundDevice) and starts nothing. Once the server is back a Play is a
// start of its own, from where the disc stood.
TEST(CdioDrive, ADiscPlayingWhenItsServerDiesSaysSoAndPlaysOnlyWhenPlayedAgain) {
    CdImage image;
    ASSERT_TRUE(image.make()) << "sox could not make the image";
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPulse(), "pulseaudio");
    auto pulse = listedPulse(server);
    ASSERT_TRUE(pulse) << "the private server listed no device";
    SteadyClock clock;
    QtTimerFactory timers(clock);
    auto sys = createCdioSystem(image.cuePath(), [&]() -> sound::SoundSystem& { return *pulse; }, timers);
    auto drive = sys->createDrive();
    drive->open();
    ASSERT_EQ(drive->tracks(), 2);
    drive->setFrom(0);
    drive->command("play");
    ASSERT_TRUE(waitFor([&] { return drive->position() >= 300; }, 10000));
    EXPECT_FALSE(drive->deviceLost());

    server.kill();
    ASSERT_TRUE(waitFor([&] { return drive->deviceLost(); }, kServerPatienceMs)) << "the loss was never reported";
    const int64_t stood = drive->position();
    EXPECT_LT(stood, 5000);
    EXPECT_THROW(drive->play(), NoSoundDevice);
    EXPECT_EQ(drive->position(), stood);

    ASSERT_TRUE(server.startPulse());
    const auto plays = [&] {
        try {
            drive->play();
            return true;
        } catch (const NoSoundDevice&) {
            return false;
        }
    };
    ASSERT_TRUE(waitFor(plays, kServerPatienceMs)) << "no Play found the device once its server was back";
    EXPECT_FALSE(drive->deviceLost());
    EXPECT_TRUE(waitFor([&] { return drive->position() >= stood + 300; }, 10000));
    drive->command("stop");
}

}  // namespace
}  // namespace zel::cd
