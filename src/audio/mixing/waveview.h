#pragma once
// The waveform viewer's state and drawing, without widgets: the zoomed view
// (800 peaks, one per column, 10 ms each) and the overview strip of the
// whole file, their rulers and labels, the cursor, the start and end markers
// and the return mark, drawn into images that keep their content. The
// window (waveviewer.h) shows the images and hands the operator's clicks,
// keys and box edits to the operations here.
//
// Peaks are stored as ready rows, so a column is one stroke per lane; the
// playback display repaints one column of each view and moves the cursors.

#include "audio/mixing/peakfile.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zel {

class WaveView {
public:
    static constexpr int kViewWidth = 800;
    static constexpr int kViewHeight = 361;
    static constexpr int kRulerHeight = 25;
    static constexpr int kOverWidth = 801;
    static constexpr int kOverHeight = 73;
    static constexpr int kOverRulerHeight = 17;

    // Colours of the drawing.
    static const QColor kBackground, kChannel1, kChannel2, kGrey, kCursor, kStart, kEnd, kReturn, kStrip, kTick;

    // A time label over a ruler: its column, text and whether it shows.
    struct Label {
        int x = 0;
        QString text;
        bool visible = true;
    };

    // The set-up of a freshly loaded window: lane lines, the overview's ruler
    // and its labels.
    WaveView();

    // ---- State ----
    Peaks peaks;
    int32_t scrollPeak = 0;
    int32_t cursorPeak = 0;
    int32_t cursorX = 0;
    int32_t overviewCursorX = 0;
    double overviewScale = 1;
    int32_t startPeak = 0;
    int32_t endPeak = 0;
    int32_t returnPeak = -1;  // -1: no return mark
    int32_t returnX = 0;
    int32_t returnScroll = 0;
    bool viewerPlaying = false;
    int32_t lastShownPeak = -1;
    // The boxes' texts.
    QString startPt, endPt, startTime = QStringLiteral("00:00.00"), endTime = QStringLiteral("00:00.00");
    QString cursorSamples, cursorTime = QStringLiteral("00:00.00");

    // ---- Pictures ----
    QImage picWave, editTime, picOverall, overallTime;
    std::array<Label, 9> editMarker;
    std::array<Label, 10> overTime;

    // ---- Opening ----
    // Takes the peaks (a peak file's or a scan's) and resets the navigation.
    void setPeaks(Peaks p);
    // The boxes and markers from the event's start and end points, the
    // scroll range, both views and the overview labels.
    void open(int32_t startPoint, int32_t endPoint);
    int32_t scrollMax() const;
    bool hasPeaks() const { return !peaks.empty(); }
    // "Filename: ... Length: m:ss.hh".
    QString fileInfo() const;

    // ---- Operator ----
    void scrollTo(int32_t value);
    // A click in the overview (not the right button): the zoomed view
    // centres on the clicked place. Returns the new scroll value.
    int32_t overviewClick(int x);
    // A click in the zoomed view (not the right button): the cursor, or
    // during playback the return mark.
    void waveClick(int x);
    // S and E: the start or end point at the cursor. The byte offset to store
    // in the event, when the key is accepted.
    std::optional<int32_t> setStartPoint();
    std::optional<int32_t> setEndPoint();
    // Leaving a start box or the end box.
    void startBoxLeft();
    void endBoxLeft();
    // The byte offsets playback from the cursor starts at, and the one the
    // event keeps after it (the start box's).
    int32_t cursorBytes() const;
    int32_t startBoxBytes() const;
    // Playback from the viewer started / ended (the return mark moves the
    // cursor back).
    void playbackStarted();
    void resetPlayButton();
    // The playback display for the player's position in bytes. True when the
    // view scrolled (the scroll bar follows).
    bool updateposition(double playPosBytes);
    // The peak a play position in bytes falls on (-1 without peaks).
    int32_t playedPeak(double playPosBytes) const;
    // The pointer over column x is a resize arrow (on the start marker).
    bool resizeCursorAt(int x) const;

    // ---- Drawing ----
    void DrawWaveData();
    void drawCursor();
    void drawStartMarker();
    void drawEndMarker();
    void drawStartEndMarkers();
    void drawOverview();
    void drawOverviewCursor();
    void drawOverviewMarkers();
    void labelOverviewTimes();
    void movePlayCursor(int x);
    void moveOverviewCursor(int x);
    void drawPlayStart(int x);

    // ---- Texts ----
    static QString formatPeakTime(int32_t p);
    static QString formatCursorTime(int32_t p);
    // p / 100 x sampleRate frames (a fraction for rates not a multiple of 100).
    double cursorFrames(int32_t p) const;
    QString formatCursorSamples(int32_t p) const;
    QString formatSampleTime(double frames) const;
    // A box's leading number (an empty box is 0).
    static double boxValue(const QString& text);

private:
    void peakStrokes(QImage& img, int x, int32_t p, bool inside, int divisor) const;
    bool mono() const { return peaks.header.channels != 2; }
    int32_t overviewColumn(int32_t peak) const;
    int32_t bytesOfFrames(double frames) const;
    void restoreWaveColumn(int x, int32_t p, bool inside);
};

// Whole values rounded to the nearest, halves to even.
int32_t roundEven(double v);

}  // namespace zel
