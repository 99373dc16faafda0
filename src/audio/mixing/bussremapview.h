#pragma once
// The Device & Buss Remapper window: the show's busses on the left, the
// targets of this machine on the right, "<<" and ">>" between them and
// Done! below. It cannot be closed until Done! has accepted a mapping.

#include "api/ibussremap.h"
#include "audio/mixing/remapper.h"
#include "core/toolwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zel {

class bussRemap : public ToolWindow, public IbussRemap {
    Q_OBJECT
public:
    bussRemap();

    QTreeWidget* bussList = nullptr;
    QTreeWidget* AvailList = nullptr;
    QPushButton* addDevice = nullptr;
    QPushButton* remDevice = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* done = nullptr;
    QLineEdit* editlist = nullptr;
    int editIndex = 0;

    BussRemapper& engine() { return engine_; }

    void mapTest() override;
    void showModal() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    void addDevice_Click();
    void remDevice_Click();
    void done_Click();
    // A release of the left button at x (pixels, in the list's viewport).
    void bussList_MouseUp(int x);
    // The edit box's name becomes the row's Description.
    void commitEdit();

signals:
    // The window has closed after Done!.
    void closedForGood();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The lists' widgets redrawn from the engine's lists.
    void redraw();
    int selectedRow() const;
    int selectedTarget() const;

    BussRemapper engine_;
};

}  // namespace zel
