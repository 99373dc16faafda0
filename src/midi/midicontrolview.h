#pragma once
// The MIDI Command window over the MIDI Command events engine: it lists the
// selected cue's events, composes one event from its fields (port, channel,
// action, two values, comment), adds it, loads a picked event into the
// fields, edits it in place (double-click, then Apply or Enter), deletes
// it, tests it or every event of the cue, and takes keys picked in the
// Keyzone Explorer.
//
// Every choice handler hangs on its list's change signal, so a choice made
// from code runs it as the operator's does; loading, picking and the
// Keyzone input rely on that. A value box is held to its range before Add,
// Apply and Test read it, so a value outside it never reaches the show or
// the wire.

#include "core/toolwindow.h"
#include "midi/midicommand.h"

#include <QPointer>
#include <cstdint>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel {

class MIDIControlEngine;

class MIDIControl : public ToolWindow {
    Q_OBJECT
public:
    explicit MIDIControl(MIDIControlEngine* engine);
    ~MIDIControl() override;
    void onLoad() override;
    bool fixedBorder() const override { return true; }

    QComboBox* DeviceCombo = nullptr;
    QComboBox* portCombo = nullptr;
    QComboBox* ActionCombo = nullptr;
    QComboBox* Val1Combo = nullptr;
    QComboBox* Val2Combo = nullptr;
    QLineEdit* comment = nullptr;
    QLineEdit* cuenum = nullptr;
    QPushButton* openZone = nullptr;
    QPushButton* Add = nullptr;
    QPushButton* Del = nullptr;
    QPushButton* Test = nullptr;
    QTreeWidget* EventList = nullptr;
    QPushButton* Apply = nullptr;
    QPushButton* reset = nullptr;
    QPushButton* testAll = nullptr;

    bool noteMode = false;
    bool pcFromZero = false;

    // The fields as Add, Apply, Delete and Test read them.
    midicommand::Fields fields() const;
    // The slot a line keeps in its second column.
    static int16_t slotOf(const QTreeWidgetItem* line);

    // ---- Handlers ----
    void portCombo_Click();
    void DeviceCombo_Click();
    void ActionCombo_Click();
    void Add_Click();
    void Apply_Click();
    void Del_Click();
    void Test_Click();
    void testAll_Click();
    void reset_Click();
    void openZone_Click();
    void eventlist_ItemClick(QTreeWidgetItem* item);
    void EventList_DblClick();
    // A value box loses the focus: its number is held to its range.
    void clampVal1();
    void clampVal2();

    // ---- Calls from the engine ----
    void UpdateMIDI();
    void fillChannels(bool portA);
    void zoneExplorerInput(int16_t chan, int16_t d1, const QString& description, const QString& port);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void formLoad();
    // Chooses the entry, running the list's handler also when it is chosen already.
    void choose(QComboBox* box, int index, const std::function<void()>& handler);
    void fillNumberCombo(int from);
    void fillNoteCombo();
    // Add's checks 2 to 5 (Apply runs them too): false when the fields are
    // refused; the header cue's box is shown here.
    bool fieldsAccepted();
    // A program change whose program can never be sent is refused with a box.
    bool programAccepted(const midicommand::Fields& f);
    void showEditMode(bool editing);
    void refreshMem(int16_t cue);
    void appendLine(const QString& text, int16_t slot);
    midicommand::PortFlags shownFlags() const;
    // The entry of Val 1 its text names (a note while noteMode), or -1.
    int chosenNote() const;
    bool portAShown() const;

    QPointer<MIDIControlEngine> engine_;
};

}  // namespace zel
