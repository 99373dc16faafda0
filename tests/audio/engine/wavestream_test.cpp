// The stream service on the offline device: what is heard equals the file,
// ends on time, loops seamlessly, pauses, resumes and seeks.

#include "audio/engine/wavetest.h"
#include "fakes/dslist.h"
#include "platform/timecritical.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <optional>

namespace zel::test {
namespace {

using namespace ZelDSound;

class StreamTest : public WaveTest {
protected:
    // Loads and starts a player as a cue's Play does, at full level, centre.
    void start(int p, const QString& path, bool loop, int32_t startPoint = 0) {
        int16_t buss = 1;
        loadWaveToBuffer(path, p, buss, startPoint);
        ASSERT_TRUE(waveValues().bufferReady);
        setPlayerLevel(0, p);
        setPlayerPan(0, p);
        startPlayerBuffer(p, loop);
        wavePlayers().playerActive[std::size_t(p)] = true;
        wavePlayers().playerStatus[std::size_t(p)].loop = loop ? -1 : 0;
        engine().playerLoop[std::size_t(p)] = loop;
        engine().dstr->setEnabled(true);
    }
    bool active(int p) { return wavePlayers().playerActive[std::size_t(p)]; }
    // Frames of a 48 kHz stereo file heard: a whole-file buffer (one second
    // or less) is one byte shorter than the data, so its last frame is not.
    static int64_t heardFrames(int64_t frames) { return frames <= 48000 ? frames - 1 : frames; }
};

constexpr int64_t k25 = 120000;  // frames of 2.5 s at 48 kHz

TEST_F(StreamTest, AStreamedFileIsHeardExactlyAndEndsInTheFirstTickAfterItsEnd) {
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "late ticks (one per 90 ms)" : "ticks every 30 ms");
        rec.clear();
        start(1, file("a.wav", wav(Fmt{}, stereo16(k25))), false);
        // Just before 2.5 s: still playing; its final block (0 bytes) went into the second half.
        run(late ? 2430 : 2490, late ? 90 : 30, late);
        EXPECT_TRUE(active(1));
        EXPECT_EQ(wave(1).streamEndOffset, 96000);
        EXPECT_EQ(wave(1).streamStopCursor, 192000);
        EXPECT_EQ(wave(1).blocksPlayed, 2);
        run(late ? 90 : 30, late ? 90 : 30, late);
        EXPECT_FALSE(active(1));
        EXPECT_EQ(wave(1).playPosBytes, 480000.0f);
        EXPECT_FALSE(wave(1).file);
        EXPECT_EQ(wavePlayers().playerStatus[1].title, "<No File Playing>");
        expectFile(0, 0, k25);
        expectSilence(k25, int64_t(rec.size() / 2));
        // A stopped player is heard no more.
        run(300);
        expectSilence(k25, int64_t(rec.size() / 2));
    }
    EXPECT_TRUE(prompter().boxes().empty());
}

// A file is heard for as long as its data chunk holds frames, whatever its
// header says of its average bytes per second: a whole-file player and a
// streamed one both end with their data, and the length follows the frames.
TEST_F(StreamTest, AHeaderWithATinyAverageRateStillEndsWithItsData) {
    struct Case { int64_t frames; int32_t seconds; };
    for (Case c : {Case{14400, 0}, Case{k25, 2}}) {
        SCOPED_TRACE(c.frames);
        TearDown();
        SetUp();
        rec.clear();
        start(1, file("tiny.wav", wav(Fmt{.avg = 4}, stereo16(c.frames))), false);
        EXPECT_EQ(waveValues().waveSeconds, c.seconds);
        run(c.frames / 48 + 60);
        EXPECT_FALSE(active(1));
        expectFile(0, 0, heardFrames(c.frames));
        expectSilence(heardFrames(c.frames), int64_t(rec.size() / 2));
    }
}

