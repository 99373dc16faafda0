#pragma once
// The Waveform Viewer: one player's event in one wave row as a waveform,
// with a cursor, the event's start and end points and playback from the
// cursor. It works like a modal dialog inside the main window: while it is
// open the other windows, the menus and the toolbar are frozen, but the
// show goes on (a GO from MIDI or the network runs, and a long scan runs in
// slices between events). Closing it leaves a playback it started running.
//
// The drawing and the rules live in WaveView; this window shows its
// pictures and hands it the operator's input.

#include "api/iwavedisplay.h"
#include "audio/mixing/peakscan.h"
#include "audio/mixing/waveview.h"
#include "core/toolwindow.h"

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;

namespace zel {

struct WavEvent;

// A picture: an image that keeps its content, with time labels over it.
class WavePicture : public QWidget {
    Q_OBJECT
public:
    WavePicture(const QImage* image, QWidget* parent);
    const QImage* image;
    const WaveView::Label* labels = nullptr;
    int labelCount = 0;
    // Mouse presses and moves (x, the button).
    std::function<void(int, Qt::MouseButton)> pressed;
    std::function<void(int)> moved;
    std::function<bool(QKeyEvent*)> keyPressed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class waveDisplay : public ToolWindow, public IwaveDisplay {
    Q_OBJECT
public:
    waveDisplay();
    ~waveDisplay() override;
    bool fixedBorder() const override { return true; }

    // ---- IwaveDisplay ----
    void displayWave(int16_t row, int16_t player) override;
    void updateposition() override;
    void stopPlayback() override;

    void onLoad() override;
    void onUnload() override;
    void startatcentre();

    // The play button and Space.
    void play_Click();
    // S and E.
    void setStartPoint();
    void setEndPoint();
    // A scan is running.
    bool scanning() const { return scanner_ != nullptr; }

    WaveView view;
    int16_t viewPlayer = 0;
    int16_t viewRow = 0;
    QString wavePath;

    // The controls, by their own names.
    WavePicture* overallTime = nullptr;
    WavePicture* PicOverall = nullptr;
    QLabel* fileInfo = nullptr;
    WavePicture* editTime = nullptr;
    WavePicture* PicWave = nullptr;
    QLabel* scanlabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QScrollBar* hscroll1 = nullptr;
    QLineEdit* startPt = nullptr;
    QLineEdit* endPt = nullptr;
    QLineEdit* startTime = nullptr;
    QLineEdit* endTime = nullptr;
    QPushButton* play = nullptr;
    QLabel* cursorSamples = nullptr;
    QLabel* cursorTime = nullptr;

    // Blocks scanned per slice between events.
    static constexpr int kScanSlice = 3000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void scanSlice();
    void finishOpening();
    void initWaveView();
    void showBoxes();
    void refresh();
    void resetPlayButton();
    void setScroll(int32_t value);
    // S or E was taken: the event keeps the point, in bytes.
    void storePoint(std::optional<int32_t> bytes, int32_t WavEvent::*point);

    std::unique_ptr<PeakScanner> scanner_;
    QTimer* scanTimer_ = nullptr;
    bool settingScroll_ = false;
};

}  // namespace zel
