// The viewer's rules and drawing, without widgets.

#include "audio/mixing/waveview.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

// Peaks 0..lastPeak of a 16-bit file at `rate`; every block full scale.
Peaks fullScale(int32_t lastPeak, int channels = 2, int32_t rate = 44100) {
    Peaks p;
    PeakFileHeader& h = p.header;
    h.sampleRate = rate;
    h.bitsPerSample = 16;
    h.channels = int16_t(channels);
    h.samplesPerPeak = samplesPerPeakOf(rate);
    h.blockInts = int16_t(h.samplesPerPeak * channels);
    h.bytesPerFrame = 2 * channels;
    h.avgBytesPerSec = rate * h.bytesPerFrame;
    // Peaks count from 0, so lastPeak 59999 at 441 samples each makes 60000 * 441 = 26460000
    // frames.
    h.totalFrames = (lastPeak + 1) * h.samplesPerPeak;
    h.waveTitle = QStringLiteral("intro");
    h.waveDate = QStringLiteral("13/12/2026 05:00:00");
    p.resize(lastPeak + 1);
    p.lastPeak = lastPeak;
    for (int32_t i = 0; i <= lastPeak; ++i) {
        if (channels == 2) {
            // The values are picture rows: channel 1 runs from 9 to 171 around row 90, channel 2
            // from 189 to 351 around row 270. The pixel tests below rely on these numbers.
            p.peakMin1[i] = 9, p.peakMax1[i] = 171, p.peakMin2[i] = 189, p.peakMax2[i] = 351;
        } else {
            // Mono has a single stroke around the middle row 180, and the second pair of arrays is
            // left as resize made it.
            p.peakMin1[i] = 17, p.peakMax1[i] = 343;
        }
    }
    return p;
}

