#pragma once
// The "MIDI Sequence Functions" window (midiFx): the time option and the
// per-channel options applied to the list editor's rows by Process. Modal
// over the main window; made when the editor opens it and destroyed when it
// closes, so every opening starts from the defaults.

#include "core/toolwindow.h"
#include "sequences/seqfunctionsform.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace zel::sequences {

class SeqEdit;

class midiFx : public ToolWindow {
    Q_OBJECT
public:
    midiFx();

    void onLoad() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    // The two time groups from the first and the last row's times (ms).
    void filldetails(int64_t startMs, int64_t finalMs);
    // Process: the options applied, then the window closes.
    void process_Click();
    void Cancel_Click();
    // The options as the fields stand (each field's leave rule applied first).
    fx::Options options();

    int64_t firstEventTime = 0;
    int64_t lastEventTime = 0;

    QGroupBox* timeFrame = nullptr;
    QRadioButton* moveLeft = nullptr;
    std::array<QLineEdit*, 4> left{};  // leftHr, leftMin, leftSec, leftMs
    QRadioButton* stretchTime = nullptr;
    std::array<QLineEdit*, 4> end{};  // endHr, endMin, endSec, endMs
    QSlider* Slider1 = nullptr;
    QRadioButton* startZero = nullptr;
    QCheckBox* processSelect = nullptr;

    QGroupBox* channelFrame = nullptr;
    std::array<QCheckBox*, 16> applyChan{};
    QPushButton* selectAll = nullptr;
    QPushButton* selectNone = nullptr;
    QCheckBox* shiftChan = nullptr;
    QLineEdit* finalChan = nullptr;
    QCheckBox* removeEvents = nullptr;
    QCheckBox* filterEvents = nullptr;
    QComboBox* filterType = nullptr;
    QRadioButton* removeFilter = nullptr;
    QRadioButton* keepFilter = nullptr;
    QCheckBox* addVel = nullptr;
    QLineEdit* addAmount = nullptr;
    QCheckBox* useFixedVel = nullptr;
    QLineEdit* fixedAmount = nullptr;
    QCheckBox* compressVel = nullptr;
    QLineEdit* compressAmount = nullptr;
    QCheckBox* transposeNotes = nullptr;
    QLineEdit* transposeAmount = nullptr;
    QCheckBox* findReplace = nullptr;
    QLineEdit* findCC = nullptr;
    QLineEdit* replaceCC = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* process = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeEnd(int64_t ms);
    void syncStretchSlider();
    void sliderMoved(int value);
    // Every field's leave rule, as the focus leaving it runs it.
    void leaveFields();
    void leaveField(QLineEdit* field);

    bool syncing_ = false;
};

// The list editor, when it exists.
SeqEdit* openEditor();

}  // namespace zel::sequences
