#pragma once
// The System Level window: one fader for the master output level of every
// wave player and its read-out in decibels. It is never frozen by a
// pseudo-modal editor; whether it was open and where it stood are kept in
// the settings so it reopens in place at the next start.

#include "core/toolwindow.h"

class QLineEdit;
class QSlider;

namespace zel {

class systemLevel : public ToolWindow {
    Q_OBJECT
public:
    systemLevel();
    bool fixedBorder() const override { return true; }

    void onLoad() override;
    void onUnload() override;
    // The laid-out size: the frame put round the window takes it from here.
    QSize sizeHint() const override;
    // The fader's position applied (a move by the operator).
    void sysLevelMoved();

    QSlider* sysLevel = nullptr;
    QLineEdit* outLevel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

}  // namespace zel
