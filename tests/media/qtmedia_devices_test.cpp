// The Qt Multimedia media controls on the PulseAudio test server, with
// files made at test time: lengths, Stop keeping the position, From, Prev,
// the end clamp, two controls at once, a missing file, and that the sound
// reaches the default sink's monitor.

#include "platform/media/mediacontrol.h"
#include "support/zeltest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace zel::test {
namespace {

// The wait turns an event loop rather than sleeping, so queued signals and timers are still
// delivered while the media plays.
void runEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// False when the program cannot start, runs past 20 s, crashes or exits with a non-zero code, so a
// missing tool fails the caller's ASSERT.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Records the default sink's monitor while playing runs; the loudest sample.
class Monitor {
public:
    // Recording begins here, so a test creates the Monitor before the playback it wants to hear.
    Monitor() {
        QProcess pactl;
        pactl.start("pactl", {"get-default-sink"});
        pactl.waitForFinished(5000);
        const QString sink = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        parec_.start("parec", {"--raw", "--format=s16le", "--channels=1", "--rate=8000", "-d", sink + ".monitor"});
        parec_.waitForStarted(5000);
    }
    // Usable once: it ends the recording and empties the output, so a second call would return 0.
    int peak() {
        parec_.terminate();
        parec_.waitForFinished(5000);
        const QByteArray raw = parec_.readAllStandardOutput();
        int peak = 0;
        // Two bytes make one sample, low byte first, and an odd last byte is dropped. Bytes 18 FC
        // (hex) join to FC18, which the int16_t cast turns into -1000, so the peak sees 1000.
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8)))));
        return peak;
    }

private:
    QProcess parec_;
};

class QtMedia : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // Set before the media system is created, because Qt reads the variable when it loads its
        // backend.
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
        ASSERT_TRUE(dir.isValid());
        wav = dir.filePath("tone.wav");
        ASSERT_TRUE(run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"}));
        system = media::createQtMediaSystem();
    }
    // Wait is on just for the open, so length() can be read as soon as this returns.
    std::unique_ptr<media::MediaControl> opened(const QString& path) {
        auto c = system->createControl();
        c->setFileName(path);
        c->setWait(true);
        c->open();
        c->setWait(false);
        return c;
    }
    // Declared before the system, so the directory and its files are removed after the system is
    // destroyed.
    QTemporaryDir dir;
    QString wav;
    std::unique_ptr<media::MediaSystem> system;
};

TEST_F(QtMedia, AWaveFilePlaysStopsWhereItWasJumpsAndEndsAtItsLength) {
    auto c = opened(wav);
    EXPECT_EQ(c->length(), 3000);
    Monitor monitor;
    c->command("PLAY");
    runEvents(700);
    c->command("stop");
    const int64_t stoppedAt = c->position();
    EXPECT_GE(stoppedAt, 300);
    // Had the sound run on, the position would be about 300 ms further, well outside the 60 ms
    // allowed.
    runEvents(300);
    EXPECT_NEAR(double(c->position()), double(stoppedAt), 60);
    EXPECT_GT(monitor.peak(), 3000);

    // From 2500 about 500 ms of the file remain; the 3 s limit below keeps a lost end from hanging
    // the test.
    c->setFrom(2500);
    c->play();
    runEvents(100);
    EXPECT_GE(c->position(), 2500);
    QElapsedTimer t;
    t.start();
    while (!c->atEnd() && t.elapsed() < 3000) runEvents(20);
    EXPECT_TRUE(c->atEnd());
    EXPECT_EQ(c->position(), 3000);

    c->prev();
    runEvents(100);
    EXPECT_LT(c->position(), 100);
    c->close();
    EXPECT_EQ(c->length(), 0);
    EXPECT_EQ(c->fileName(), wav);  // the name stays after Close
}

TEST_F(QtMedia, TwoControlsHoldTheirFilesAtOnce) {
    const QString shorter = dir.filePath("short.wav");
    ASSERT_TRUE(run("sox", {"-n", "-r", "48000", "-c", "1", "-b", "16", shorter, "synth", "1.5", "sine", "220"}));
    auto a = opened(wav);
    auto b = opened(shorter);
    EXPECT_EQ(a->length(), 3000);
    EXPECT_EQ(b->length(), 1500);
    a->play();
    b->play();
    runEvents(300);
    EXPECT_GT(a->position(), 100);
    EXPECT_GT(b->position(), 100);
}

// One second of middle C on the piano.
QByteArray tinyMidi() {
    // The explicit sizes are needed because the data holds zero bytes, and 16 leaves out the
    // literal's terminator. A track of another size needs the chunk header's length changed too.
    const char track[] = "\x00\xC0\x00" "\x00\x90\x3C\x64" "\x81\x40\x80\x3C\x40" "\x00\xFF\x2F\x00";
    QByteArray m("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
    m += QByteArray("MTrk\x00\x00\x00\x10", 8);
    m += QByteArray(track, 16);
    return m;
}

TEST_F(QtMedia, Mp3MidiAndTheSoundOfAVideoPlayAudibly) {
    const QString mp3 = dir.filePath("tone.mp3"), ogg = dir.filePath("clip.ogg"), mid = dir.filePath("tune.mid");
    ASSERT_TRUE(run("gst-launch-1.0", {"-q", "audiotestsrc", "num-buffers=100", "!", "audioconvert", "!", "lamemp3enc",
                                       "!", "filesink", "location=" + mp3}));
    ASSERT_TRUE(run("gst-launch-1.0",
                    {"-q", "oggmux", "name=m", "!", "filesink", "location=" + ogg, "videotestsrc", "num-buffers=50", "!",
                     "video/x-raw,framerate=25/1", "!", "theoraenc", "!", "m.", "audiotestsrc", "num-buffers=100", "!",
                     "audioconvert", "!", "vorbisenc", "!", "m."}));
    QFile f(mid);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tinyMidi());
    // Closing flushes the bytes to disk before the control opens the file.
    f.close();
    for (const QString& path : {mp3, ogg, mid}) {
        SCOPED_TRACE(path.toStdString());
        auto c = opened(path);
        // A lower bound serves all three files, the shortest being the MIDI second.
        EXPECT_GT(c->length(), 900);
        Monitor monitor;
        c->play();
        runEvents(800);
        c->stop();
        EXPECT_GT(monitor.peak(), 1000);
    }
}

TEST_F(QtMedia, AMissingFileHasNoLengthAndDoesNotPlay) {
    // The open must not throw: the error is expected from play() alone.
    auto c = opened(dir.filePath("missing.wav"));
    EXPECT_EQ(c->length(), 0);
    EXPECT_THROW(c->play(), media::MediaError);
}

}  // namespace
}  // namespace zel::test
