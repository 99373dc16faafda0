// The Qt Multimedia media controls (GStreamer backend) on a PulseAudio server
// of their own, so what they play is heard at its monitor and nowhere else.
// The files are made at test time: a WAV with sox; with gst-launch-1.0 an
// MP3 without a header naming its length and an Ogg holding a video stream
// besides its sound; and a short Standard MIDI File written here, which
// GStreamer's MIDI parser plays through its soft synth and the General MIDI
// sound font.

#include "platform/media/mediacontrol.h"
#include "platform/sound/servertest.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Leak detection is off in this binary alone; AddressSanitizer stays on.
// GStreamer, Qt Multimedia, glib and libpulse keep or drop blocks of their
// own that no suppression can name without hiding ours too: Qt's media device
// list drops a libpulse request, glib's quark table, libpulse's timing
// records.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace zel::media {
namespace {

using sound::test::PrivateServer;
using sound::test::waitFor;

// One server for the whole process: Qt's media layer connects to the sound
// server once and keeps that connection.
PrivateServer* server() {
    static PrivateServer owned;
    static PrivateServer* s = [] {
        PrivateServer* p = &owned;
        if (!p->startPulse()) return static_cast<PrivateServer*>(nullptr);
        qputenv("PULSE_SERVER", QByteArray::fromStdString(p->address()));
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
        QProcess pactl;
        const bool up = waitFor([&] {
            pactl.start("pactl", {"info"});
            return pactl.waitForFinished(5000) && pactl.exitCode() == 0;
        }, 10000);
        return up ? p : nullptr;
    }();
    return s;
}

// Lets events run for ms, as the program does while a file waits.
void idle(int ms) {
    waitFor([] { return false; }, ms);
}

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Four chords of a square-wave lead, half a second each at the default
// tempo: 2 s. A sustained, loud instrument, since the soft synth plays at a
// low master gain and a soft piano note stays under the monitor's threshold.
bool writeMidiFile(const QString& path) {
    QByteArray track;
    auto event = [&](std::initializer_list<int> bytes) {
        for (int b : bytes) track.append(char(b));
    };
    event({0x00, 0xC0, 80});  // program: square lead
    const int chords[][3] = {{60, 64, 67}, {62, 65, 69}, {64, 67, 71}, {65, 69, 72}};
    for (const auto& chord : chords) {
        for (int n : chord) event({0x00, 0x90, n, 127});
        event({0x83, 0x60, 0x80, chord[0], 0});  // 480 ticks later, a quarter note
        for (int n : {chord[1], chord[2]}) event({0x00, 0x80, n, 0});
    }
    event({0x00, 0xFF, 0x2F, 0x00});  // end of track
    auto be = [](uint32_t v, int bytes) {
        QByteArray out;
        for (int i = bytes - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
        return out;
    };
    // Format 0, one track, 480 ticks per quarter note.
    const QByteArray data = "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" +
                            be(uint32_t(track.size()), 4) + track;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The private server's monitor, read as it arrives.
class Monitor {
public:
    Monitor() {
        parec_.start("parec", {"--raw", "--format=s16le", "--channels=1", "--rate=48000", "--latency-msec=5", "-d",
                               "zel_private.monitor"});
        // An idle null sink renders far ahead in one block; the recorder hears
        // new sound only once that block is through.
        int64_t got = 0;
        ok_ = parec_.waitForStarted(10000) && waitFor([&] {
                  got += parec_.readAllStandardOutput().size();
                  return got >= 48000 * 2 / 2;
              }, 10000);
    }
    ~Monitor() {
        parec_.kill();
        parec_.waitForFinished(10000);
    }
    bool ok() const { return ok_; }
    // A loud sample arrived since the last call.
    bool loud() {
        const QByteArray raw = parec_.readAllStandardOutput();
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            if (std::abs(int(int16_t(uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8)))) > 2000) return true;
        return false;
    }
    bool heardWithin(int ms) {
        return waitFor([&] { return loud(); }, ms);
    }
    // Nothing loud for 200 ms in a row, within ms.
    bool fallsSilentWithin(int ms) {
        QElapsedTimer quiet;
        quiet.start();
        return waitFor([&] {
            if (loud()) quiet.restart();
            return quiet.elapsed() >= 200;
        }, ms);
    }

private:
    QProcess parec_;
    bool ok_ = false;
};

class QtMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        wav_ = dir_->filePath("tone.wav");
        shortWav_ = dir_->filePath("short.wav");
        mp3_ = dir_->filePath("noheader.mp3");
        ogv_ = dir_->filePath("withvideo.ogg");
        mid_ = dir_->filePath("chords.mid");
        made_ = run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav_, "synth", "3", "sine", "440", "vol", "0.5"}) &&
                run("sox", {"-n", "-r", "48000", "-c", "1", "-b", "16", shortWav_, "synth", "0.8", "sine", "660", "vol", "0.5"}) &&
                // lamemp3enc with id3v2mux writes no frame naming the length.
                run("gst-launch-1.0", {"-q", "audiotestsrc", "num-buffers=300", "!", "audioconvert", "!", "lamemp3enc", "!",
                                       "id3v2mux", "!", "filesink", "location=" + mp3_}) &&
                // 3 s of a small test picture (75 frames at 25/s) and 3 s of
                // tone (300 buffers of 441 frames at 44.1 kHz).
                run("gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=75", "!",
                                       "video/x-raw,width=160,height=120,framerate=25/1", "!", "theoraenc", "!",
                                       "oggmux", "name=mux", "!", "filesink", "location=" + ogv_, "audiotestsrc",
                                       "num-buffers=300", "samplesperbuffer=441", "volume=0.5", "!",
                                       "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!", "vorbisenc", "!",
                                       "mux."}) &&
                writeMidiFile(mid_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ZEL_REQUIRE_SERVER(server() != nullptr, "a private PulseAudio server");
        ASSERT_TRUE(made_) << "sox or gst-launch-1.0 could not make the test files";
        system_ = createQtMediaSystem();
    }
    std::unique_ptr<MediaControl> opened(const QString& file) {
        auto c = system_->createControl();
        c->setFileName(file);
        c->setWait(true);
        c->open();
        return c;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString wav_, shortWav_, mp3_, ogv_, mid_;
    static inline bool made_ = false;
    std::unique_ptr<MediaSystem> system_;
};

