#pragma once
// The "Add/Edit MIDI Sequence Event" dialog: one event of the list editor
// typed in or changed (time, channel, kind, two values, comment), sent once
// as a test, or taken from a key of the keyzone explorer. It reads and
// fills the editor's event record and hands it back with the editor's
// addEvent or changeEvent. While it is open the editor is disabled; any
// close enables the editor again. Created when opened, gone when closed.
//
// Every way into a number box (keys, a paste, the program) ends in a value
// the box's field can hold, so nothing out of range reaches a row or the
// wire.

#include "api/iseqdiag.h"
#include "core/toolwindow.h"

#include <QString>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zel::sequences {

class SeqEdit;

// The rules of the dialog's boxes, apart from the widgets.
enum class TimeBox { Hours, Minutes, Seconds, Milliseconds };
// A time box's text once it is left: its number held to the box's range and
// zero-padded (two digits, three for milliseconds).
QString correctedTime(TimeBox box, const QString& text);
// The channel box's text once it is left: 1 to 16.
QString correctedChannel(const QString& text);
// Whether a typed character may go into a value box holding `text` with
// `selected` characters selected (Backspace is not asked about).
bool valueKeyPasses(const QString& text, int selected, QChar key);

class SeqEventDialog : public ToolWindow, public IseqDiag {
    Q_OBJECT
public:
    explicit SeqEventDialog(SeqEdit* editor, QWidget* parent = nullptr);

    void onLoad() override;
    void onUnload() override;
    bool isMdiChild() const override { return false; }
    bool fixedBorder() const override { return true; }

    // ---- IseqDiag ----
    void seqAddMode() override;
    void seqEditMode(int32_t row) override;
    void ZoneExploreInput(int16_t channel, int16_t note, const QString& description) override;

    void startatcentre();
    void FillDataHolder();

    // ---- Handlers ----
    void OK_Click();
    void Cancel_Click();
    void test_click();
    void notesOff_Click();
    void showZone_Click();
    void eventCombo_Click();

    bool addMode() const { return add_; }
    int32_t editRow() const { return row_; }

    QLineEdit* timeHr = nullptr;
    QLineEdit* timeMin = nullptr;
    QLineEdit* timeSec = nullptr;
    QLineEdit* timeMs = nullptr;
    QComboBox* chnCombo = nullptr;
    QComboBox* eventCombo = nullptr;
    QComboBox* val1Combo = nullptr;
    QComboBox* val2Combo = nullptr;
    QLineEdit* comment = nullptr;
    QPushButton* testEvent = nullptr;
    QPushButton* notesOff = nullptr;
    QPushButton* showZone = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* OK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillEventCombos();
    void fillFromEvent(bool edit);
    void applyEvent();
    // The leaving correction of every box, before a hand-over.
    void correctAll();
    void timeLeft(QLineEdit* box);
    void channelLeft();
    void val1Left();
    void valueTyped(QComboBox* box, int highest);
    bool programChange() const;
    int channelNumber() const;
    void closeDialog();

    SeqEdit* editor_;
    bool add_ = true;
    int32_t row_ = 0;
    bool closing_ = false;
};

}  // namespace zel::sequences
