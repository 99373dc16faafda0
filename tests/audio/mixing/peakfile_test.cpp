// The peak file's bytes, its path rule and the reader's refusals.

#include "audio/mixing/peakfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace zel {
namespace {

// One second of 44.1 kHz 16-bit stereo: 100 whole blocks, so bound 100 and
// lastPeak 99; the element at the bound stays 0.
Peaks oneSecond() {
    // The header's values belong together: 441 frames of 2 channels make 882 values per block,
    // 44100 frames of 4 bytes make 176400 bytes per second, and 44100 / 441 gives the 100 peaks.
    Peaks p;
    PeakFileHeader& h = p.header;
    h.sampleRate = 44100;
    h.bitsPerSample = 16;
    h.channels = 2;
    h.avgBytesPerSec = 176400;
    h.blockInts = 882;
    h.totalFrames = 44100;
    h.wavePath = QStringLiteral("/s/a.wav");
    h.waveTitle = QStringLiteral("a");
    h.waveDate = QStringLiteral("1/2/26 10:11:12");
    h.samplesPerPeak = 441;
    h.bytesPerFrame = 4;
    p.resize(100);
    p.lastPeak = 99;
    // The first channel swings around row 90 and the second around row 270. The offsets start over
    // after 80 and 70 peaks, so the lanes stay within 11 to 169 and 201 to 339 and two swapped
    // arrays would be noticed.
    for (int i = 0; i < 100; ++i) {
        p.peakMin1[i] = int16_t(90 - i % 80);
        p.peakMax1[i] = int16_t(90 + i % 80);
        p.peakMin2[i] = int16_t(270 - i % 70);
        p.peakMax2[i] = int16_t(270 + i % 70);
    }
    return p;
}

// Reads four bytes, lowest first, at an offset that need not be aligned: the strings have odd
// lengths.
int32_t long32(const QByteArray& b, int at) { return qFromLittleEndian<int32_t>(b.constData() + at); }
int16_t int16(const QByteArray& b, int at) { return qFromLittleEndian<int16_t>(b.constData() + at); }

TEST(PeakFile, OneSecondStereoHasTheStoredLayout) {
    const Peaks p = oneSecond();
    const QByteArray b = encodePeakFile(p);
    // Lengths of the path, the title and the date, in the order they are stored.
    const int strings = 8 + 1 + 15;
    // Fixed part: 22 bytes of numbers, 6 for three string lengths, 14 more and 4 for lastPeak make
    // 46. Three tagged arrays of 208 bytes and a plain one of 206 add 830, together 876.
    ASSERT_EQ(b.size(), 876 + strings);
    EXPECT_EQ(b.left(4), QByteArray("ZELP"));
    EXPECT_EQ(long32(b, 4), 44100);
    EXPECT_EQ(int16(b, 8), 16);
    EXPECT_EQ(int16(b, 10), 2);
    EXPECT_EQ(long32(b, 12), 176400);
    EXPECT_EQ(int16(b, 16), 882);
    EXPECT_EQ(long32(b, 18), 44100);
    // Each string has its length in two bytes before it, so the path's own bytes begin at 24.
    EXPECT_EQ(int16(b, 22), 8);
    EXPECT_EQ(b.mid(24, 8), QByteArray("/s/a.wav"));
    int at = 22 + 6 + strings;
    EXPECT_EQ(long32(b, at), 0) << "reserved";
    EXPECT_EQ(int16(b, at + 4), 10);
    EXPECT_EQ(long32(b, at + 6), 441);
    EXPECT_EQ(long32(b, at + 10), 4);
    at += 14;
    EXPECT_EQ(long32(b, at), 99) << "lastPeak";
    at += 4;
    // Three tagged counts and a plain one before peakMin2.
    const struct {
        bool tagged;
        const std::vector<int16_t>* values;
    } arrays[] = {{true, &p.peakMin1}, {true, &p.peakMax1}, {false, &p.peakMin2}, {true, &p.peakMax2}};
    for (const auto& a : arrays) {
        if (a.tagged) {
            EXPECT_EQ(int16(b, at), 3);
            at += 2;
        }
        EXPECT_EQ(long32(b, at), 100);
        at += 4;
        EXPECT_EQ(int16(b, at + 2 * 7), (*a.values)[7]);
        // The stored count is the highest index and not the number of values: a bound of 100 is
        // followed by 101 values, the last of them 0.
        EXPECT_EQ(int16(b, at + 2 * 100), 0);
        at += 2 * 101;
    }
    // The last array ends the file; the reader refuses even one byte more.
    EXPECT_EQ(at, b.size());

    Peaks back;
    ASSERT_TRUE(decodePeakFile(b, back));
    EXPECT_EQ(back, p);
    // Encoding what was read gives the same bytes, so no stored field is lost on the way through
    // Peaks.
    EXPECT_EQ(encodePeakFile(back), b);
}

TEST(PeakFile, PathReplacesTheLastThreeCharacters) {
    // The rule counts characters and does not look for the dot: a four-letter ending keeps its
    // first letter, and a name shorter than three characters is replaced whole.
    const struct {
        const char* wave;
        const char* peaks;
    } cases[] = {{"/shows/intro.wav", "/shows/intro.zpf"},
                 {"/shows/intro.wave", "/shows/intro.wzpf"},
                 {"C:\\show\\intro.wav", "C:\\show\\intro.zpf"},
                 {"ab", "zpf"}};
    for (const auto& c : cases) EXPECT_EQ(peakPath(QString::fromLatin1(c.wave)), QString::fromLatin1(c.peaks)) << c.wave;
}

TEST(PeakFile, SamplesPerPeakRoundsHalfToEven) {
    // The rate is divided by 100. 22050 gives 220.5 and goes down to 220, 22150 gives 221.5 and
    // goes up to 222, both to the even neighbour; 50 gives 0.5 and so 0, while 51 already gives 1.
    const struct {
        int32_t rate, spp;
    } cases[] = {{44100, 441}, {48000, 480}, {22050, 220}, {22150, 222}, {8000, 80}, {50, 0}, {51, 1}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(samplesPerPeakOf(c.rate), c.spp) << c.rate;
}

// Every damage the reader must refuse: it says why and leaves the target as it was.
TEST(PeakFile, DamagedFilesAreRefusedWithoutTouchingTheTarget) {
    const QByteArray good = encodePeakFile(oneSecond());
    const int peaksAt = 22 + 6 + 24 + 14;  // lastPeak
    // Works on a copy of the good file, so each case carries one damage and nothing else.
    auto with16 = [&](int at, int16_t v) {
        QByteArray b = good;
        qToLittleEndian<int16_t>(v, b.data() + at);
        return b;
    };
    auto with32 = [&](int at, int32_t v) {
        QByteArray b = good;
        qToLittleEndian<int32_t>(v, b.data() + at);
        return b;
    };
    // Each points at the start of an array's head: 70, 278, 486 and 692. A tagged head takes 6
    // bytes and the plain third one 4, each followed by 101 values of 2 bytes. For a tagged array
    // the bound therefore lies 2 bytes further on.
    const int count1 = peaksAt + 4, count2 = count1 + 6 + 202, count3 = count2 + 6 + 202, count4 = count3 + 4 + 202;
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"wrong magic", QByteArray("ZELQ") + good.mid(4)},
        {"first tag 2", with16(count1, 2)},
        {"second tag 2", with16(count2, 2)},
        {"fourth tag 2", with16(count4, 2)},
        {"bound past the end", with32(count1 + 2, 101)},
        {"huge bound", with32(count1 + 2, 0x7fffffff)},
        {"negative bound", with32(count1 + 2, -5)},
        {"unequal bounds", with32(count3, 99)},
        {"lastPeak above the bound", with32(peaksAt, 101)},
        {"lastPeak negative", with32(peaksAt, -1)},
        {"a byte more", good + QByteArray(1, '\0')},
        {"channels 0", with16(10, 0)},
        {"bits 0", with16(8, 0)},
        {"bits 24", with16(8, 24)},
        {"rate giving no frames per peak", with32(4, 40)},
        {"blockInts not frames x channels", with16(16, 441)},
        {"a row outside the view", with16(count1 + 6, 400)},
        {"empty", QByteArray()},
    };
    const Peaks before = oneSecond();
    for (const auto& c : cases) {
        // Filled beforehand, so a reader that stores part of the data before it finds the damage
        // would show up in the comparison.
        Peaks target = before;
        QString why;
        EXPECT_FALSE(decodePeakFile(c.bytes, target, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_EQ(target, before) << c.what;
    }
    // Cut at every length short of the whole.
    for (int n = 0; n < good.size(); ++n) {
        Peaks target;
        EXPECT_FALSE(decodePeakFile(good.left(n), target)) << n;
    }
}

TEST(PeakFile, SaveReplacesWholeAndAFailedSaveLeavesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zpf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Longer than the 900 bytes of the peak file, so old bytes left behind it would make the
        // load fail.
        f.write(QByteArray(5000, 'x'));
    }
    const Peaks p = oneSecond();
    ASSERT_TRUE(savePeakFile(path, p));
    Peaks back;
    ASSERT_TRUE(loadPeakFile(path, back));
    EXPECT_EQ(back, p);
    // Nothing else may be left in the folder, such as a temporary file from the saving.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.zpf"});

    const QString missingFolder = dir.filePath("none/b.zpf");
    QString why;
    // The folder is not created for the file; the save fails and gives its reason.
    EXPECT_FALSE(savePeakFile(missingFolder, p, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(missingFolder));
    EXPECT_FALSE(loadPeakFile(dir.filePath("c.zpf"), back, &why));
}

TEST(PeakFile, PeaksMatchOnlyTheWaveFileAsItIs) {
    const PeakFileHeader h = oneSecond().header;
    EXPECT_TRUE(peaksMatchWave(h, h));
    PeakFileHeader other = h;
    other.waveTitle = QStringLiteral("another event's title");
    other.wavePath = QStringLiteral("/moved/a.wav");
    EXPECT_TRUE(peaksMatchWave(h, other)) << "title and path do not tell a changed file";
    // Each function changes one field of a fresh copy, so every one of the five has to be enough
    // by itself to reject the peaks.
    for (auto change : std::initializer_list<void (*)(PeakFileHeader&)>{
             [](PeakFileHeader& x) { x.totalFrames += 1; },
             [](PeakFileHeader& x) { x.waveDate += QLatin1Char('x'); },
             [](PeakFileHeader& x) { x.channels = 1; },
             [](PeakFileHeader& x) { x.sampleRate = 48000; },
             [](PeakFileHeader& x) { x.bitsPerSample = 8; }}) {
        PeakFileHeader changed = h;
        change(changed);
        EXPECT_FALSE(peaksMatchWave(changed, h));
    }
}

}  // namespace
}  // namespace zel
