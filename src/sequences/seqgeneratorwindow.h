#pragma once
// The "MIDI Controller Sweep Generator" dialog (seqGen): a ramp of one
// controller on one channel, handed to the list editor's seqGenerate. Modal
// over the main window; made when the editor opens it, destroyed by
// "Generate!" or "Cancel".

#include "core/toolwindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace zel::sequences {

class seqGen : public ToolWindow {
    Q_OBJECT
public:
    seqGen();

    void onLoad() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    void generate_Click();
    void cancel_Click();

    QComboBox* ccCombo = nullptr;
    QComboBox* chanCombo = nullptr;
    QComboBox* startVal = nullptr;
    QComboBox* endVal = nullptr;
    QComboBox* stepVal = nullptr;
    QGroupBox* timeFrame = nullptr;
    QLineEdit* timeSec = nullptr;
    QScrollBar* sScroll = nullptr;
    QLineEdit* timeMs = nullptr;
    QScrollBar* mScroll = nullptr;
    QCheckBox* mergeData = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* generate = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leaveTimeField(QLineEdit* field);
};

}  // namespace zel::sequences