// A QColor made from a pixel value ignores alpha, so the tests compare red, green and blue only.
QColor at(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// Loads the peaks before opening, because an end point of 0 is resolved from the file's length.
// Both points are byte offsets, as a wave event stores them, while the boxes show frames.
struct Viewer {
    WaveView v;
    explicit Viewer(Peaks p, int32_t startPoint = 0, int32_t endPoint = 0) {
        v.setPeaks(std::move(p));
        v.open(startPoint, endPoint);
    }
};

TEST(WaveView, OpeningWithEndPointZeroShowsTheWholeFile) {
    Viewer w(fullScale(59999));
    // 26460000 frames at 44100 a second are 600 seconds. The end peak is 60000, one past the last
    // peak.
    EXPECT_EQ(w.v.endPt, QStringLiteral("26460000"));
    EXPECT_EQ(w.v.endTime, QStringLiteral("10:00.00"));
    EXPECT_EQ(w.v.endPeak, 60000);
    EXPECT_EQ(w.v.startPt, QStringLiteral("0"));
    EXPECT_EQ(w.v.startPeak, 0);
    // The view is 800 peaks wide, so the last scroll position is 59999 - 800; a file shorter than
    // the view cannot scroll at all.
    EXPECT_EQ(w.v.scrollMax(), 59199);
    EXPECT_DOUBLE_EQ(w.v.overviewScale, 59999 / 800.0);
    EXPECT_EQ(Viewer(fullScale(500)).v.scrollMax(), 0);

    // 216972 bytes / 4 are 54243 frames, and 54243 / 441 is peak 123. The end's 441000 frames are
    // peak 1000, ten seconds in.
    Viewer stored(fullScale(59999), 216972, 4 * 441000);
    EXPECT_EQ(stored.v.startPt, QStringLiteral("54243"));
    EXPECT_EQ(stored.v.startPeak, 123);
    EXPECT_EQ(stored.v.endPeak, 1000);
    EXPECT_EQ(stored.v.endTime, QStringLiteral("00:10.00"));
}

TEST(WaveView, OverviewClicksCentreTheViewWithinTheFile) {
    Viewer w(fullScale(59999));
    const struct {
        int x;
        // A click is scaled to a peak and 400, half the view, is taken off. Column 400 is peak
        // 29999.5 and gives 29600; column 3 is peak 225 and is held at 0; columns 799 and 800 are
        // held at the last scroll position.
        int32_t scroll;
    } cases[] = {{0, 0}, {3, 0}, {400, 29600}, {800, 59199}, {799, 59199}};
    for (const auto& c : cases) EXPECT_EQ(w.v.overviewClick(c.x), c.scroll) << c.x;
    EXPECT_EQ(w.v.cursorPeak, 0) << "the cursor stays";
    Viewer small(fullScale(300));
    EXPECT_EQ(small.v.overviewClick(250), 0);
}

TEST(WaveView, CursorStartAndEnd) {
    Viewer w(fullScale(59999));
    // With the view unscrolled, the column is the peak: 123 * 441 = 54243 frames, and times 4 the
    // 216972 bytes that setStartPoint returns.
    w.v.waveClick(123);
    EXPECT_EQ(w.v.cursorSamples, QStringLiteral("54243"));
    EXPECT_EQ(w.v.cursorTime, QStringLiteral("00:01.23"));
    EXPECT_EQ(w.v.setStartPoint(), std::optional<int32_t>(216972));
    EXPECT_EQ(w.v.startPt, QStringLiteral("54243"));
    EXPECT_EQ(w.v.startTime, QStringLiteral("00:01.23"));
    EXPECT_EQ(w.v.startPeak, 123);

    // E before the start and S after the end change nothing.
    w.v.waveClick(100);
    // A refused point returns nullopt and leaves the old one standing, so a caller has nothing to
    // store.
    EXPECT_EQ(w.v.setEndPoint(), std::nullopt);
    EXPECT_EQ(w.v.endPeak, 60000);
    w.v.waveClick(500);
    EXPECT_EQ(w.v.setEndPoint(), std::optional<int32_t>(4 * 220500));
    w.v.waveClick(700);
    EXPECT_EQ(w.v.setStartPoint(), std::nullopt);
    EXPECT_EQ(w.v.startPeak, 123);
    // A start equal to the end is taken.
    w.v.waveClick(500);
    EXPECT_EQ(w.v.setStartPoint(), std::optional<int32_t>(4 * 220500));

    // The boxes' rules when left.
    w.v.startPt.clear();
    w.v.startBoxLeft();
    EXPECT_EQ(w.v.startPt, QStringLiteral("0"));
    // An empty end, one past the file and one below the start of 20 each fall back to the file's
    // last frame count.
    for (const char* typed : {"", "99999999", "10"}) {
        w.v.startPt = QStringLiteral("20");
        w.v.endPt = QString::fromLatin1(typed);
        w.v.endBoxLeft();
        EXPECT_EQ(w.v.endPt, QStringLiteral("26460000")) << typed;
    }
}

// At rates that are not a multiple of 100 the cursor falls between frames:
// the stored offsets stay on whole frames.
TEST(WaveView, StartAndEndOffsetsFallOnWholeFrames) {
    Viewer w(fullScale(5000, 2, 22050));
    w.v.waveClick(123);
    // 22050 / 100 is 220.5 frames a peak, so peak 123 lies at 27121.5. Rounding comes before the
    // multiplication by 4; otherwise the offset would be 108486, in the middle of a frame.
    EXPECT_EQ(w.v.cursorSamples, QStringLiteral("27121.5"));
    const auto start = w.v.setStartPoint();
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, 27122 * 4);
    w.v.waveClick(301);
    const auto end = w.v.setEndPoint();
    ASSERT_TRUE(end);
    // Peak 301 is at 66370.5 frames, which unrounded would be byte 265482 with a remainder of 2.
    // Only the remainder is checked, so either neighbouring frame will do.
    EXPECT_EQ(*end % 4, 0);
    EXPECT_EQ(w.v.cursorBytes() % 4, 0);
}

