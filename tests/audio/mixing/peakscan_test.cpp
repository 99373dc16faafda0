// The scan of wave files into peaks.

#include "audio/mixing/peakscan.h"
#include "wavebuild.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace zel {
namespace {

using test::samples16;
using test::WaveBuilder;

class PeakScan : public ::testing::Test {
protected:
    // Made anew for each test and removed with its files when the test ends.
    QTemporaryDir dir;
    // Writes under the same name unless told otherwise, so a second scan in a test replaces the
    // file of the first.
    QString write(const WaveBuilder& w, const char* name = "a.wav") {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(w.write(path));
        return path;
    }
    Peaks scan(const WaveBuilder& w) { return scanWaveFile(write(w)); }
};

TEST_F(PeakScan, BlockSizesFollowTheRate) {
    // Values per block are the frames per peak times the channels: 480 x 2 = 960. At 22050 the
    // 220.5 frames are rounded to the even 220.
    const struct {
        int rate, channels, spp, blockInts;
    } cases[] = {{44100, 2, 441, 882}, {48000, 2, 480, 960}, {22050, 1, 220, 220}, {44100, 1, 441, 441}};
    for (const auto& c : cases) {
        // Two whole blocks and a little more.
        const QByteArray data(c.blockInts * 2 * 2 + 6, '\0');
        const Peaks p = scan(WaveBuilder().fmt(c.channels, c.rate, 16).data(data));
        EXPECT_EQ(p.header.samplesPerPeak, c.spp) << c.rate;
        EXPECT_EQ(p.header.blockInts, c.blockInts) << c.rate;
        EXPECT_EQ(p.header.bytesPerFrame, 2 * c.channels);
        // The 6 extra bytes can leave half a frame, which is rounded to even: 3534 / 4 = 883.5
        // gives 884.
        EXPECT_EQ(p.header.totalFrames, int32_t(std::nearbyint(data.size() / (2.0 * c.channels)))) << c.rate;
        // The bound counts the whole blocks, while lastPeak is the index of the last one scanned.
        // The begun third block has index 2, so both are 2 here.
        EXPECT_EQ(p.bound(), 2);
        EXPECT_EQ(p.lastPeak, 2);
        EXPECT_EQ(p.header.msPerPeak, 10);
        EXPECT_EQ(p.header.magic, QByteArray("ZELP"));
    }
}

// Examined positions are 0, 32, 64, ... of the block (the first, the 33rd, ...).
TEST_F(PeakScan, ExtremesBecomeRows) {
    // Three blocks of silence. In stereo the value after an examined position is the second
    // channel's, so 33 and 65 belong to it.
    std::vector<int16_t> stereo(882 * 3, 0);
    stereo[32] = -32768;  // first channel, block 0
    stereo[65] = 32767;   // second channel, block 0
    stereo[64] = 32767;
    stereo[33] = -32768;
    stereo[882 + 64] = 1000;   // all positive: the minimum stays at the centre
    stereo[882 + 2] = -32768;  // not examined
    const Peaks s = scan(WaveBuilder().fmt(2, 44100, 16).data(samples16(stereo)));
    ASSERT_EQ(s.lastPeak, 2);
    // A stereo value is divided by 400, dropping the fraction, and added to the centre 90 or 270.
    // 32767 / 400 gives 81, hence 171 and 351; 1000 / 400 gives 2, hence 92.
    const struct {
        int peak;
        int16_t min1, max1, min2, max2;
    } rows[] = {{0, 9, 171, 189, 351}, {1, 90, 92, 270, 270}, {2, 90, 90, 270, 270}};
    for (const auto& r : rows) {
        EXPECT_EQ(s.peakMin1[r.peak], r.min1) << r.peak;
        EXPECT_EQ(s.peakMax1[r.peak], r.max1) << r.peak;
        EXPECT_EQ(s.peakMin2[r.peak], r.min2) << r.peak;
        EXPECT_EQ(s.peakMax2[r.peak], r.max2) << r.peak;
    }

    std::vector<int16_t> mono(441, 0);
    mono[0] = -1000;
    mono[32] = 3000;
    mono[1] = 32767;  // not examined
    const Peaks m = scan(WaveBuilder().fmt(1, 44100, 16).data(samples16(mono)));
    ASSERT_EQ(m.lastPeak, 0);
    // Mono has one lane around 180 and divides by 200: -1000 gives -5 and 3000 gives 15.
    EXPECT_EQ(m.peakMin1[0], 175);
    EXPECT_EQ(m.peakMax1[0], 195);
    EXPECT_EQ(m.peakMin2, std::vector<int16_t>(2, 0)) << "a mono file's second lane is zeros, same bound";
    EXPECT_EQ(m.peakMax2, std::vector<int16_t>(2, 0));
}

TEST_F(PeakScan, EightBitIsReadUnsignedAndScaled) {
    QByteArray data(441 * 2, char(128));  // two blocks of 8-bit mono silence
    data[0] = char(0);      // -32768
    data[32] = char(255);   // 32512
    const Peaks p = scan(WaveBuilder().fmt(1, 44100, 8).data(data));
    EXPECT_EQ(p.header.blockInts, 441);
    EXPECT_EQ(p.header.bytesPerFrame, 1);
    ASSERT_EQ(p.lastPeak, 1) << "a block is 441 frames, 10 ms, at 8 bits too";
    // An 8-bit value is moved down by 128 and multiplied by 256. The division drops the fraction,
    // so the rows are 180 - 163 = 17 and 180 + 162 = 342.
    EXPECT_EQ(p.peakMin1[0], 180 - 32768 / 200);
    EXPECT_EQ(p.peakMax1[0], 180 + 32512 / 200);
    EXPECT_EQ(p.peakMin1[1], 180);
    EXPECT_EQ(p.peakMax1[1], 180);
}

TEST_F(PeakScan, ChunkWalkSkipsWhatIsNotFormatOrData) {
    // 882 values are exactly one stereo block, so any byte taken from a neighbouring chunk would
    // show in the result.
    std::vector<int16_t> v(882, 0);
    v[0] = 4000;
    WaveBuilder w;
    w.chunk("junk", QByteArray(3, 'j'));  // odd: a pad byte follows
    w.fmt(2, 44100, 16, 2);               // an 18-byte format chunk
    w.chunk("LIST", QByteArray(40000, 'l'));
    w.data(samples16(v));
    w.chunk("tail", QByteArray(4, 't'));
    const Peaks p = scan(w);
    ASSERT_EQ(p.lastPeak, 0);
    // 4000 / 400 = 10 above the centre 90. A walk that missed the pad byte or the longer format
    // chunk would not find this value at the start of the data.
    EXPECT_EQ(p.peakMax1[0], 100);
    EXPECT_EQ(p.header.channels, 2);
}

TEST_F(PeakScan, BlocksAndLastPeak) {
    // A block is 882 values or 1764 bytes. One byte over 100 blocks begins another and moves
    // lastPeak to 100, while the bound stays at the whole blocks. With fewer than 1764 bytes both
    // are 0.
    const struct {
        int dataBytes, bound, lastPeak;
    } cases[] = {{176400, 100, 99}, {176401, 100, 100}, {0, 0, 0}, {1000, 0, 0}, {1764, 1, 0}};
    for (const auto& c : cases) {
        const Peaks p = scan(WaveBuilder().fmt(2, 44100, 16).data(QByteArray(c.dataBytes, '\0')));
        EXPECT_EQ(p.bound(), c.bound) << c.dataBytes;
        EXPECT_EQ(p.lastPeak, c.lastPeak) << c.dataBytes;
        // The element at the bound is scanned only when lastPeak reaches it, and silence then
        // gives the centre 90; otherwise it keeps its 0. Even an empty data chunk has its block 0
        // scanned.
        EXPECT_EQ(p.peakMin1[std::size_t(p.bound())], c.bound == c.lastPeak ? 90 : 0) << c.dataBytes;
    }
}

// The last block runs on into what follows the data chunk.
TEST_F(PeakScan, TheLastBlockReadsPastTheData) {
    WaveBuilder w;
    w.fmt(1, 44100, 16).data(samples16({0, 0}));
    // After the data's two values, the tail's id and size fill values 2 to
    // 5; value 32 of the block is the tail's 27th value; past the end of
    // the file the block reads 0.
    w.chunk("tail", samples16(std::vector<int16_t>(26, 0)) + samples16({20000}));
    const Peaks p = scan(w);
    ASSERT_EQ(p.lastPeak, 0);
    // 20000 / 200 = 100 above the centre 180.
    EXPECT_EQ(p.peakMax1[0], 280);
    EXPECT_EQ(p.peakMin1[0], 180);
}

TEST_F(PeakScan, FilesThatGiveNoPeaks) {
    WaveBuilder riffOnly;
    QByteArray notWave = WaveBuilder().fmt(2, 44100, 16).data(QByteArray(100, '\0')).bytes();
    // Bytes 8 to 11 of a RIFF file name its form; the rest of this file stays valid.
    notWave.replace(8, 4, "AVI ");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"24 bits", WaveBuilder().fmt(2, 44100, 24).data(QByteArray(600, '\0')).bytes()},
        {"no channels", WaveBuilder().fmt(0, 44100, 16).data(QByteArray(600, '\0')).bytes()},
        {"a rate below 51", WaveBuilder().fmt(1, 40, 16).data(QByteArray(600, '\0')).bytes()},
        {"a block beyond 16 bits", WaveBuilder().fmt(2, 2000000, 16).data(QByteArray(600, '\0')).bytes()},
        {"no data chunk", WaveBuilder().fmt(2, 44100, 16).bytes()},
        {"no format chunk", WaveBuilder().data(QByteArray(600, '\0')).bytes()},
        {"not WAVE", notWave},
        {"empty", QByteArray()},
    };
    // A rate of 40 rounds to 0 frames per peak. A rate of 2000000 in stereo would need 40000
    // values per block, more than a signed 16-bit field holds.
    for (const auto& c : cases) {
        const QString path = dir.filePath("bad.wav");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_TRUE(scanWaveFile(path).empty()) << c.what;
    }
    EXPECT_TRUE(scanWaveFile(dir.filePath("missing.wav")).empty());
    // Looking for a missing file must not create it.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.wav")));
}

