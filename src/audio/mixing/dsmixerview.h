#pragma once
// The WavPlayer Live Mixer window: draws the mixer engine's sixteen strips
// and its left-hand panel, and hands the operator's moves and clicks to the
// engine. The strips sit side by side on a picture that a horizontal scroll
// bar slides behind a fixed-height window. Made when opened, destroyed when
// closed; what must outlive it lives in the engine.

#include "core/toolwindow.h"

#include <QPointer>
#include <QSlider>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace zel {

class MixerEngine;

// A level fader that paints the saved-level mark (from the mark to the
// bottom) in blue beside its groove.
class MarkedFader : public QSlider {
public:
    explicit MarkedFader(QWidget* parent);
    void setMark(int start);
    int mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mark_ = 0;
};

class DSMixer : public ToolWindow {
    Q_OBJECT
public:
    explicit DSMixer(MixerEngine* engine);
    ~DSMixer() override;

    void onLoad() override;
    void onUnload() override;
    // The width last stored for the mixer: the frame put round the window
    // takes its size from here.
    QSize sizeHint() const override;

    struct Strip {
        QGroupBox* channelFrame = nullptr;
        QSlider* PanSlider = nullptr;
        QLineEdit* PanText = nullptr;
        MarkedFader* fader = nullptr;
        QPushButton* mute = nullptr;
        QPushButton* solo = nullptr;
        QPushButton* manuFade = nullptr;
        QLineEdit* dbText = nullptr;
        QLineEdit* cueText = nullptr;
        QLineEdit* SavedText = nullptr;
        QLineEdit* filePlaying = nullptr;
    };
    std::array<Strip, 16> strips{};
    QToolButton* isolate = nullptr;
    QToolButton* saveToArray = nullptr;
    QToolButton* restore = nullptr;
    QToolButton* exMIDI = nullptr;
    QPushButton* muteOff = nullptr;
    QPushButton* soloOff = nullptr;
    QPushButton* soloAdd = nullptr;
    QWidget* chanContainer = nullptr;
    QWidget* Picture1 = nullptr;
    QScrollBar* HScroll1 = nullptr;

    // Lays the window out after a change of width (measures in twips).
    void sizeMixer();
    int scrollMax() const { return scrollMax_; }
    // The colour a button's face or a text's background shows.
    static QColor faceOf(const QWidget* w);
    int maxWidth() const { return maxWidth_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildStrip(int index);
    void syncStrip(int index);
    void syncPanel();
    void scrolled(int value);

    QPointer<MixerEngine> engine_;
    bool loading_ = false;
    int scrollMax_ = 10;     // twips
    int maxWidth_ = 0;       // twips
    int fixedHeight_ = 0;    // pixels
};

}  // namespace zel
