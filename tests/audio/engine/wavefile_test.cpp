// Which wave files the engine reads, and the boxes it refuses them with.

#include "audio/engine/wavetest.h"

namespace zel::test {
namespace {

using namespace ZelDSound;

// Builds small wave files byte by byte and runs each through the engine's verify, load, playable
// and sample-rate calls, comparing the resulting state and message boxes. The prompter's list of
// boxes keeps growing within a test, so a check on one call counts from a size taken just before
// it.
class WaveFileTest : public WaveTest {
protected:
    std::vector<PromptRecord> boxesSince(std::size_t n) {
        auto all = prompter().boxes();
        // Clamping n keeps the start iterator inside the list; a list no longer than n gives an
        // empty result.
        return {all.begin() + std::ptrdiff_t(std::min(n, all.size())), all.end()};
    }
};

TEST_F(WaveFileTest, HeaderTable) {
    const Bytes data = stereo16(1000);
    Bytes listOdd;
    chunk(listOdd, "LIST", Bytes{1, 2, 3, 4, 5});  // odd: a pad byte follows
    // Keeps the chunks in the order given, so a case can put data before fmt or leave a chunk out.
    const auto withChunks = [](std::vector<std::pair<const char*, Bytes>> cs) {
        Bytes b;
        for (auto& [id, content] : cs) chunk(b, id, content);
        return riff(b);
    };
    Bytes truncated = wav(Fmt{}, data);
    // The chunk still states 4000 bytes but 3990 remain, which is 997 whole frames and half of
    // another.
    truncated.resize(truncated.size() - 10);  // the data run past the file's end
    Bytes noData = withChunks({{"fmt ", Fmt{}.bytes()}, {"LIST", Bytes(7, 1)}});
    Bytes cutHeader = withChunks({{"fmt ", Fmt{}.bytes()}});
    // Three bytes of the eight a chunk header needs.
    cutHeader.insert(cutHeader.end(), {'d', 'a', 't'});
    Bytes notRiff = wav(Fmt{}, data);
    notRiff[0] = 'r';
    Bytes hugeData;
    chunk(hugeData, "fmt ", Fmt{}.bytes());
    // The stated size, 2415919104, is above the signed 32-bit maximum of 2147483647, while only
    // 4000 bytes follow.
    chunk(hugeData, "data", data, int64_t(0x90000000u));
    hugeData = riff(hugeData);

    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;      // verify and load accept it
        const char* box;    // the refusal's box, nullptr for a silent refusal
        const char* rate;   // getWaveSampleRate
        // Checked for accepted files only. The 1000-frame files last about 0.02 s and so give 0;
        // 22051 one-byte frames at 22050 Hz give 1.
        int32_t seconds = 0;
    };
    // The rate is stated per case because it doesn't follow from acceptance: the 24-bit file is
    // refused yet reports 48000, the float file reports 0.
    const std::vector<Case> cases = {
        {"valid", wav(Fmt{}, data), true, nullptr, "48000"},
        {"odd data size, 8-bit mono", wav(Fmt{1, 1, 22050, -1, -1, 8}, Bytes(22051, 200)), true, nullptr, "22050", 1},
        {"fmt of 18 bytes", wav(Fmt{.extra = 2}, data), true, nullptr, "48000"},
        {"fmt of 40 bytes", wav(Fmt{.extra = 24}, data), true, nullptr, "48000"},
        {"odd LIST before fmt and data",
         withChunks({{"LIST", Bytes{1, 2, 3}}, {"fmt ", Fmt{}.bytes()}, {"LIST", Bytes{9, 9, 9, 9, 9}}, {"data", data}}),
         true, nullptr, "48000"},
        {"24-bit", wav(Fmt{.bits = 24}, Bytes(6000, 1)), false, kBitDepth, "48000"},
        {"float", wav(Fmt{.tag = 3, .bits = 32}, data), false, kNotValidWav, "0"},
        // The rate comes from the format, the length from the frames present.
        {"average bytes per second 0", wav(Fmt{.avg = 0}, data), true, nullptr, "48000"},
        {"average bytes per second negative", wav(Fmt{.avg = 0x80000000LL}, data), true, nullptr, "48000"},
        {"data larger than the file", truncated, true, nullptr, "48000"},
        {"data size beyond a Long", hugeData, true, nullptr, "48000"},
        {"frames beyond a Long a second", wav(Fmt{.channels = 65535, .rate = 0x10000}, data), false, kNotValidWav,
         "65536"},
        {"no data chunk", noData, false, nullptr, "0"},
        {"file ends in a chunk header", cutHeader, false, nullptr, "0"},
        {"fmt shorter than 16", withChunks({{"fmt ", Bytes(14, 1)}, {"data", data}}), false, nullptr, "0"},
        {"data before fmt", withChunks({{"data", data}, {"fmt ", Fmt{}.bytes()}}), false, nullptr, "0"},
        {"not RIFF", notRiff, false, nullptr, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so the path stays equal while the content changes.
        const QString path = file("case.wav", c.bytes);
        std::size_t before = prompter().boxes().size();

        verifyWaveFile(path, 1);
        EXPECT_EQ(waveValues().waveVerified, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(waveValues().waveSeconds, c.seconds);
        }
        auto boxes = boxesSince(before);
        // Must be fatal, since boxes[0] is read next; a failure here also ends the remaining
        // cases.
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.box));
            EXPECT_EQ(boxes[0].title, "Zel DirectSound");
            EXPECT_EQ(boxes[0].icon, MsgIcon::Critical);
        }

