#pragma once
// The Goto Cue dialog: a cue number typed, then GO fires that cue, Standby
// makes it the standby cue; the header's number 0 restarts the show. It
// finds the cue by the cue list's row keys and keeps no state: created on
// every opening, destroyed on every close. It holds modalOpen while it is
// open; every way out (Escape, Alt+F4 and its frame are Cancel) clears it.

#include "core/toolwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zel {

class gotocue : public ToolWindow {
    Q_OBJECT
public:
    gotocue();

    QLabel* Label1 = nullptr;
    QLineEdit* cuenum = nullptr;
    QPushButton* Command1 = nullptr;  // Cancel
    QPushButton* standby = nullptr;
    QPushButton* go = nullptr;

    void onLoad() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    void go_Click();
    void standby_Click();
    void Command1_Click();

    // The row key of a typed number: "Q" and the number with two decimals;
    // a text that is no number stays as typed, so it finds no row.
    static QString rowKeyOf(const QString& typed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The cue whose row holds the typed number, in position; false after
    // the "not found" box.
    bool findRow(int16_t& position);
    // Closes the dialog and gives modalOpen back.
    void finish();
    void focusCueList();
    bool finished_ = false;
};

// Opens the dialog over the main window, holding modalOpen.
void openGotoCue();

}  // namespace zel
