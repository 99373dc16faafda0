#pragma once
// The Timecode window: the shown time in four large labels and the detected
// frame rate in four option buttons. It reads the timecode engine; closing
// it destroys it, and the engine's values start again from their load values.

#include "core/toolwindow.h"

#include <array>

class QLabel;
class QRadioButton;

namespace zel {

class TimecodeEngine;

class timecode : public ToolWindow {
    Q_OBJECT
public:
    explicit timecode(TimecodeEngine* engine);

    QLabel* hors = nullptr;
    QLabel* mins = nullptr;
    QLabel* secs = nullptr;
    QLabel* fras = nullptr;
    // From left to right: "24fps", "25fps", "30drp", "30fps".
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option4 = nullptr;
    QRadioButton* Option3 = nullptr;

    bool fixedBorder() const override { return true; }
    void onUnload() override;

    // The labels and the rate from the engine; a label whose text is already
    // right is left alone.
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TimecodeEngine* engine_;
};

}  // namespace zel
