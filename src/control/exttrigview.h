#pragma once
// The External Trigger Lists window: shows one of the four lists with the
// marker on its position, lamps for all four, and the editor of entries in
// its upper half. It is the view of the trigger-list engine: it draws what
// the engine holds and hands the operator's actions to it. Loaded hidden at
// start-up; closing it only hides it, so its list, fields and edit mode last.

#include "core/records.h"
#include "core/toolwindow.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace zel {

class ExtTrigEngine;

class extTrig : public ToolWindow {
    Q_OBJECT
public:
    explicit extTrig(ExtTrigEngine* engine);

    QComboBox* cueNames = nullptr;
    QCheckBox* dataOnly = nullptr;
    QLineEdit* eventTitle = nullptr;
    QCheckBox* useRegions = nullptr;
    QCheckBox* autoAdvance = nullptr;
    QLabel* enLabel = nullptr;
    QComboBox* enCombo = nullptr;
    QLabel* disLabel = nullptr;
    QComboBox* disCombo = nullptr;
    QPushButton* insTrig = nullptr;
    QPushButton* delTrig = nullptr;
    QPushButton* editTrig = nullptr;
    QPushButton* topAllLists = nullptr;
    QPushButton* sendTrig = nullptr;
    std::array<QRadioButton*, 4> list1{};
    std::array<QLabel*, 4> trigLED{};
    QTreeWidget* trigList = nullptr;

    void onLoad() override;
    QSize sizeHint() const override;

    // The cue box and the two region boxes from the running order.
    void fillCueNames();
    // The shown list from the engine: rows, selection, marker.
    void drawTrigList();
    void titleFromCue();
    void insertTrigger();
    void applyTrigEdit();
    // A click on row `row` (from 1): the list stands there; an entry's
    // fields are loaded.
    void trigList_ItemClick(int row);
    void trigList_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setRegionsEnabled(bool on);
    void drawLamps();
    void drawMode();
    // The entry the controls describe (the cue is set by the caller).
    TrigListEntry fieldsFromControls() const;
    // The place along the running order of the first cue numbered as `cue`.
    int placeOf(int16_t cue) const;

    ExtTrigEngine* engine_;
    std::vector<int16_t> order_;
};

}  // namespace zel