TEST(WaveView, TimeTexts) {
    // Peaks are hundredths of a second. The short form cuts them off without rounding, so 59.99
    // seconds stay 00:59, and minutes run on past 59 instead of turning into hours.
    EXPECT_EQ(WaveView::formatPeakTime(5999), QStringLiteral("00:59"));
    EXPECT_EQ(WaveView::formatPeakTime(16000), QStringLiteral("02:40"));
    EXPECT_EQ(WaveView::formatPeakTime(600000), QStringLiteral("100:00"));
    EXPECT_EQ(WaveView::formatCursorTime(6153), QStringLiteral("01:01.53"));
    Viewer w(fullScale(100));
    EXPECT_EQ(w.v.formatSampleTime(54243), QStringLiteral("00:01.23"));
    // Leading blanks and trailing text are ignored; text that does not begin with a number counts
    // as 0.
    EXPECT_EQ(WaveView::boxValue(QStringLiteral(" 12.5abc")), 12.5);
    EXPECT_EQ(WaveView::boxValue(QStringLiteral("x12")), 0);
    Viewer minute(fullScale(5999));
    // The length in the info line has no leading zero on its minutes, unlike the time boxes.
    EXPECT_TRUE(minute.v.fileInfo().endsWith(QStringLiteral("Samples: 2646000   Length: 1:00.00")));
    EXPECT_TRUE(minute.v.fileInfo().startsWith(
        QStringLiteral("Filename: intro   Modified: 13/12/2026 05:00:00   Samp/Sec: 44100   Bit Depth: 16   Channels: 2")));
}

TEST(WaveView, PlaybackJumpsAPageAndTheReturnMarkComesBack) {
    Viewer w(fullScale(59999));
    w.v.waveClick(50);
    w.v.playbackStarted();
    // Playback positions arrive in bytes from the start of the file: peak 60 is 60 * 441 * 4 =
    // 105840.
    auto bytesOfPeak = [](int32_t p) { return double(p) * 441 * 4; };
    // The result tells whether the view scrolled. Peak 60 is still within the first 800 columns,
    // so only the cursor moves.
    EXPECT_FALSE(w.v.updateposition(bytesOfPeak(60)));
    EXPECT_EQ(w.v.cursorX, 60);
    EXPECT_EQ(w.v.cursorTime, QStringLiteral("00:00.60"));
    w.v.waveClick(300);  // during playback: the return mark
    EXPECT_EQ(w.v.returnPeak, 300);
    EXPECT_EQ(at(w.v.picWave, 300, 5), WaveView::kReturn);
    // Peak 801 is past the right edge, so the view starts a new page there, with the cursor at its
    // first column.
    EXPECT_TRUE(w.v.updateposition(bytesOfPeak(801)));
    EXPECT_EQ(w.v.scrollPeak, 801);
    EXPECT_EQ(w.v.cursorX, 0);
    EXPECT_TRUE(w.v.updateposition(bytesOfPeak(59500)));
    EXPECT_EQ(w.v.scrollPeak, 59199) << "near the end the last 800 peaks";
    // Stopping goes to the return mark and not to where playback had got to, so the view has to
    // scroll back from 59199 to 0 as well.
    w.v.resetPlayButton();
    EXPECT_FALSE(w.v.viewerPlaying);
    EXPECT_EQ(w.v.scrollPeak, 0);
    EXPECT_EQ(w.v.cursorPeak, 300);
    EXPECT_EQ(w.v.cursorTime, QStringLiteral("00:03.00"));
    EXPECT_EQ(at(w.v.picWave, 300, 5), WaveView::kCursor);
}

