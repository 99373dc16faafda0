#pragma once
// The "CD Player" window: the drive's transport buttons, the three options
// and the track and time display, drawn from its engine. Closing it unloads
// it (the disc stops); the next opening loads it afresh.

#include "core/toolwindow.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zel {

class CdPlayer;

class CDplayer : public ToolWindow {
    Q_OBJECT
public:
    CDplayer();
    ~CDplayer() override;
    bool fixedBorder() const override { return true; }
    void onLoad() override;
    void onUnload() override;

    CdPlayer& engine() { return *engine_; }

    QPushButton *play1 = nullptr, *stop1 = nullptr, *pause1 = nullptr, *rwnd = nullptr, *fwd = nullptr,
                *prev1 = nullptr, *next1 = nullptr;
    QCheckBox *looptrack = nullptr, *loopcd = nullptr, *playall = nullptr;
    QLabel *total = nullptr, *tracknum = nullptr, *time = nullptr, *elapsed = nullptr, *remaining = nullptr;

    // Redraws from the engine.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;

private:
    std::unique_ptr<CdPlayer> engine_;
};

}  // namespace zel
