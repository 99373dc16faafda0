/*
 * Keeps the waveform viewer's numbers and paints them into images. setPeaks must come before open,
 * which turns byte offsets into box texts, times and peak positions and draws both views.
 * Positions are held as peak numbers; subtracting scrollPeak gives a column of the zoomed view,
 * dividing by overviewScale one of the overview. Clicks, scrolling and new points repaint whole
 * pictures, while updateposition normally repaints just the column the cursor leaves and the one
 * it enters. The images keep their content, so whatever a repaint wipes has to be drawn again, in
 * order.
 */
#include "audio/mixing/waveview.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace zel {

const QColor WaveView::kBackground{0x40, 0x40, 0x40};
const QColor WaveView::kChannel1{0x80, 0x80, 0xFF};
const QColor WaveView::kChannel2{0xFF, 0x80, 0x80};
const QColor WaveView::kGrey{0x80, 0x80, 0x80};
const QColor WaveView::kCursor{0xFF, 0xFF, 0x00};
const QColor WaveView::kStart{0x00, 0xFF, 0x00};
const QColor WaveView::kEnd{0xFF, 0x00, 0x00};
const QColor WaveView::kReturn{0xFF, 0xFF, 0xFF};
const QColor WaveView::kStrip{0x80, 0x80, 0x80};
const QColor WaveView::kTick{0xC0, 0xC0, 0xC0};

// With the default rounding mode 2.5 gives 2 and 3.5 gives 4. Values beyond the int32 range are
// pinned to its ends, because converting them directly would be undefined; the negated test also
// catches NaN, which ends up as INT32_MIN.
int32_t roundEven(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return r > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(r);
}

