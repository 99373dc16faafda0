#pragma once
// The Clock Triggers window: adds and deletes the show's clock triggers,
// moves the standby entry (drawn red) and shows the time every second. It
// is the view of the clock trigger engine; loading it starts the triggers
// and closing it (it is destroyed) stops them.

#include "core/toolwindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zel {

class ClockTriggers;

class clockTrigger : public ToolWindow {
    Q_OBJECT
public:
    explicit clockTrigger(ClockTriggers* engine);

    QPushButton* addTrig = nullptr;
    QPushButton* delTrig = nullptr;
    QLineEdit* showClock = nullptr;
    QLineEdit* clockHr = nullptr;
    QLineEdit* clockMin = nullptr;
    QComboBox* clockAction = nullptr;
    QTreeWidget* trigList = nullptr;
    QPushButton* standbyNext = nullptr;
    QPushButton* standbyPrev = nullptr;
    QPushButton* stopall = nullptr;
    QPushButton* findNext = nullptr;

    void onLoad() override;
    void onUnload() override;
    bool fixedBorder() const override { return true; }

    // The list's rows from the engine, the standby entry red.
    void refreshList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addTrig_Click();
    void delTrig_Click();

    ClockTriggers* engine_;
};

}  // namespace zel