// A file cut short by a recorder or a copy states more data than it holds:
// it plays the whole frames it has and ends with them.
TEST_F(StreamTest, AFileCutShortPlaysTheWholeFramesItHas) {
    for (int64_t present : {int64_t(14400), k25}) {
        SCOPED_TRACE(present);
        TearDown();
        SetUp();
        rec.clear();
        Bytes bytes = wav(Fmt{}, stereo16(present * 2));
        bytes.resize(std::size_t(44 + present * 4 + 3));  // and a part of a frame
        const QString path = file("cut.wav", bytes);
        verifyWaveFile(path, 1);
        EXPECT_TRUE(waveValues().waveVerified);
        start(1, path, false);
        EXPECT_EQ(wave(1).wavDataSize, present * 4);
        run(present / 48 + 60);
        EXPECT_FALSE(active(1));
        expectFile(0, 0, heardFrames(present));
        expectSilence(heardFrames(present), int64_t(rec.size() / 2));
        EXPECT_TRUE(prompter().boxes().empty());
    }
}

TEST_F(StreamTest, PositionFollowsTheCursorWhileStreaming) {
    start(1, file("a.wav", wav(Fmt{}, stereo16(k25))), false);
    for (int64_t ms : {600, 1200, 1800}) {
        run(ms - int64_t(rec.size() / 96));
        EXPECT_EQ(wave(1).playPosBytes, float(ms * 192)) << ms;
    }
    EXPECT_EQ(wave(1).blocksPlayed, 1);
    run(600);  // past the final block: the end position counts on
    EXPECT_EQ(wave(1).playPosBytes, float(2400 * 192));
}

TEST_F(StreamTest, ALoopingFileWrapsSeamlesslyAndShowsItsLength) {
    const int64_t frames = 1.25 * 48000;  // the end falls inside a half
    start(2, file("loop.wav", wav(Fmt{}, stereo16(frames))), true);
    run(5010);
    EXPECT_TRUE(active(2));
    EXPECT_EQ(wave(2).playPosBytes, float(frames * 4));
    for (int64_t lap = 0; lap * frames < 240000; ++lap) {
        const int64_t n = std::min<int64_t>(frames, 240000 - lap * frames);
        expectFile(lap * frames, 0, n);
    }
}

TEST_F(StreamTest, AWholeFileLoopsOrPlaysOnceAndTheNextTickStopsIt) {
    const QString path = file("short.wav", wav(Fmt{}, stereo16(24000)));  // 0.5 s
    start(3, path, false);
    run(480);
    EXPECT_TRUE(active(3));
    EXPECT_EQ(wave(3).playPosBytes, float(480 * 192));
    run(60);
    EXPECT_FALSE(active(3));
    expectFile(0, 0, 23999);  // the buffer is one byte short of the data: its last frame is not played
    expectSilence(24000, int64_t(rec.size() / 2));

    rec.clear();
    start(3, path, true);
    run(1500);
    EXPECT_TRUE(active(3));
    expectFile(0, 0, 23999);
    expectFile(23999, 0, 23999);
}

TEST_F(StreamTest, PauseKeepsThePlaceAndResumeGoesOnFromIt) {
    start(1, file("a.wav", wav(Fmt{}, stereo16(k25))), false);
    run(720);
    wavePlayers().playerStatus[1].paused = true;
    pauseResumePlayer(1, false);
    run(900);  // paused across a refill point: nothing is heard, nothing refilled wrongly
    EXPECT_TRUE(active(1));
    expectSilence(720 * 48, 1620 * 48);
    wavePlayers().playerStatus[1].paused = false;
    pauseResumePlayer(1, true);
    run(1860);
    EXPECT_FALSE(active(1));
    // Cut out the pause: the file was heard whole and in order.
    rec.erase(rec.begin() + 720 * 96, rec.begin() + 1620 * 96);
    expectFile(0, 0, k25);
}

TEST_F(StreamTest, SeekMovesToWholeFramesWithinTheLastSecond) {
    start(1, file("a.wav", wav(Fmt{}, stereo16(k25))), false);
    run(300);
    int32_t offset = 1001;
    seekPlayer(1, offset, false);
    EXPECT_EQ(offset, 1004);
    rec.clear();
    run(300);
    expectFile(0, 1004 / 4, 300 * 48);

    offset = 288004;  // less than a second of data after it: nothing happens
    seekPlayer(1, offset, false);
    EXPECT_EQ(offset, 288004);
    rec.clear();
    run(60);
    expectFile(0, 1004 / 4 + 300 * 48, 60 * 48);

    offset = 288000;
    seekPlayer(1, offset, false);
    EXPECT_EQ(wave(1).blocksPlayed, 2);  // 1.5 s rounds to the even 2
    rec.clear();
    run(1080);
    EXPECT_FALSE(active(1));
    expectFile(0, 72000, 48000);  // from 1.5 s to the real end
    expectSilence(48000, int64_t(rec.size() / 2));
}

