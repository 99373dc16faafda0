#pragma once
// The "Media Player" window: draws what the media player engine shows and
// hands the operator's clicks to it. Closing it only hides it.

#include "core/toolwindow.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zel {

class MediaPlayer;

class WavPlayer : public ToolWindow {
    Q_OBJECT
public:
    explicit WavPlayer(MediaPlayer* engine);
    ~WavPlayer() override;
    bool fixedBorder() const override { return true; }
    void onUnload() override;

    QLineEdit *Dispfname = nullptr, *cuenum = nullptr, *posit = nullptr, *fileplay = nullptr;
    QPushButton *OpenWav = nullptr, *Clear = nullptr, *Ply = nullptr, *Pause = nullptr, *Stp = nullptr,
                *Rewind = nullptr, *Forward = nullptr;
    QCheckBox* autoBox = nullptr;
    QProgressBar* waveprog = nullptr;

    // Redraws from the engine.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;

private:
    MediaPlayer* engine_;
    bool refreshing_ = false;
};

}  // namespace zel