// A data chunk that claims more than the file holds counts as far as the file goes.
TEST_F(PeakScan, AClaimedSizeBeyondTheFileIsCut) {
    QByteArray b = WaveBuilder().fmt(2, 44100, 16).data(QByteArray(1764 * 3, '\0')).bytes();
    // The data's size field is the four bytes directly before its 5292 bytes, which are the last
    // in the file.
    qToLittleEndian<uint32_t>(0xfffffff0u, b.data() + b.size() - 1764 * 3 - 4);
    const QString path = dir.filePath("long.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    f.close();
    const Peaks p = scanWaveFile(path);
    EXPECT_EQ(p.bound(), 3);
    EXPECT_EQ(p.lastPeak, 2);
    // Counted from the bytes that are there: 5292 / 4 = 1323 frames, and not from the claimed
    // size.
    EXPECT_EQ(p.header.totalFrames, 1323);
}

TEST_F(PeakScan, ProgressEveryHundredPeaksAndACancelGivesNothing) {
    // A mono block is 441 values of 2 bytes, so this makes 250 whole blocks.
    const QString path = write(WaveBuilder().fmt(1, 44100, 16).data(QByteArray(882 * 250, '\0')));
    std::vector<std::pair<int32_t, int32_t>> seen;
    const Peaks p = scanWaveFile(path, [&](int32_t peak, int32_t max) {
        seen.emplace_back(peak, max);
        return true;
    });
    EXPECT_EQ(p.lastPeak, 249);
    // The first report comes at peak 0, and the second number is the count of peaks to scan. There
    // is no closing report at 250.
    const std::vector<std::pair<int32_t, int32_t>> expected{{0, 250}, {100, 250}, {200, 250}};
    EXPECT_EQ(seen, expected);
    // The report at peak 100 returns false, and the 100 peaks scanned until then are given up too:
    // the result is empty.
    EXPECT_TRUE(scanWaveFile(path, [](int32_t peak, int32_t) { return peak < 100; }).empty());

    // The scanner can also be driven in steps by its caller, as long as the file was opened first.
    PeakScanner s;
    ASSERT_TRUE(s.open(path));
    s.step(1);
    s.step(125);
    // 125 of the 250 peaks are half; the text carries a whole percentage.
    EXPECT_EQ(s.progressText(), QStringLiteral("Scanning Wave... 50%"));
}

}  // namespace
}  // namespace zel