TEST_F(StreamTest, SeekBackAfterTheFinalBlockStreamsOnToTheRealEnd) {
    start(1, file("a.wav", wav(Fmt{}, stereo16(k25))), false);
    run(2100);
    ASSERT_NE(wave(1).streamEndOffset, -1);
    int32_t offset = 96000;
    seekPlayer(1, offset, false);
    EXPECT_EQ(wave(1).streamEndOffset, -1);
    rec.clear();
    run(2100);
    EXPECT_FALSE(active(1));
    expectFile(0, 24000, k25 - 24000);
}

TEST_F(StreamTest, AStartPointBeyondTheDataPlaysFromTheBeginning) {
    const QString path = file("a.wav", wav(Fmt{}, stereo16(k25)));
    start(1, path, false, 5000000);  // kept from a longer file
    run(300);
    expectFile(0, 0, 300 * 48);

    rec.clear();
    start(1, path, false, 40003);  // inside the data: from the whole frame it falls in
    run(300);
    expectFile(0, 10000, 300 * 48);
}

// The log, like the box, hears of a failure once per start, not every tick.
TEST_F(StreamTest, ARepeatingStreamFailureShowsItsBoxOnceUntilThePlayerStartsAgain) {
    expectSkipped(2);
    const QString path = file("a.wav", wav(Fmt{}, stereo16(k25)));
    start(1, path, false);
    wave(1).file.reset();  // the file handle is gone: every refill fails
    run(1500);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "DirectSound Error! [Errorcode 1]");
    EXPECT_EQ(prompter().boxes()[0].title, "Zel DirectSound");
    ASSERT_EQ(log().skips().size(), 1u);
    EXPECT_EQ(log().skips()[0].category(), "zel.audio");
    EXPECT_EQ(log().skips()[0].what, "the player has no open file");
    start(1, path, false);
    wave(1).file.reset();
    run(900);
    EXPECT_EQ(prompter().boxes().size(), 2u);
}

// A box never stalls the stream service: while player 1's failure box is
// open, player 2 goes on streaming its file, without a gap or a repeat.
TEST_F(StreamTest, OnePlayersFailureBoxLeavesTheOthersStreaming) {
    start(1, file("silent.wav", wav(Fmt{}, Bytes(std::size_t(k25 * 4), 0))), false);  // only player 2 is heard
    start(2, file("b.wav", wav(Fmt{}, stereo16(5 * 48000))), false);
    run(300);
    expectSkipped(1);  // player 1's stream failure, logged once
    int boxesOpened = 0;
    prompter().whileOpen = [&](const PromptRecord&) {
        if (++boxesOpened > 1) return;
        const int32_t blocks = wave(2).blocksPlayed;
        run(2000);  // two seconds with the box open
        EXPECT_EQ(wave(2).blocksPlayed, blocks + 2);
        EXPECT_TRUE(active(2));
    };
    wave(1).file.reset();  // player 1's refills fail from now on
    run(1000);

    ASSERT_EQ(boxesOpened, 1);
    EXPECT_EQ(prompter().boxes()[0].text, "DirectSound Error! [Errorcode 1]");
    expectFile(0, 0, 3300 * 48);
}

