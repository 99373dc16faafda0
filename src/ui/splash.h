#pragma once
#include "core/toolwindow.h"

#include <memory>

class QLabel;
class QKeyEvent;

namespace zel {

class PeriodicTimer;

// The splash window: stands in front of the main window for about six
// seconds while the start-up builds everything, in two timed stages. A key
// skips what is left of the waiting; keys count only once the first timer
// has been armed, and the second stage runs once.
class frmSplash : public ToolWindow {
    Q_OBJECT
public:
    frmSplash();
    ~frmSplash() override;

    void onLoad() override;
    bool isMdiChild() const override { return false; }

    QLabel* status = nullptr;
    std::unique_ptr<PeriodicTimer> Timer1;
    std::unique_ptr<PeriodicTimer> Timer2;

    // Arms the first stage (the last step of the program start).
    void arm();
    void Timer1_Timer();
    void Timer2_Timer();
    bool secondStageRan() const { return secondStageRan_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool armed_ = false;
    bool secondStageRan_ = false;
};

}  // namespace zel
