#pragma once
// The operations log window: the switch that turns logging on, the lines of
// the log, and Clear, Print and Save. It shows the log engine's lines and
// keeps none of its own. Opened modal over a frozen main window; closing it
// hides it (the switch lives in it), except at the program's exit.

#include "core/toolwindow.h"

class QCheckBox;
class QPlainTextEdit;
class QPrinter;

namespace zel {

class OperationsLog;

class operationsLogWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit operationsLogWindow(OperationsLog* engine);

    QCheckBox* Check1 = nullptr;
    QPushButton* clearLog = nullptr;
    QPushButton* printLog = nullptr;
    QPushButton* saveLog = nullptr;
    QPlainTextEdit* opLog = nullptr;

    void onLoad() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    void Check1_Click();
    void clearLog_Click();
    void printLog_Click();
    void saveLog_Click();

    // The log as read line by line from the box, as the box lays it out: an
    // entry it wraps is two lines, and the empty line after the last line
    // end comes last (an empty log is one empty line).
    QStringList boxLines() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refill();
    OperationsLog* engine_;
};

// Freezes the main window's tools and shows the log over them.
void openOperationsLog();

// The printer the operator chose in a print dialog of this run; the
// system's default printer is never changed.
QPrinter& programPrinter();

}  // namespace zel
