#pragma once
// The cue editor "Add/Edit Cue": the header data of one cue (number,
// description, page, act, colour, auto-link, trigger, Jump Over, Data Only)
// in one window with three modes (editState().editMode): add after the last
// cue, edit the selected cue, insert after the selected cue. While it is
// open every other window, the main menus and the toolbar are frozen.
//
// The editor writes nothing into the show until OK: its checks pass, then
// the commit of the mode (ProcessAdd, ProcessEdit, ProcessInsert, in
// cuecommit.cpp) writes the cue, links it, enters its trigger, updates the
// cue list and closes the editor.

#include "core/toolwindow.h"
#include "api/iedit.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zel {

class clist;

class Edit : public ToolWindow, public IEdit {
    Q_OBJECT
public:
    Edit();
    ~Edit() override;

    // ---- Controls ----
    QLabel* Label2 = nullptr;
    QLineEdit* cuenum = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* pagenum = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* actCombo = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* cuename = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* linktime = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* linkto = nullptr;
    QRadioButton* Option1 = nullptr;  // Manual
    QRadioButton* Option2 = nullptr;  // Note On
    QComboBox* noteoncombo = nullptr;
    QRadioButton* Option3 = nullptr;  // MIDI PC
    QComboBox* pccombo = nullptr;
    QRadioButton* Option4 = nullptr;  // Timecode
    QGroupBox* timecodeframe = nullptr;
    QLabel* hourslabel = nullptr;
    QComboBox* hourscombo = nullptr;
    QLabel* minslabel = nullptr;
    QComboBox* minscombo = nullptr;
    QLabel* secslabel = nullptr;
    QComboBox* secscombo = nullptr;
    QLabel* frameslabel = nullptr;
    QComboBox* framescombo = nullptr;
    QPushButton* cueColour = nullptr;
    QCheckBox* jump = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* OK = nullptr;
    QCheckBox* dataonly = nullptr;

    // ---- Window variables ----
    // The colour the commit gives the cue (as the show stores colours, red
    // in the low byte); the description's text shows it.
    int32_t editColour = 0;
    // The act offered for a new cue.
    QString lastAct;
    // The act of the cue when it was opened for editing.
    QString previousAct;
    // The cue list row (from 1) of the cue opened for editing.
    int editRow = 0;

    void onLoad() override;
    void onUnload() override;
    bool isMdiChild() const override { return true; }
    // Alt+F4 is Cancel; Escape and the frame's close box do nothing.
    bool dismiss() override;

    // ---- Public operations ----
    // Opens the editor in the mode held by editState().editMode; any mode
    // other than add or edit opens it for an insert.
    void showedit() override;
    // OK and Enter: checks the link fields, then commits.
    void OK_Click();
    // Loads the window without showing it.
    void Preload() override;
    // Refills the program-change list (the settings changed its numbering).
    void updatePC() override;
    // Adds the acts of the show's cues to the act names.
    void buildActNames() override;

    // ---- Routines of the editor and its commits ----
    void AddCue();
    void EditCue();
    void InsertCue();
    void fillTriggerLists();
    void ProcessCue();
    void ProcessAdd();
    void ProcessInsert();
    void ProcessEdit();
    // Closes without change.
    void closeEdit();
    void checkActName(const QString& act);

    // ---- Event handlers ----
    void Cancel_Click();
    void cueColour_Click();
    // The trigger chosen: 0 Manual, 1 Note On, 2 MIDI PC, 3 Timecode.
    int triggerType() const;
    // Chooses a trigger option and switches the controls that go with it.
    void selectTrigger(int type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void showingSequence();
    void resetFieldsForNewCue();
    void applyTriggerOption(int type);
    void cuenumLostFocus();
    void setDescriptionColour();
    // After a failed opening: unless the editor already shows, it stays
    // closed and out of use, and the cue list gets the focus back.
    void abandonOpening();
    void restoreTimecodeKey();
    // The key the four timecode lists show: "hhmmssff".
    QString shownTimecodeKey() const;
    // The commit shared by the three modes.
    void commit(int16_t mode);

    // Set while the editor hides itself, when the number field's focus
    // leaves without the operator moving it.
    bool closing_ = false;
};

}  // namespace zel
