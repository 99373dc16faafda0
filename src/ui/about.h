#pragma once
// The About box: the program's name, version and build, an OK button and a
// button for system information. Not a child of the main window, shown
// without blocking the rest of the program; it keeps no state.

#include "core/toolwindow.h"

class QLabel;
class QPushButton;
class QFrame;

namespace zel {

class frmAbout : public ToolWindow {
    Q_OBJECT
public:
    frmAbout();

    QLabel* Label1 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QFrame* Line1_0 = nullptr;
    QFrame* Line1_1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    void onLoad() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    void cmdOK_Click();
    // Says that system information is unavailable. No outside program is
    // ever started from here: a settings value naming one must not be able
    // to run an arbitrary program.
    void StartSysInfo();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zel