// A file at another rate than the device's is read around its cursor, a
// little before it included: a half is refilled only once the cursor has
// left it by more than that, however close behind it the tick comes.
TEST_F(StreamTest, AResampledStreamSoundsTheSameWhenTheTickComesRightAfterAHalf) {
    for (uint32_t rate : {44100u, 96000u}) {
        SCOPED_TRACE(rate);
        const QString path = file("r.wav", wav(Fmt{.rate = rate}, stereo16(3 * int64_t(rate))));
        rec.clear();
        start(1, path, false);
        run(2010);  // ticks every 30 ms: never right at a half's end
        const std::vector<int32_t> expected = rec;

        rec.clear();
        start(1, path, false);
        // Each half's end passed by 2 device frames (1 or 4 frames of the file) when a tick looks.
        for (int end : {24000, 48000}) {
            const int already = int(rec.size() / 2);
            for (float v : out().render(end + 2 - already)) rec.push_back(int32_t(std::lround(v * 32768.0)));
            time().advance(30);
            run(300);
        }
        run(720);
        ASSERT_GE(rec.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(rec[i], expected[i]) << "frame " << i / 2 << " channel " << i % 2;
    }
}

TEST_F(StreamTest, EightBitHalvesAreBlankedWith128) {
    // 8-bit mono at 8 kHz: B = 8000, H = 4000; 1.25 s of data.
    Bytes data(10000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(130 + i % 50);
    start(1, file("8.wav", wav(Fmt{1, 1, 8000, -1, -1, 8}, data)), false);
    run(1800);
    EXPECT_FALSE(active(1));
    // After the end nothing but the zero level of 8-bit sound is heard.
    expectSilence(int64_t(1.3 * 48000), int64_t(rec.size() / 2));
}


// The player overview, asking a box the first time the stream tick updates
// its position: straight away, as a time-critical handler must not, or
// posted with the engine as context, as the tick posts its own boxes.
class AskingOverview : public FakeDslist {
public:
    AskingOverview(QStringList& log, QObject& context, bool posted)
        : FakeDslist(log), context_(context), posted_(posted) {}
    void updateposition() override {
        FakeDslist::updateposition();
        if (asked_) return;
        asked_ = true;
        auto ask = [this] {
            answer = platform().prompter().messageBox("WavPlayer", "Position lost", MsgIcon::Exclamation,
                                                      MsgButtons::OKCancel);
        };
        if (posted_) QMetaObject::invokeMethod(&context_, ask, Qt::QueuedConnection);
        else ask();
    }
    std::optional<MsgAnswer> answer;

private:
    QObject& context_;
    bool posted_;
    bool asked_ = false;
};

class StreamTickBoxTest : public StreamTest {
protected:
    AskingOverview& overview(bool posted) {
        auto shown = std::make_shared<AskingOverview>(calls(), engine(), posted);
        reg().setComponent(WindowId::dslist, [shown] { return shown; });
        reg().setWindowShown(WindowId::dslist, true);
        overview_ = shown;
        return *shown;
    }

private:
    std::shared_ptr<AskingOverview> overview_;
};

// The box is not shown, the tick goes on, the log names the handler and the
// box, and the test fails where the tick ran.
TEST_F(StreamTickBoxTest, ABoxAskedForInsideTheTickIsRefusedLoggedAndFailsTheTest) {
    AskingOverview& asking = overview(false);
    start(1, file("a.wav", wav(Fmt{}, stereo16(k25))), false);
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        run(30);  // one tick
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_THAT(failures.GetTestPartResult(0).message(),
                ::testing::HasSubstr("message box refused inside the stream tick (a time-critical handler posts its "
                                     "boxes), answered Cancel: \"WavPlayer\" Position lost"));
    EXPECT_EQ(asking.answer, MsgAnswer::Cancel);
    EXPECT_TRUE(prompter().records.empty());
    ASSERT_EQ(log().refusedBoxes().size(), 1u);
    EXPECT_EQ(log().refusedBoxes()[0].handler, "stream tick");
    EXPECT_EQ(log().lines().back().level, LogLevel::Critical);
    // The players' service went on past the box.
    run(570);
    EXPECT_TRUE(active(1));
    expectFile(0, 0, 600 * 48);
}

TEST_F(StreamTickBoxTest, ABoxPostedFromTheTickIsShownOnceTheTickHasReturned) {
    AskingOverview& asking = overview(true);
    start(1, file("a.wav", wav(Fmt{}, stereo16(k25))), false);
    bool insideAHandler = true;
    prompter().whileOpen = [&](const PromptRecord&) { insideAHandler = TimeCriticalScope::depth() > 0; };
    run(30);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "Position lost");
    EXPECT_FALSE(insideAHandler);
    EXPECT_EQ(asking.answer, MsgAnswer::OK);
    EXPECT_TRUE(log().refusedBoxes().empty());
}

}  // namespace
}  // namespace zel::test
