#pragma once
// The Serial Control window: the editor of the selected cue's serial
// events over the serial engine. The entry box takes a text (ASCII) or hex
// pairs (Hex), sent to the chosen port slot with an optional CR; the list
// shows the cue's events; a double click edits one until Apply.

#include "control/serialengine.h"
#include "core/toolwindow.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::serial {

class SerialView : public ToolWindow {
    Q_OBJECT
public:
    explicit SerialView(SerialEngine* engine);
    ~SerialView() override;

    bool fixedBorder() const override { return true; }
    void onUnload() override;

    // The controls' values as Add, Apply and Test read them.
    EditorValues editorValues() const;

    QLineEdit* eventString = nullptr;
    QPushButton* testEvent = nullptr;
    QRadioButton* hexFormat = nullptr;
    QRadioButton* asciiFormat = nullptr;
    QCheckBox* includeCR = nullptr;
    QComboBox* portCombo = nullptr;
    QLineEdit* cuenum = nullptr;
    QPushButton* apply = nullptr;
    QPushButton* addEvent = nullptr;
    QPushButton* remEvent = nullptr;
    QTreeWidget* serialEvents = nullptr;
    QLabel* status = nullptr;

    void addEvent_Click();
    void apply_Click();
    void remEvent_Click();
    void testEvent_Click();
    void hexFormat_Click();
    void serialEvents_ItemClick(QTreeWidgetItem* row);
    void serialEvents_DblClick();
    // The list's tooltip for the pointer at a point of its viewport.
    void serialEvents_MouseMove(const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void updateEvents();
    void showCue();
    void fillPortNames();
    void showEditMode(bool editing);
    // Hex: the entry box normalised to pairs.
    void normaliseEntry();

    QPointer<SerialEngine> engine_;
};

}  // namespace zel::serial
