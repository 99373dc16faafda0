#pragma once
// The sequence list editor without its widgets (the SeqEdit window's
// component): one sequence as rows of timed events, the editor's modes and
// facts (SeqEditState), the event record it trades with the event dialog
// (seqEditEvent), the rows turned into records for a save (seqSaveArray)
// and back, and the editor's commands. The window draws the rows and reports
// clicks, the selection and its close box here; it follows the signals.
//
// Saving and the close workflows live in seqeditsave.cpp, recording, test
// playback, the functions and the sweep generator in seqeditrecord.cpp
// (and their own files): one class, its operations kept by topic.
//
// Row numbers in the operations are 1-based, as the list shows them;
// state().selected is a 0-based index into state().rows (-1 for none).

#include "api/component.h"
#include "api/iseqedit.h"
#include "core/records.h"
#include "sequences/midiseq.h"
#include "sequences/seqeditstate.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel::sequences {

// Event type codes of a SeqEvent and the names the list shows for them.
inline constexpr int16_t kNoteOff = 0;
inline constexpr int16_t kNoteOn = 1;
inline constexpr int16_t kProgramChange = 2;
inline constexpr int16_t kControlChange = 3;
inline constexpr int16_t kPitchBend = 4;
inline constexpr int kEventTypes = 5;

// Widths of the Comment column in twips: narrow once the list scrolls.
inline constexpr int kCommentWide = 2700;
inline constexpr int kCommentNarrow = 2460;
inline constexpr int kRowsBeforeNarrow = 32;

inline const QString kEditorCaption = QStringLiteral("MIDI Sequence List Editor");
inline const QString kUntitled = QStringLiteral("<untitled>");
inline const QString kEditTitle = QStringLiteral("Edit Sequence");

// 0 "Note Off" .. 4 "Pitch Bend"; any other code the empty text.
QString eventname(int type);
// The type code of an event name; any other text (empty included) 0.
int16_t findEvent(const QString& name);
// The status byte's base of a type code (Note Off 128 .. Pitch Bend 224);
// 0 for any other code.
int statusBase(int type);

// The text colour of an Event cell; nothing for a name without one (the
// list's own colour stays).
struct EventColour {
    int red = 0, green = 0, blue = 0;
    bool operator==(const EventColour&) const = default;
};
std::optional<EventColour> eventColour(const QString& name);

// The Comment column's width (twips) for a list of `rows` rows.
int commentWidthFor(int rows);

// The row of an event record as the list shows it (a program 1-based).
SeqRow rowFromEvent(const SeqEvent& e);
// A row stored as a record: every field on its own; a value its field
// cannot hold (a program of 0 shown, a byte above 255) stores 0. The time
// comes from the hidden hr/min/sec/ms cells.
SeqEvent eventFromRow(const SeqRow& row);
// A row's data 1 as its record holds it: a program change 1 less.
int32_t storedData1(const SeqRow& row);

class SeqEdit : public QObject, public Component, public ISeqEdit {
    Q_OBJECT
public:
    SeqEdit();
    ~SeqEdit() override;
    SeqEdit(const SeqEdit&) = delete;
    SeqEdit& operator=(const SeqEdit&) = delete;

    // ---- ISeqEdit ----
    void editMIDI(int16_t position) override;
    void recMIDI() override;
    void quickRecord() override;
    int16_t editorMode() const override { return state_.editorMode; }

    // ---- State ----
    SeqEditState& state() { return state_; }
    const SeqEditState& state() const { return state_; }
    const SeqRows& rows() const { return state_.rows; }
    int rowCount() const { return static_cast<int>(state_.rows.size()); }
    // The event record the editor and the event dialog hand each other.
    SeqEvent& seqEditEvent() { return seqEditEvent_; }
    // The records convertList built: 0 to rows + 20, 0 to 20 empty.
    std::vector<SeqEvent>& seqSaveArray() { return seqSaveArray_; }
    // The Comment column's width in twips.
    int commentWidth() const { return commentWidth_; }
    // The text the position box shows ("00.0").
    const QString& positionText() const { return positionText_; }
    // Whether the window's list shows grid lines.
    bool gridLines() const { return gridLines_; }
    // "Start Record on Input": the clock starts with the first message.
    bool startOnInput() const { return startOnInput_; }
    void setStartOnInput(bool on) { startOnInput_ = on; }

    // ---- The window's life ----
    // What the window's load does: the editor starts from its defaults
    // (port A, nothing changed, close not allowed).
    void loadWindow();
    // The window goes: timers stop, mode none, the manager (when shown) or
    // every window is released.
    void unloadWindow();
    // A close request (close box, Exit, program end): true when it goes
    // through (the window may unload), false when refused.
    bool closeRequest() override;
    // Exit: every window released, then a close request.
    void exitEditor();
    QString keepChangedSequence() override;
    QByteArray changedSequence() override;