namespace {

// A line from a up to, not including, b: a vertical stroke at column x.
void vline(QImage& img, int x, int a, int b, const QColor& c) {
    if (a == b || x < 0 || x >= img.width()) return;
    // The start is painted and the end is not, in either direction: 3 to 6 fills rows 3 to 5,
    // while 6 to 3 fills rows 6 down to 4. Clipping to the image comes after this, so callers may
    // pass ends outside it.
    int lo = a < b ? a : b + 1;
    int hi = a < b ? b - 1 : a;
    lo = std::max(lo, 0);
    hi = std::min(hi, img.height() - 1);
    const QRgb rgb = c.rgb();
    for (int y = lo; y <= hi; ++y) reinterpret_cast<QRgb*>(img.scanLine(y))[x] = rgb;
}

void hline(QImage& img, int a, int b, int y, const QColor& c) {
    if (a == b || y < 0 || y >= img.height()) return;
    int lo = a < b ? a : b + 1;
    int hi = a < b ? b - 1 : a;
    lo = std::max(lo, 0);
    hi = std::min(hi, img.width() - 1);
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    const QRgb rgb = c.rgb();
    for (int x = lo; x <= hi; ++x) row[x] = rgb;
}

void pixel(QImage& img, int x, int y, const QColor& c) {
    if (x >= 0 && x < img.width() && y >= 0 && y < img.height()) img.setPixel(x, y, c.rgb());
}

// The format matters: vline and hline write QRgb values straight into the scan lines, which needs
// 32 bits per pixel.
QImage picture(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

QString twoDigits(int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

WaveView::WaveView()
    : picWave(picture(kViewWidth, kViewHeight, kBackground)),
      editTime(picture(kViewWidth, kRulerHeight, kStrip)),
      picOverall(picture(kOverWidth, kOverHeight, kBackground)),
      overallTime(picture(kOverWidth, kOverRulerHeight, kStrip)) {
    const QColor blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00);
    hline(picWave, 0, kViewWidth, kLaneCentre1, blue);
    hline(picWave, 0, kViewWidth, kLaneCentre2, red);
    hline(picOverall, 0, kViewWidth, 18, blue);
    hline(picOverall, 0, kViewWidth, 54, red);
    // A long tick every 80 columns marks a tenth of the 800-column strip, with nine short ones
    // between. Label 0 sits at the left edge, the others 5 columns right of their tick.
    for (int i = 0; i <= 9; ++i) {
        vline(overallTime, 80 * i, kOverRulerHeight, 0, kTick);
        for (int j = 1; j <= 9; ++j) vline(overallTime, 80 * i + 10 * j, 10, kOverRulerHeight, kTick);
        overTime[static_cast<std::size_t>(i)] = {i == 0 ? 0 : 80 * i + 5,
                                                 i == 0 ? QStringLiteral("00:00") : QStringLiteral("00:0%1").arg(i), true};
    }
    // The ninth label is hidden: it is used when the view starts on a multiple of 100, and would
    // then sit at column 805, past the view.
    for (int i = 0; i <= 8; ++i) editMarker[static_cast<std::size_t>(i)] = {100 * i + 5, QString(), i < 8};
}

// ---- Opening ----

void WaveView::setPeaks(Peaks p) {
    // Start, end and return positions are not reset here; open sets the first two and
    // playbackStarted clears the third.
    peaks = std::move(p);
    cursorPeak = cursorX = overviewCursorX = scrollPeak = 0;
    // Peaks per overview column: 8000 peaks give 10. A file under 800 peaks keeps a scale of 1 and
    // fills only part of the strip.
    overviewScale = peaks.lastPeak < kViewWidth ? 1.0 : peaks.lastPeak / double(kViewWidth);
}

// Never negative, which scrollTo relies on for its clamp. 2000 peaks give 1200, the scroll at
// which the last 800 fill the view.
int32_t WaveView::scrollMax() const { return peaks.lastPeak <= kViewWidth ? 0 : peaks.lastPeak - kViewWidth; }

void WaveView::open(int32_t startPoint, int32_t endPoint) {
    const PeakFileHeader& h = peaks.header;
    if (!hasPeaks()) {
        // Nothing to show: an empty view and the information line.
        picWave.fill(kBackground);
        picOverall.fill(kBackground);
        editTime.fill(kStrip);
        startPt = endPt = QStringLiteral("0");
        return;
    }
    // With 4 bytes per frame, offset 44100 is frame 11025. The box texts are written first and the
    // times and peaks read back from them, so the boxes remain the source of the values.
    const double startFrames = startPoint / double(h.bytesPerFrame);
    double endFrames = endPoint / double(h.bytesPerFrame);
    startPt = QString::number(startFrames, 'g', 15);
    endPt = QString::number(endFrames, 'g', 15);
    // An end point of 0 stands for the end of the file.
    if (boxValue(endPt) == 0) endPt = QString::number(h.totalFrames);
    startTime = formatSampleTime(roundEven(boxValue(startPt)));
    endTime = formatSampleTime(roundEven(boxValue(endPt)));
    startPeak = roundEven(boxValue(startPt) / h.sampleRate * 100);
    endPeak = roundEven(boxValue(endPt) / h.sampleRate * 100);
    scrollPeak = 0;
    DrawWaveData();
    drawOverview();
    labelOverviewTimes();
}

QString WaveView::fileInfo() const {
    const PeakFileHeader& h = peaks.header;
    QString length = QStringLiteral("0:00.00");
    if (h.sampleRate > 0) {
        // Rounding to hundredths before splitting lets the carry reach seconds and minutes: 59.996
        // s becomes 6000 hundredths and reads 1:00.00, not 0:60.00.
        const int64_t hundredths = std::llround(double(h.totalFrames) / h.sampleRate * 100);
        const int64_t secs = hundredths / 100;
        length = QStringLiteral("%1:%2.%3").arg(secs / 60).arg(twoDigits(secs % 60), twoDigits(hundredths % 100));
    }
    return QStringLiteral("Filename: %1   Modified: %2   Samp/Sec: %3   Bit Depth: %4   Channels: %5   Samples: %6   Length: %7")
        .arg(h.waveTitle, h.waveDate)
        .arg(h.sampleRate)
        .arg(h.bitsPerSample)
        .arg(h.channels)
        .arg(h.totalFrames)
        .arg(length);
}

// ---- Operator ----

void WaveView::scrollTo(int32_t value) {
    if (!hasPeaks()) return;
    scrollPeak = std::clamp(value, 0, scrollMax());
    DrawWaveData();
}

int32_t WaveView::overviewClick(int x) {
    if (!hasPeaks()) return scrollPeak;
    // 400 is half the view. At scale 10 a click on column 400 means peak 4000 and a scroll of
    // 3600. Near the end the scroll is pulled back so the view stays full, and for files shorter
    // than the view the result is raised to 0.
    int32_t s = roundEven(x * overviewScale - 400);
    if (peaks.lastPeak < s + kViewWidth) s = peaks.lastPeak - kViewWidth;
    scrollPeak = std::max(s, 0);
    DrawWaveData();
    return scrollPeak;
}

void WaveView::waveClick(int x) {
    if (!hasPeaks()) return;
    if (viewerPlaying) {
        drawPlayStart(x);
        return;
    }
    cursorX = x;
    cursorPeak = x + scrollPeak;
    // The full redraw removes the old cursor. The explicit drawCursor is needed since DrawWaveData
    // leaves the cursor out when it falls in column 0. The overview follows the same order, as
    // drawOverview wipes its cursor.
    DrawWaveData();
    drawCursor();
    overviewCursorX = overviewColumn(cursorPeak);
    drawOverview();
    drawOverviewCursor();
    cursorTime = formatCursorTime(cursorPeak);
    cursorSamples = formatCursorSamples(cursorPeak);
}

// Refused when the cursor lies after the end point; the same frame is accepted. An empty cursor
// text counts as 0. nullopt tells the caller there is nothing to store.
std::optional<int32_t> WaveView::setStartPoint() {
    if (!hasPeaks() || boxValue(endPt) < boxValue(cursorSamples)) return std::nullopt;
    startPt = cursorSamples.isEmpty() ? QStringLiteral("0") : cursorSamples;
    startTime = cursorTime;
    startPeak = scrollPeak + cursorX;
    DrawWaveData();
    drawOverview();
    drawOverviewCursor();
    return startBoxBytes();
}

std::optional<int32_t> WaveView::setEndPoint() {
    if (!hasPeaks() || boxValue(startPt) > boxValue(cursorSamples)) return std::nullopt;
    endPt = cursorSamples.isEmpty() ? QStringLiteral("0") : cursorSamples;
    endTime = cursorTime;
    endPeak = scrollPeak + cursorX;
    DrawWaveData();
    drawOverview();
    drawOverviewCursor();
    return bytesOfFrames(boxValue(endPt));
}

void WaveView::startBoxLeft() {
    if (startPt.isEmpty()) startPt = QStringLiteral("0");
}

// An end that is empty, before the start or beyond the file falls back to the file's length.
void WaveView::endBoxLeft() {
    const double end = boxValue(endPt);
    if (endPt.isEmpty() || boxValue(startPt) > end || end > peaks.header.totalFrames)
        endPt = QString::number(peaks.header.totalFrames);
}

// At 22050 Hz peak 1 lies at frame 220.5. Rounded first, that is frame 220 and, at 4 bytes, offset
// 880; multiplying first would give 882, in the middle of a frame.
int32_t WaveView::bytesOfFrames(double frames) const {
    // Whole frames only: an offset inside a frame would swap the channels.
    return roundEven(double(roundEven(frames)) * peaks.header.bytesPerFrame);
}

int32_t WaveView::cursorBytes() const { return bytesOfFrames(boxValue(cursorSamples)); }
int32_t WaveView::startBoxBytes() const { return bytesOfFrames(boxValue(startPt)); }

void WaveView::playbackStarted() {
    viewerPlaying = true;
    returnPeak = -1;
    // No played peak equals -1 at a normal position, so the first updateposition is sure to draw.
    lastShownPeak = -1;
}

// Without a return mark the cursor stays where playback left it. With one, the scroll position
// saved with the mark comes back too, as playback may have scrolled on since.
void WaveView::resetPlayButton() {
    viewerPlaying = false;
    if (returnPeak == -1 || !hasPeaks()) return;
    scrollPeak = returnScroll;
    cursorPeak = returnScroll + returnX;
    cursorX = returnX;
    DrawWaveData();
    drawCursor();
    cursorTime = formatCursorTime(cursorPeak);
    cursorSamples = formatCursorSamples(cursorPeak);
}

bool WaveView::updateposition(double playPosBytes) {
    const PeakFileHeader& h = peaks.header;
    if (!hasPeaks()) return false;
    const int32_t frames = roundEven(playPosBytes / h.bytesPerFrame);
    const int32_t peak = playedPeak(playPosBytes);
    // Calls that land on the same peak as the last one cost no drawing.
    if (peak == lastShownPeak) return false;
    cursorSamples = QString::number(frames);
    cursorTime = formatCursorTime(peak);
    bool scrolled = false;
    if (peak > scrollPeak + kViewWidth) {
        // Playback past the right edge turns the page, putting the peak in column 0. Near the end
        // the view stops at the last 800 peaks instead: with 1500 peaks, peak 801 gives scroll 700
        // and column 101.
        scrollPeak = peak + kViewWidth > peaks.lastPeak ? std::max(0, peaks.lastPeak - kViewWidth) : peak;
        DrawWaveData();
        scrolled = true;
    }
    movePlayCursor(peak - scrollPeak);
    if (overviewColumn(peak) != overviewCursorX) moveOverviewCursor(overviewColumn(peak));
    // Set only after both cursors have moved, because the move functions use the old cursorPeak to
    // choose the colours of the column they restore.
    cursorPeak = peak;
    lastShownPeak = peak;
    return scrolled;
}

// Bytes become whole frames, then peaks. With 4 bytes per frame and 480 samples per peak, 192000
// bytes are 48000 frames, or peak 100.
int32_t WaveView::playedPeak(double playPosBytes) const {
    const PeakFileHeader& h = peaks.header;
    if (!hasPeaks()) return -1;
    return roundEven(double(roundEven(playPosBytes / h.bytesPerFrame)) / h.samplesPerPeak);
}

// True on the start marker's column and one column to each side.
bool WaveView::resizeCursorAt(int x) const {
    const int32_t p = x + scrollPeak;
    return p > startPeak - 2 && p < startPeak + 2;
}

// ---- Drawing ----

int32_t WaveView::overviewColumn(int32_t peak) const { return roundEven(peak / overviewScale); }

// Peaks outside the stored range draw nothing, so callers need not check p. The stored values are
// rows of the zoomed picture; divisor 5 shrinks them for the overview, row 90 becoming 18. Equal
// minimum and maximum give no stroke, leaving the centre line to show there.
void WaveView::peakStrokes(QImage& img, int x, int32_t p, bool inside, int divisor) const {
    if (p < 0 || p > peaks.bound()) return;
    const auto i = static_cast<std::size_t>(p);
    auto row = [divisor](int16_t v) { return divisor == 1 ? int(v) : roundEven(v / double(divisor)); };
    vline(img, x, row(peaks.peakMin1[i]), row(peaks.peakMax1[i]), inside ? kChannel1 : kGrey);
    vline(img, x, row(peaks.peakMin2[i]), row(peaks.peakMax2[i]), inside ? kChannel2 : kGrey);
}

// Repaints from the bottom layer up: strokes, coloured centre lines, grey over what lies outside
// start and end, then cursor and markers. A marker therefore covers a cursor in the same column.
void WaveView::DrawWaveData() {
    picWave.fill(kBackground);
    editTime.fill(kStrip);
    const int32_t last = peaks.lastPeak;
    const int n = last < kViewWidth ? last : kViewWidth;
    std::size_t k = 0;
    for (int j = 0; j <= n; ++j) {
        const int32_t p = scrollPeak + j;
        peakStrokes(picWave, j, p, startPeak <= p && p <= endPeak, 1);
        // Ticks follow the peak number, not the column, so they move with the scroll. Scrolled to
        // 250, the first label stands at peak 300, in column 50 plus 5.
        if (p % 10 == 0) {
            const bool hundred = p % 100 == 0;
            vline(editTime, j, kRulerHeight, hundred ? 3 : 13, kTick);
            if (hundred && k < editMarker.size()) {
                editMarker[k].x = j + 5;
                editMarker[k].text = formatPeakTime(p);
                ++k;
            }
        }
    }
    hline(picWave, 0, kViewWidth, kLaneCentre1, kChannel1);
    hline(picWave, 0, kViewWidth, kLaneCentre2, kChannel2);
    // With the start at 300 and the scroll at 100, columns 0 to 199 turn grey. The limit keeps a
    // start beyond the view from going past its edge.
    if (scrollPeak < startPeak) {
        const int to = std::min(startPeak - scrollPeak, kViewWidth);
        hline(picWave, 0, to, kLaneCentre1, kGrey);
        hline(picWave, 0, to, kLaneCentre2, kGrey);
    }
    if (endPeak < scrollPeak + kViewWidth) {
        const int from = std::max(endPeak - scrollPeak, 0);
        hline(picWave, from, kViewWidth, kLaneCentre1, kGrey);
        hline(picWave, from, kViewWidth, kLaneCentre2, kGrey);
    }
    // A file shorter than the view gets grey lines after its end and a vertical line where it
    // stops.
    if (last < kViewWidth && last >= 0) {
        hline(picWave, last, kViewWidth, kLaneCentre1, kGrey);
        hline(picWave, last, kViewWidth, kLaneCentre2, kGrey);
        vline(picWave, last, 0, kViewHeight, kGrey);
        vline(editTime, last, 0, kRulerHeight, kGrey);
    }
    hline(picWave, 0, kViewWidth, kMonoCentre, kGrey);
    if (scrollPeak < cursorPeak && cursorPeak < scrollPeak + kViewWidth) {
        cursorX = cursorPeak - scrollPeak;
        drawCursor();
    }
    drawStartEndMarkers();
}

void WaveView::drawCursor() { vline(picWave, cursorX, 0, kViewHeight, kCursor); }
void WaveView::drawStartMarker() { vline(picWave, startPeak - scrollPeak, 0, kViewHeight, kStart); }
void WaveView::drawEndMarker() { vline(picWave, endPeak - scrollPeak, 0, kViewHeight, kEnd); }

void WaveView::drawStartEndMarkers() {
    if (scrollPeak < startPeak && startPeak < scrollPeak + kViewWidth) drawStartMarker();
    if (scrollPeak < endPeak && endPeak < scrollPeak + kViewWidth) drawEndMarker();
}

// Wipes the overview's cursor as well, so callers that want it must call drawOverviewCursor
// afterwards. Whether a column is inside is decided in columns, not peaks, to agree with where the
// markers are drawn.
void WaveView::drawOverview() {
    const int32_t x1 = overviewColumn(startPeak);
    const int32_t x2 = overviewColumn(endPeak);
    picOverall.fill(kBackground);
    const int32_t last = peaks.lastPeak;
    const int n = last < kViewWidth ? last : kViewWidth;
    for (int i = 0; i <= n; ++i)
        peakStrokes(picOverall, i, static_cast<int32_t>(std::floor(i * overviewScale)), x1 <= i && i <= x2, 5);
    if (!mono()) {
        hline(picOverall, 0, 799, 18, kChannel1);
        hline(picOverall, 0, 799, 54, kChannel2);
        for (int row : {18, 54}) {
            hline(picOverall, 0, x1, row, kGrey);
            hline(picOverall, x2, 799, row, kGrey);
        }
    } else {
        hline(picOverall, 0, 799, 36, kChannel1);
    }
    if (last < kViewWidth && last >= 0) {
        hline(picOverall, last, 799, 18, kGrey);
        hline(picOverall, last, 799, 54, kGrey);
        vline(picOverall, last, 0, kOverHeight, kGrey);
    }
    drawOverviewMarkers();
}

void WaveView::drawOverviewCursor() { vline(picOverall, overviewCursorX, 0, kOverHeight, kCursor); }

void WaveView::drawOverviewMarkers() {
    vline(picOverall, overviewColumn(startPeak), 0, kOverHeight, kStart);
    vline(picOverall, overviewColumn(endPeak), 0, kOverHeight, kEnd);
}

void WaveView::labelOverviewTimes() {
    // One label per tenth of the file: a bound of 8000 gives steps of 800 peaks and the texts
    // 00:00, 00:08, 00:16 and so on.
    const int32_t step = roundEven(peaks.bound() / 10.0);
    for (int i = 0; i <= 9; ++i) overTime[static_cast<std::size_t>(i)].text = formatPeakTime(step * i);
}

// Wiping the column also cuts the horizontal lines crossing it, so the two lane centres get their
// pixel back and the middle line is redrawn. The caller decides inside, which picks channel
// colours or grey.
void WaveView::restoreWaveColumn(int x, int32_t p, bool inside) {
    vline(picWave, x, 0, kViewHeight, kBackground);
    peakStrokes(picWave, x, p, inside, 1);
    pixel(picWave, x, kLaneCentre1, inside ? kChannel1 : kGrey);
    pixel(picWave, x, kLaneCentre2, inside ? kChannel2 : kGrey);
    hline(picWave, 0, kViewWidth, kMonoCentre, kGrey);
}

// Erases the cursor at its old column before moving it. If it stood on the start or end marker,
// restoring the column removed that marker, so it is painted again.
void WaveView::movePlayCursor(int x) {
    restoreWaveColumn(cursorX, scrollPeak + cursorX, startPeak <= cursorPeak && cursorPeak <= endPeak);
    cursorX = x;
    drawCursor();
    if (cursorPeak == startPeak) drawStartMarker();
    if (cursorPeak == endPeak) drawEndMarker();
}

void WaveView::moveOverviewCursor(int x) {
    const bool inside = startPeak <= cursorPeak && cursorPeak <= endPeak;
    const int c = overviewCursorX;
    vline(picOverall, c, 0, kOverHeight, kBackground);
    peakStrokes(picOverall, c, static_cast<int32_t>(std::floor(c * overviewScale)), inside, 5);
    if (mono()) {
        pixel(picOverall, c, 36, inside ? kChannel1 : kGrey);
    } else {
        pixel(picOverall, c, 18, inside ? kChannel1 : kGrey);
        pixel(picOverall, c, 54, inside ? kChannel2 : kGrey);
    }
    const int32_t last = peaks.lastPeak;
    if (last < kViewWidth && last >= 0) {
        hline(picOverall, last, 799, 18, kGrey);
        hline(picOverall, last, 799, 54, kGrey);
        vline(picOverall, last, 0, kOverHeight, kGrey);
    }
    // The restored column may have held a marker, so both are redrawn before the cursor goes on
    // top.
    drawOverviewMarkers();
    overviewCursorX = x;
    drawOverviewCursor();
}

void WaveView::drawPlayStart(int x) {
    // Removes an earlier mark, if it is in view, before setting the new one. The scroll is saved
    // with the column so that resetPlayButton can find the place again.
    if (returnPeak != -1 && scrollPeak < returnPeak && returnPeak < scrollPeak + kViewWidth)
        restoreWaveColumn(returnPeak - scrollPeak, returnPeak, startPeak <= returnPeak && returnPeak <= endPeak);
    returnX = x;
    returnScroll = scrollPeak;
    returnPeak = x + scrollPeak;
    vline(picWave, x, 0, kViewHeight, kReturn);
}

// ---- Texts ----

QString WaveView::formatPeakTime(int32_t p) {
    const int64_t s = p / 100;
    return twoDigits(s / 60) + ':' + twoDigits(s % 60);
}

QString WaveView::formatCursorTime(int32_t p) { return formatPeakTime(p) + '.' + twoDigits(p % 100); }

double WaveView::cursorFrames(int32_t p) const { return double(p) * peaks.header.sampleRate / 100.0; }

QString WaveView::formatCursorSamples(int32_t p) const { return QString::number(cursorFrames(p), 'g', 15); }

QString WaveView::formatSampleTime(double frames) const {
    // Before peaks are loaded the divisor may be 0; the time then reads 00:00.00.
    if (peaks.header.samplesPerPeak <= 0) return formatCursorTime(0);
    return formatCursorTime(roundEven(frames / peaks.header.samplesPerPeak));
}

// Reads as far as the text looks like a number: 12abc gives 12, 1.5e3 gives 1500, and text that
// doesn't start with a number gives 0. The expression is static, so it is built once.
double WaveView::boxValue(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)"));
    const QRegularExpressionMatch m = leading.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

}  // namespace zel
