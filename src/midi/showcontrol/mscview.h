#pragma once
// The MIDI Show Control window: the editor of a cue's show-control events
// over the ShowControl engine. Three tabs compose one message each (MIDI
// Show Control, MIDI Machine Control, system exclusive) with a live
// preview; the list shows the selected cue's events; Add, Delete, Apply and
// Play hand the editor's values to the engine.
//
// Every handler hangs on its control's change signal, so a value set from
// code runs it at once, as the operator's change does: the load order and
// the loading of a stored event rely on it.

#include "core/toolwindow.h"
#include "midi/showcontrol/boxrules.h"
#include "midi/showcontrol/showcontrol.h"

#include <QPointer>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::showcontrol {

class MscView : public ToolWindow {
    Q_OBJECT
public:
    explicit MscView(ShowControl* engine);
    ~MscView() override;

    // The editor's values as Add, Apply and Play read them.
    EditorValues editorValues() const;
    // The slot a line of Eventlist keeps in its second column.
    static int16_t slotOf(const QTreeWidgetItem* line);

    QTabWidget* SSTab1 = nullptr;
    // MIDI Show Control tab
    QComboBox* catcombo = nullptr;
    QComboBox* comcombo = nullptr;
    QComboBox* devcombo = nullptr;
    QLineEdit* hexstring = nullptr;
    QLineEdit* qnum = nullptr;
    QLineEdit* qlist = nullptr;
    QLineEdit* qpath = nullptr;
    QComboBox* cont1combo = nullptr;
    QComboBox* cont2combo = nullptr;
    QComboBox* val1Combo = nullptr;
    QComboBox* val2Combo = nullptr;
    QComboBox* macrocombo = nullptr;
    QComboBox* portcombo = nullptr;
    QLabel* hexlabel = nullptr;
    QLabel* qnumlabel = nullptr;
    QLabel* qlistlabel = nullptr;
    QLabel* qpathlabel = nullptr;
    QLabel* contlabel = nullptr;
    QLabel* vallabel = nullptr;
    QLabel* maclabel = nullptr;
    // MIDI Machine Control tab
    QComboBox* actioncombo = nullptr;
    QComboBox* mmcdev = nullptr;
    QComboBox* port1 = nullptr;
    // System Exclusive tab
    QLineEdit* sysexdata = nullptr;
    QComboBox* port2 = nullptr;
    // Shared rows
    QLineEdit* cuenum = nullptr;
    QPushButton* add = nullptr;
    QPushButton* del = nullptr;
    QLineEdit* hours = nullptr;
    QLineEdit* mins = nullptr;
    QLineEdit* secs = nullptr;
    QLineEdit* frames = nullptr;
    QLineEdit* subframes = nullptr;
    QTreeWidget* Eventlist = nullptr;
    QLineEdit* outputstring = nullptr;
    QPushButton* apply = nullptr;
    QPushButton* test = nullptr;

    // Handlers the operator's actions and the code's changes run.
    void add_Click();
    void del_Click();
    void apply_Click();
    void test_Click();
    void eventlist_ItemClick(QTreeWidgetItem* line);
    void Eventlist_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void formLoad();

    void SSTab1_Click(int tab);
    void comcombo_Click();
    void catcombo_Click();
    void actioncombo_Click();
    void timeChanged(TimeBox box);
    void previewMsc();
    void previewMmc();
    void previewSysex();

    // The engine's news.
    void showCue();
    void listAdded(int16_t slot);
    void showEditMode(bool editing);
    void appendLine(const QString& text, int16_t slot);

    // Field-enabling routines.
    void enableTimeFields();
    void disableTimeFields();
    void enableCueFields();
    void disableCueFields();
    void enableQListOnly();
    void enableQPathOnly();
    void enableControlFields();
    void disableControlFields();
    void enableMacroField();
    void disableMacroField();
    void enableHexField();
    void disableHexField();

    TimeBoxes timeBoxes() const;
    std::array<QLineEdit*, 5> timeFields() const { return {hours, mins, secs, frames, subframes}; }

    QPointer<ShowControl> engine_;
};

}  // namespace zel::showcontrol