TEST(WaveView, PlaybackRepaintsTheColumnItLeaves) {
    // The range of peaks 10 to 700 encloses columns 20 and 21, so the restored column must get its
    // channel colour and not the grey used outside the range.
    Viewer w(fullScale(59999), 4 * 441 * 10, 4 * 441 * 700);
    w.v.playbackStarted();
    w.v.updateposition(441.0 * 4 * 20);
    EXPECT_EQ(at(w.v.picWave, 20, 100), WaveView::kCursor);
    w.v.updateposition(441.0 * 4 * 21);
    // The cursor covers the column's full height, so the stroke, the background above it and the
    // divider must all be put back once it moves on.
    EXPECT_EQ(at(w.v.picWave, 20, 100), WaveView::kChannel1);
    EXPECT_EQ(at(w.v.picWave, 20, 5), WaveView::kBackground);
    EXPECT_EQ(at(w.v.picWave, 20, 180), WaveView::kGrey) << "the divider";
    EXPECT_EQ(at(w.v.picWave, 21, 100), WaveView::kCursor);
    EXPECT_EQ(w.v.overviewCursorX, 0);
}

TEST(WaveView, ZoomedViewPixels) {
    // Start and end lie at columns 100 and 300, which leaves columns to check before, between and
    // after the markers.
    Viewer w(fullScale(59999), 4 * 441 * 100, 4 * 441 * 300);
    const QImage& img = w.v.picWave;
    const struct {
        int x, y;
        QColor colour;
        const char* what;
    } cases[] = {
        {150, 9, WaveView::kChannel1, "first lane's top row"},
        {150, 170, WaveView::kChannel1, "first lane's last row"},
        {150, 8, WaveView::kBackground, "above the stroke"},
        {150, 172, WaveView::kBackground, "below the stroke"},
        {150, 189, WaveView::kChannel2, "second lane"},
        {150, 350, WaveView::kChannel2, "second lane's last row"},
        {150, 351, WaveView::kBackground, "a stroke ends before its end row"},
        {50, 100, WaveView::kGrey, "before the start"},
        {350, 100, WaveView::kGrey, "after the end"},
        {100, 200, WaveView::kStart, "start marker"},
        {300, 200, WaveView::kEnd, "end marker"},
        {400, 180, WaveView::kGrey, "divider"},
        {50, 90, WaveView::kGrey, "lane line before the start"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(img, c.x, c.y), c.colour) << c.what;
    EXPECT_EQ(at(w.v.editTime, 100, 4), WaveView::kTick) << "a hundred's tick";
    EXPECT_EQ(at(w.v.editTime, 110, 4), WaveView::kStrip);
    EXPECT_EQ(at(w.v.editTime, 110, 14), WaveView::kTick) << "a ten's tick";
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(w.v.editMarker[k].x, 100 * k + 5);
        EXPECT_EQ(w.v.editMarker[k].text, WaveView::formatPeakTime(100 * k));
    }
    // A ninth label would belong to peak 800, just beyond the last column, 799.
    EXPECT_FALSE(w.v.editMarker[8].visible);

    // Markers at the view's edges are not drawn; the waveform is coloured.
    w.v.scrollTo(100);
    EXPECT_EQ(at(w.v.picWave, 0, 200), WaveView::kChannel2);
    EXPECT_EQ(at(w.v.picWave, 0, 100), WaveView::kChannel1);
    // The range is set directly, and scrollTo draws from it. Peaks 1000 to 1799 lie wholly inside
    // 0 to 5000, so neither marker nor grey may show.
    w.v.startPeak = 0;
    w.v.endPeak = 5000;
    w.v.scrollTo(1000);
    for (int x : {0, 400, 799}) EXPECT_EQ(at(w.v.picWave, x, 100), WaveView::kChannel1) << x;
}

TEST(WaveView, AShortFileEndsWithALine) {
    Viewer w(fullScale(500));
    EXPECT_EQ(at(w.v.picWave, 499, 100), WaveView::kChannel1);
    // The closing line stands at column 500, the file's last peak, and row 5 lies above the
    // stroke, so its grey can only come from the line. Past it the lane line at row 90 goes on
    // over plain background.
    EXPECT_EQ(at(w.v.picWave, 500, 5), WaveView::kGrey);
    EXPECT_EQ(at(w.v.editTime, 500, 0), WaveView::kGrey);
    EXPECT_EQ(at(w.v.picWave, 650, 90), WaveView::kGrey);
    EXPECT_EQ(at(w.v.picWave, 650, 100), WaveView::kBackground);
    // A file shorter than 800 peaks is not stretched in the overview: its closing line is at
    // column 500 there too.
    EXPECT_EQ(at(w.v.picOverall, 500, 1), WaveView::kGrey);
    EXPECT_EQ(at(w.v.picOverall, 600, 18), WaveView::kGrey);
    EXPECT_EQ(at(w.v.picOverall, 600, 30), WaveView::kBackground);
}