TEST_F(QtMedia, LengthsOfAMissingFileAndOfAFileOpenedWithoutWaiting) {
    auto missing = opened(dir_->filePath("nothing-here.wav"));
    EXPECT_EQ(missing->length(), 0);
    EXPECT_THROW(missing->play(), MediaError);
    EXPECT_EQ(missing->fileName(), dir_->filePath("nothing-here.wav"));

    // Opened without waiting, the length arrives with the load.
    auto later = system_->createControl();
    later->setFileName(wav_);
    later->open();
    EXPECT_TRUE(waitFor([&] { return later->length() == 3000; }, 5000));
    later->close();
    EXPECT_EQ(later->length(), 0);
    EXPECT_EQ(later->fileName(), wav_);
}

TEST_F(QtMedia, EachKindOfFileHasItsLengthPlaysAudiblyAndStopKeepsThePosition) {
    struct Kind {
        QString file;
        double length, tolerance;
    };
    for (const Kind& k : {Kind{wav_, 3000, 0},
                          // 300 buffers of 1024 frames at 44.1 kHz, 6966 ms,
                          // which GStreamer can only estimate from the bit
                          // rate of its first frames.
                          Kind{mp3_, 6966, 1500},
                          // Its picture is not shown; its sound is heard.
                          Kind{ogv_, 3000, 50},
                          // The last note's end is the end of the file.
                          Kind{mid_, 2000, 50}}) {
        SCOPED_TRACE(k.file.toStdString());
        Monitor monitor;
        ASSERT_TRUE(monitor.ok());
        auto c = opened(k.file);
        EXPECT_NEAR(double(c->length()), k.length, k.tolerance);
        EXPECT_EQ(c->position(), 0);
        ASSERT_GT(c->length(), 0);
        c->play();
        EXPECT_TRUE(monitor.heardWithin(5000));
        EXPECT_TRUE(waitFor([&] { return c->position() >= 500; }, 5000));
        c->stop();
        ASSERT_TRUE(monitor.fallsSilentWithin(3000));
        const int64_t at = c->position();
        EXPECT_GE(at, 500);
        idle(300);
        EXPECT_NEAR(double(c->position()), double(at), 30.0);
        EXPECT_FALSE(c->atEnd());
    }
}

