#pragma once
// The clock display: the time of day in large pale-yellow figures on black,
// renewed every 500 ms. When the operator changes its height it snaps and
// keeps its proportions, the figures scaled to the height
// (clockrules::clockDisplayFit), or smaller where the fallback for the
// form's font is wider and would not fit. Destroyed when closed.

#include "core/toolwindow.h"

#include <memory>

class QLabel;

namespace zel {

class PeriodicTimer;

class clock : public ToolWindow {
    Q_OBJECT
public:
    clock();
    ~clock() override;

    QLabel* timeDisplay = nullptr;

    void onLoad() override;
    void onUnload() override;
    QSize sizeHint() const override;
    QSize tiledSize() const override;

    // The frame the operator sizes: the work area's frame, else the window.
    QWidget* frame();
    // Timer1's tick: the label takes the time when it changed.
    void showTime();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitToHeight();

    std::unique_ptr<PeriodicTimer> Timer1;
    bool framed_ = false;
};

}  // namespace zel
