#pragma once
// The Machine Control window: five transport buttons, each of which sends its
// machine-control command on the open MIDI output ports. It holds no state;
// closing destroys it, and the main window's "Machine Control" item loses
// its tick.

#include "core/toolwindow.h"

class QAbstractButton;

namespace zel {

class machineControl : public ToolWindow {
    Q_OBJECT
public:
    machineControl();

    // From left to right.
    QAbstractButton* mmcRec = nullptr;   // Record Strobe (6)
    QAbstractButton* mmcRwd = nullptr;   // Rewind (5)
    QAbstractButton* mmcFwd = nullptr;   // Fast Forward (4)
    QAbstractButton* mmcStop = nullptr;  // Stop (1)
    QAbstractButton* mmcPlay = nullptr;  // Play (2)

    bool fixedBorder() const override { return true; }

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace zel