TEST(WaveView, OverviewPixelsAndLabels) {
    Viewer w(fullScale(160000));
    // 160000 peaks over 800 columns are 200 a column. Labels are 80 columns apart, which is 16000
    // peaks or 2:40, and sit 5 to the right of their tick: 3 * 80 + 5 = 245.
    EXPECT_DOUBLE_EQ(w.v.overviewScale, 200);
    const QStringList labels{"00:00", "02:40", "05:20", "08:00"};
    for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(w.v.overTime[i].text, labels[i]);
    EXPECT_EQ(w.v.overTime[3].x, 245);
    const QImage& o = w.v.picOverall;
    // The rows are a fifth of the zoomed view's, rounded: 9 becomes 2 and 171 becomes 34, with the
    // end row again left out.
    EXPECT_EQ(at(o, 300, 2), WaveView::kChannel1);
    EXPECT_EQ(at(o, 300, 33), WaveView::kChannel1);
    EXPECT_EQ(at(o, 300, 1), WaveView::kBackground);
    EXPECT_EQ(at(o, 300, 34), WaveView::kBackground);
    EXPECT_EQ(at(o, 300, 38), WaveView::kChannel2);
    EXPECT_EQ(at(o, 300, 69), WaveView::kChannel2);
    EXPECT_EQ(at(o, 300, 70), WaveView::kBackground);
    // Column 800 must exist, so the overview picture is wider than the 800 columns used for
    // scaling.
    EXPECT_EQ(at(o, 800, 40), WaveView::kEnd) << "the end marker at the last column";
    EXPECT_EQ(at(w.v.overallTime, 80, 1), WaveView::kTick);
    EXPECT_EQ(at(w.v.overallTime, 90, 9), WaveView::kStrip);
    EXPECT_EQ(at(w.v.overallTime, 90, 10), WaveView::kTick);
}

TEST(WaveView, MonoUsesTheUpperColourAroundTheMiddle) {
    Viewer w(fullScale(1000, 1));
    const QImage& img = w.v.picWave;
    EXPECT_EQ(at(img, 300, 17), WaveView::kChannel1);
    EXPECT_EQ(at(img, 300, 342), WaveView::kChannel1);
    EXPECT_EQ(at(img, 300, 343), WaveView::kBackground);
    // Row 180 lies inside the mono stroke, so the divider has to be drawn over it; in the overview
    // the stroke keeps its colour at the middle row.
    EXPECT_EQ(at(img, 300, 180), WaveView::kGrey) << "the divider";
    EXPECT_EQ(at(img, 300, 270), WaveView::kChannel2) << "lane lines as for two channels";
    EXPECT_EQ(at(w.v.picOverall, 300, 36), WaveView::kChannel1);
}

TEST(WaveView, WithoutPeaksEverythingIsQuiet) {
    // Default peaks stand for a file that could not be read. Each call must then cope with having
    // no length or rate to work from, and not even the lane line at row 90 is drawn.
    Viewer w(Peaks{});
    w.v.waveClick(100);
    EXPECT_EQ(w.v.overviewClick(100), 0);
    EXPECT_EQ(w.v.setStartPoint(), std::nullopt);
    EXPECT_FALSE(w.v.updateposition(12345));
    EXPECT_EQ(w.v.scrollMax(), 0);
    EXPECT_EQ(at(w.v.picWave, 100, 90), WaveView::kBackground);
    EXPECT_TRUE(w.v.fileInfo().contains(QStringLiteral("Samples: 0")));
}

}  // namespace
}  // namespace zel
