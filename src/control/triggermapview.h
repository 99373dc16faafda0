#pragma once
// The Cue MIDI Trigger Map: a read-only snapshot of which cue each incoming
// Note On, program change and timecode fires, built when the window loads
// and again on each option or "Refresh"; a click on "Value" or "Cue" sorts
// by that column's text.

#include "control/triggermap.h"
#include "core/toolwindow.h"

class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace zel {

class cueTriggerMap : public ToolWindow {
    Q_OBJECT
public:
    cueTriggerMap();

    QRadioButton* Option2 = nullptr;  // Note On
    QRadioButton* Option1 = nullptr;  // Program Change
    QRadioButton* Option3 = nullptr;  // Time Code
    QPushButton* refresh = nullptr;
    QTreeWidget* trigList = nullptr;

    void onLoad() override;
    bool fixedBorder() const override { return true; }

    void showNoteMap();
    void showPCMap();
    void showTCMap();
    void sortTrigMap(int key);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Builds a view into rows_ and the list; a failure keeps the rows built
    // so far and shows the standard error box at `location`.
    template <class Build>
    void build(Build&& rows, const QString& location);
    void fillList();

    std::vector<triggermap::Row> rows_;
};

}  // namespace zel
