#pragma once
#include "api/isplash.h"
#include "core/toolwindow.h"

#include <memory>
#include <set>

class QLabel;
class QKeyEvent;

namespace zel {

class PeriodicTimer;

// The splash window: stands in front of the main window for about six
// seconds while the start-up builds everything, in two timed stages. A key
// skips what is left of the waiting; keys count only once the first timer
// has been armed, and the second stage runs once.
class frmSplash : public ToolWindow, public Isplash {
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
    void arm() override;
    void Timer1_Timer();
    void Timer2_Timer();
    bool secondStageRan() const { return secondStageRan_; }

    // Boxes and dialogs opened while the splash is up (start-up errors)
    // must not open behind it: the splash steps aside while one is open
    // and comes back when the last one closes.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dialogClosed(QObject* dialog);

    bool armed_ = false;
    bool secondStageRan_ = false;
    // The dialogs open now, and whether the splash was up when the first
    // of them opened.
    std::set<QObject*> openDialogs_;
    bool steppedAside_ = false;
};

}  // namespace zel
