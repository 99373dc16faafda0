#pragma once
// The "Offset MIDI Mixer Program Change" dialog: adds or subtracts an amount
// from the mixer program changes of a range of cues. Modal over the main
// window; created when opened and destroyed when it closes.

#include "core/toolwindow.h"

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zel {

class offsetPC : public ToolWindow {
    Q_OBJECT
public:
    offsetPC();

    QLabel* Label1 = nullptr;
    QComboBox* fromCue = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* toCue = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;  // Add
    QRadioButton* Option2 = nullptr;  // Subtract
    QComboBox* value = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* OK = nullptr;

    void onLoad() override;
    bool isMdiChild() const override { return false; }

    void startatcentre();
    // Both cue lists with every cue number in running order, the amounts
    // 1 to 127; the first cue, the last cue and 1 chosen.
    void fillCueRange();
    void OK_Click();
    void Cancel_Click();
};

}  // namespace zel
