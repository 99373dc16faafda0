#pragma once
// Two small windows with large buttons for running the show with the mouse
// or a touch screen. They have no logic of their own: their buttons press
// the cue list's keys (Space, Backspace, Escape), fire the selected cue,
// open the Goto Cue dialog or go to the next act. Both are destroyed when
// closed.

#include "core/toolwindow.h"

#include <array>

class QPushButton;

namespace zel {

class transport : public ToolWindow {
    Q_OBJECT
public:
    transport();

    QPushButton* Command4 = nullptr;  // GOTO
    QPushButton* Command1 = nullptr;  // PREV
    QPushButton* Command3 = nullptr;  // STOP
    QPushButton* Command6 = nullptr;  // ACT +
    QPushButton* Command5 = nullptr;  // SEND
    QPushButton* Command2 = nullptr;  // NEXT

    bool fixedBorder() const override { return true; }

protected:
    // The buttons act when the left mouse button goes down on them.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void act(QPushButton* button);
};

class goButton : public ToolWindow {
    Q_OBJECT
public:
    goButton();

    QPushButton* command = nullptr;

    void onLoad() override;
    bool fixedBorder() const override { return true; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace zel