        // Counted afresh, so that the box from verifying isn't taken for one from loading.
        before = prompter().boxes().size();
        int16_t buss = 1;
        loadWaveToBuffer(path, 1, buss, 0);
        EXPECT_EQ(waveValues().bufferReady, c.accepted);
        boxes = boxesSince(before);
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.box));
        }
        // A refused file is not left open.
        if (!c.accepted) {
            // Player 1 serves all cases, so a refusal must also leave no handle from a file loaded
            // before it.
            EXPECT_FALSE(wave(1).file);
        }

        EXPECT_EQ(isPlayableWave(path), c.accepted);
        EXPECT_EQ(getWaveSampleRate(path), QString::fromLatin1(c.rate));
    }
    EXPECT_FALSE(isPlayableWave(QString()));
    EXPECT_EQ(getWaveSampleRate(QStringLiteral("/nonexistent/none.wav")), "0");
}

TEST_F(WaveFileTest, AFormatTheDeviceRefusesShowsNotCapable) {
    expectSkipped(1);
    // A rate of 0 divides nothing, so the header passes; the device refuses it.
    const QString path = file("zero.wav", wav(Fmt{.rate = 0, .avg = 4}, stereo16(10)));
    verifyWaveFile(path, 1);
    EXPECT_TRUE(waveValues().waveVerified);
    int16_t buss = 1;
    loadWaveToBuffer(path, 1, buss, 0);
    EXPECT_FALSE(waveValues().bufferReady);
    // One box in total: verifying showed none, loading showed this one.
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, kNotCapable);
}

TEST_F(WaveFileTest, OneSecondOrLessSitsWholeLongerStreamsThroughOneSecond) {
    struct Case { int64_t dataBytes; bool whole; std::size_t bufferSize; int32_t seconds; };
    // At 192000 bytes a second, exactly one second is still held whole, in a buffer one byte
    // shorter than the data; one more frame (192004) makes it stream. Seconds round to nearest
    // with ties to even: 2.5 gives 2, 3.5 gives 4.
    for (Case c : {Case{192000, true, 191999, 1}, Case{192004, false, 192000, 1}, Case{480000, false, 192000, 2},
                   Case{672000, false, 192000, 4}, Case{4000, true, 3999, 0}}) {
        SCOPED_TRACE(c.dataBytes);
        const QString path = file("t.wav", wav(Fmt{}, stereo16(c.dataBytes / 4)));
        int16_t buss = 1;
        loadWaveToBuffer(path, 3, buss, 0);
        ASSERT_TRUE(waveValues().bufferReady);
        EXPECT_EQ(playerBuffer(3).size(), c.bufferSize);
        EXPECT_EQ(wave(3).bufferBytes, c.whole ? kWholeFileBuffer : 192000);
        EXPECT_EQ(waveValues().waveSeconds, c.seconds);
        // 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
        EXPECT_EQ(wave(3).wavDataStart, 44);
        EXPECT_EQ(wave(3).wavDataSize, c.dataBytes);
        // One more than the offset just past the data: 4000 bytes give 4045.
        EXPECT_EQ(wave(3).wavDataEnd, 44 + c.dataBytes + 1);
        EXPECT_EQ(wavePlayers().playerStatus[3].dataSize, c.dataBytes);
        EXPECT_EQ(playerBuffer(3).status(), 0);  // loaded, not started
    }
}

TEST_F(WaveFileTest, AVirtualBussPlaysOnTheDeviceOfTheBussItNames) {
    show().bussTable.insert(show().bussTable.end() - 1, virtualPort(1));
    int16_t buss = 2;
    loadWaveToBuffer(file("v.wav", wav(Fmt{}, stereo16(100))), 4, buss, 0);
    EXPECT_TRUE(waveValues().bufferReady);
    // The load writes the real buss back through its reference argument, so the caller's 2 becomes
    // 1.
    EXPECT_EQ(buss, 1);
}

}  // namespace
}  // namespace zel::test
