#pragma once
// "MIDI Channel Setup": the 32 channel descriptions with their PC0 and Notes
// flags, and the mixer's channel and port. It edits like a modal dialog:
// the other windows are frozen while it is open and unfrozen on every way
// it closes; Accept stores, Cancel stores nothing.

#include "core/toolwindow.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zel {

class MIDIMapper : public ToolWindow {
    Q_OBJECT
public:
    MIDIMapper();
    void onLoad() override;
    void onUnload() override;
    bool fixedBorder() const override { return true; }

    // Port A channels 1..16, then port B channels 1..16.
    std::array<QLineEdit*, 32> names{};
    std::array<QCheckBox*, 32> pc0{};
    std::array<QCheckBox*, 32> notes{};
    QComboBox* mmChan = nullptr;
    QComboBox* mmPort = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Accept = nullptr;

    void updatemapper();
    void startatcentre();
    void Accept_Click();
    void Cancel_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Placed at the work area's centre when first shown (its frame exists then).
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

}  // namespace zel