// A file that sat loaded before its first play used to start late by as long
// as it sat, or not be heard at all: the preloaded cue. Its muted run on
// loading ends paused and sought back to the start, like the case below (a
// MIDI file, which Qt will not seek, is loaded again instead).
TEST_F(QtMedia, AFileLeftLoadedStartsAtOnceWhenPlayed) {
    for (const QString& file : {wav_, mid_}) {
        SCOPED_TRACE(file.toStdString());
        Monitor monitor;
        ASSERT_TRUE(monitor.ok());
        auto c = system_->createControl();
        c->setFileName(file);
        c->open();
        ASSERT_TRUE(waitFor([&] { return c->length() > 0; }, 5000));
        idle(3000);
        ASSERT_TRUE(monitor.fallsSilentWithin(3000)) << "the idle file was heard";
        EXPECT_EQ(c->position(), 0);
        // How soon it is heard is the media bench's figure: a busy machine
        // delays the sound server, not the file. Heard, and from its start.
        c->play();
        ASSERT_TRUE(monitor.heardWithin(3000));
        EXPECT_LT(c->position(), 1500);
    }
}

// The same file played again and the held search both position a paused
// file and play it; it must be heard each time, not only move its position
// (on Qt 6.4's GStreamer backend a paused file sought and played again was
// often silent while its position ran).
TEST_F(QtMedia, PlayAfterStopIsHeardFromPrevFromOrTheEnd) {
    struct Case {
        const char* name;
        const QString& file;
        int64_t length;
        bool toEnd;  // played to its end rather than stopped
        int64_t from;  // -1: Prev
    };
    for (const Case& k : {Case{"Stop, Prev, Play", shortWav_, 800, false, -1},
                          Case{"Stop, From, Play", shortWav_, 800, false, 400},
                          Case{"to the end, Prev, Play", shortWav_, 800, true, -1},
                          Case{"to the end, From, Play", shortWav_, 800, true, 200},
                          // Back to its start by loading it again.
                          Case{"MIDI: Stop, Prev, Play", mid_, 2000, false, -1},
                          Case{"MIDI: to the end, Prev, Play", mid_, 2000, true, -1}}) {
        SCOPED_TRACE(k.name);
        Monitor monitor;
        ASSERT_TRUE(monitor.ok());
        auto c = opened(k.file);
        ASSERT_EQ(c->length(), k.length);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            c->play();
            ASSERT_TRUE(monitor.heardWithin(3000));
            if (k.toEnd) {
                ASSERT_TRUE(waitFor([&] { return c->atEnd(); }, 5000));
                EXPECT_EQ(c->position(), k.length);
            } else {
                ASSERT_TRUE(waitFor([&] { return c->position() >= 300; }, 5000));
                c->stop();
            }
            ASSERT_TRUE(monitor.fallsSilentWithin(3000));
            if (k.from < 0) {
                c->prev();
                EXPECT_LT(c->position(), 50);
                EXPECT_FALSE(c->atEnd());
            } else {
                c->setFrom(k.from);  // taken by the next Play, which clears the end
            }
        }
        c->play();
        ASSERT_TRUE(monitor.heardWithin(3000));
        EXPECT_GE(c->position(), k.from < 0 ? 0 : k.from);
    }
}

// The media player opens a cue's file without waiting and plays it at once
// when it was not preloaded. A Play that reached the player while its file
// was still loading could hang the whole program.
TEST_F(QtMedia, AFilePlayedWhileItLoadsIsHeard) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Monitor monitor;
        ASSERT_TRUE(monitor.ok());
        auto c = system_->createControl();
        c->setFileName(wav_);
        c->open();
        c->play();
        ASSERT_TRUE(monitor.heardWithin(5000));
        EXPECT_EQ(c->length(), 3000);
        c->stop();
        EXPECT_TRUE(monitor.fallsSilentWithin(3000));
    }
}

TEST_F(QtMedia, TwoControlsPlayAtOnce) {
    Monitor monitor;
    ASSERT_TRUE(monitor.ok());
    auto a = opened(wav_);
    auto b = opened(mp3_);
    a->play();
    b->play();
    ASSERT_TRUE(monitor.heardWithin(5000));
    EXPECT_TRUE(waitFor([&] { return a->position() >= 500 && b->position() >= 500; }, 5000));
    a->stop();
    EXPECT_TRUE(waitFor([&] { return b->position() >= 1200; }, 5000));
    EXPECT_LT(a->position(), 1200);
}

}  // namespace
}  // namespace zel::media