    // ---- Rows ----
    // seqEditEvent into a new row / into row `row` (1-based); the rows are
    // sorted after, the row stays selected and coloured.
    void addEvent();
    void changeEvent(int32_t row);
    // Stable sort by the time key as text.
    void sortEvents();
    // Selects row `row` (1-based; 0 for none) as the list's selection.
    void selectRow(int row);
    // 1-based selected row, 0 for none.
    int selectedRow() const { return state_.selected + 1; }
    // The list becomes that library sequence's rows, in record order.
    void fillFromArray(int16_t position);
    // The rows as records into seqSaveArray.
    void convertList();
    // Re-applies the Comment column's width for the row count.
    void sizeCommentColumn();
    // The selected row's event, sent at once on testPort.
    void auditionEvent();
    // seqEditEvent filled from row `row` (1-based) as Insert (values 0,
    // no comment) or Edit (everything) takes it; cells that do not convert
    // leave their field as it was.
    void fillEditEventFromRow(int row, bool withValues);
    // The defaults of an Insert on an empty list or with no selection.
    void fillEditEventDefaults();
    void setTestPort(const QString& port);
    void setGridLines(bool on);

    // ---- Toolbar and list commands ----
    // New: asks, then newSequence.
    void clearSequenceAsk();
    void newSequence();
    // Insert: the event dialog in add mode over the editor.
    void insertEvent();
    // Double-click: the event dialog in edit mode on the selected row.
    void editEvent();
    // Delete: the selected row goes without a question.
    void deleteEvent();
    void allNotesOff();

    // ---- Saving and handing over (seqeditsave.cpp) ----
    void saveSeq();
    void saveMissingSeq(const QString& name);
    bool saveToFile(const QString& name, const QString& path);
    void closeRecordNew();
    void closeEditSeq();
    void loadToSeqMan();
    void reloadSeqMan();
    bool ZMSfilemissing(const QString& path);

    // ---- Recording, test playback, functions, generator (seqeditrecord.cpp) ----
    void startRecInput();
    void recIncoming(int32_t status, int32_t data1, int32_t data2, int32_t timestamp) override;
    bool seqRecording() const override;
    // The record clock runs (the first message came, or it started at once).
    bool clockRunning() const;
    // Test playback runs.
    bool testPlaying() const;
    // The position in ms as the last clock tick computed it.
    int32_t playPosition() const;
    // Play: test playback from the selected row (the first when none is).
    void testPlay();
    // Stop: ends a recording, or a test playback with All Notes Off, or
    // else selects the first row and shows "00.0".
    void stopPressed();
    // One tick of the 1 ms clock at this clock reading (ms): the position,
    // and in test playback the next group of rows that is due.
    void clockTick(double nowMs);
    // One tick of the 20 ms display: the position box shows the position.
    void displayTick();
    // Disables both editor timers and clears recording (run by the unload).
    void stopEditTimers();
    void seqGenerate(int32_t numSteps, int32_t sweepMs, int16_t channel, int16_t controller, int16_t startVal,
                     int16_t endVal, bool merge, double stepSize);
    // MIDI Functions: nothing on an empty list.
    void openFunctions();
    // Generate...: the sweep generator.
    void openGenerator();

    // Where recording and playback keep their clock and timers.
    struct RecordState;
    struct RecordStateDeleter {
        void operator()(RecordState* r) const;
    };
    // Made with the editor (seqeditrecord.cpp).
    static RecordState* makeRecordState(SeqEdit& editor);

signals:
    // The rows were replaced, re-ordered, added or removed: draw them all.
    void rowsReset();
    // Rows from `first` (0-based) to the end were appended.
    void rowsAppended(int first);
    // Row `index` (0-based) changed its cells.
    void rowChanged(int index);
    void selectionChanged(int index);
    void titleChanged(const QString& shown);
    void commentWidthChanged(int twips);
    void positionChanged(const QString& text);
    // Recording armed or running (the position box's colours).
    void recordingChanged(bool on);
    // The list takes the focus.
    void focusList();
    void gridLinesChanged(bool on);
    void testPortChanged(const QString& port);
    // The window is about to be shown: it centres itself on the main window.
    void placeWindow();

protected:
    // Used by the parts in other files.
    void appendRow(SeqRow row);
    void setPositionText(const QString& text);
    void setRecordingShown(bool on);
    void setCommentWidth(int twips);
    void setTitle(const QString& title);
    // Closes the editor: close allowed, the window unloads.
    void closeNow();
    // Refuses the close: not allowed, focus to the list.
    void refuseClose();

    std::unique_ptr<RecordState, RecordStateDeleter> rec_;

private:
    // Recording's and test playback's own steps (seqeditrecord.cpp).
    double clockNow() const;
    void startRecordClock();
    void playnote();
    void endPlayback();

private:
    // The window's first use loads it (loadWindow) when it is not loaded.
    void ensureLoaded();
    void showEditor();
    void openDialog(bool add, int row);
    SeqRow rowFromEditEvent() const;
    // Open on a changed sequence that a close would hand on.
    bool holdsChangeToKeep() const;

    SeqEditState state_;
    SeqEvent seqEditEvent_;
    std::vector<SeqEvent> seqSaveArray_;
    int commentWidth_ = kCommentWide;
    QString positionText_ = QStringLiteral("00.0");
    bool gridLines_ = true;
    bool startOnInput_ = true;
    bool recordingShown_ = false;
    bool loaded_ = false;
    bool unloading_ = false;
    // Counts the editor's openings, so a late unload of a closed editor
    // leaves a newer one alone.
    uint32_t opening_ = 0;
};

}  // namespace zel::sequences
