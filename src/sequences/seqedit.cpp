/*
 * Keeps the sequence editor's list as rows of text cells and converts between these rows and
 * SeqEvent records. A sequence enters through fillFromArray and leaves through convertList, which
 * builds the array for saving. Single events pass through seqEditEvent_, which is filled before
 * the dialog opens and which addEvent or changeEvent turns back into a row and sorts in. The
 * editor must be loaded before it is used, so the opening methods begin with ensureLoaded; changes
 * to state_ are announced by signals, the rows before the selection.
 */
#include "sequences/seqedit.h"

#include "api/imidiout.h"
#include "api/iseqdiag.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/log.h"
#include "sequences/library.h"
#include "sequences/seqfunctions.h"

#include <QMetaObject>
#include <algorithm>
#include <limits>
#include <string>

namespace zel::sequences {

namespace {

// Indexed by event type, in the same order as kBases and the colours in eventColour. The texts are
// also how a row's type is recognised (findEvent, eventColour, isProgramChange), so rows and table
// must agree to the letter.
const QString kNames[kEventTypes] = {QStringLiteral("Note Off"), QStringLiteral("Note On"),
                                     QStringLiteral("Program Change"), QStringLiteral("Control Change"),
                                     QStringLiteral("Pitch Bend")};
// Status bytes for channel 1; the channel less 1 is added, so a Note On for channel 3 is 144 + 2 =
// 146.
constexpr int kBases[kEventTypes] = {128, 144, 192, 176, 224};

// The width is a minimum: 7 at width 3 gives "007", while 1234 keeps all its digits.
QString padded(int64_t v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

QString timeText(int64_t h, int64_t m, int64_t s, int64_t ms) {
    return padded(h, 2) + u':' + padded(m, 2) + u':' + padded(s, 2) + u':' + padded(ms, 3);
}

bool isProgramChange(const SeqRow& row) { return row[colEvent] == kNames[kProgramChange]; }

// A value into a field of type T: 0 (and a line in the log) when it does not fit.
template <class T>
T fitted(int64_t v, const char* field, int rowNumber) {
    // The test is made on the 64-bit value before narrowing, so a number too large is not wrapped:
    // 300 for a byte field becomes 0, not 44.
    if (v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max()) return static_cast<T>(v);
    writeLog("zel.sequences", LogLevel::Warning,
             QStringLiteral("Sequence editor: row %1's %2 of %3 does not fit its field; stored as 0")
                 .arg(rowNumber)
                 .arg(QLatin1String(field))
                 .arg(v));
    return 0;
}

int clampTo(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

}  // namespace

// ---- Rules --------------------------------------------------------------------------

QString eventname(int type) { return type >= 0 && type < kEventTypes ? kNames[type] : QString(); }

// A name not in the table counts as Note Off, so callers get a valid type even for an empty cell.
int16_t findEvent(const QString& name) {
    for (int16_t t = 0; t < kEventTypes; ++t)
        if (name == kNames[t]) return t;
    return kNoteOff;
}

int statusBase(int type) { return type >= 0 && type < kEventTypes ? kBases[type] : 0; }

std::optional<EventColour> eventColour(const QString& name) {
    static const EventColour colours[kEventTypes] = {{255, 0, 0}, {0, 128, 0}, {192, 192, 0}, {0, 192, 192}, {192, 0, 192}};
    for (int t = 0; t < kEventTypes; ++t)
        if (name == kNames[t]) return colours[t];
    return std::nullopt;
}

int commentWidthFor(int rows) { return rows > kRowsBeforeNarrow ? kCommentNarrow : kCommentWide; }

// The time is held in three forms: the text to read, the sort key and the separate parts.
// eventFromRow reads the key and the parts, not the text, so they have to be written together.
SeqRow rowFromEvent(const SeqEvent& e) {
    SeqRow row;
    row[colTime] = timeText(e.hours, e.mins, e.secs, e.ms);
    row[colChan] = QString::number(e.channel);
    row[colEvent] = eventname(e.eventType);
    // Programs are shown from 1 and stored from 0: stored 0 is shown as 1, and storedData1 takes
    // the 1 off again.
    row[colData1] = QString::number(e.eventType == kProgramChange ? e.data1 + 1 : e.data1);
    row[colData2] = QString::number(e.data2);
    row[colComment] = e.comment;
    // Ten digits hold the largest 32-bit key, 2147483647, so keys from 0 up order the same as text
    // and as numbers: 7450 becomes 0000007450.
    row[colTimeFromZero] = padded(e.timeFromZero, 10);
    row[colHr] = QString::number(e.hours);
    row[colMin] = QString::number(e.mins);
    row[colSec] = QString::number(e.secs);
    row[colMs] = QString::number(e.ms);
    row[colMsg] = QString::number(e.status);
    return row;
}

int32_t storedData1(const SeqRow& row) {
    const int32_t shown = cellInt(row[colData1]);
    return isProgramChange(row) ? shown - 1 : shown;
}

// The row number serves only the log lines; the overload without one passes 0.
static SeqEvent eventFromRow(const SeqRow& row, int rowNumber) {
    SeqEvent e;
    e.channel = fitted<int16_t>(cellInt(row[colChan]), "channel", rowNumber);
    e.eventType = findEvent(row[colEvent]);
    const int32_t d1 = storedData1(row), d2 = cellInt(row[colData2]);
    // Each data value is stored twice, and each copy is fitted to its own field: 300 stays 300 in
    // data1 but becomes 0 in byte1.
    e.data1 = fitted<int16_t>(d1, "data 1", rowNumber);
    e.byte1 = fitted<uint8_t>(d1, "data 1 byte", rowNumber);
    e.data2 = fitted<int16_t>(d2, "data 2", rowNumber);
    e.byte2 = fitted<uint8_t>(d2, "data 2 byte", rowNumber);
    e.comment = row[colComment];
    e.timeFromZero = cellInt(row[colTimeFromZero]);
    e.hours = fitted<int16_t>(cellInt(row[colHr]), "hours", rowNumber);
    e.mins = fitted<int16_t>(cellInt(row[colMin]), "minutes", rowNumber);
    e.secs = fitted<int16_t>(cellInt(row[colSec]), "seconds", rowNumber);
    e.ms = fitted<int16_t>(cellInt(row[colMs]), "milliseconds", rowNumber);
    e.status = fitted<uint8_t>(cellInt(row[colMsg]), "status", rowNumber);
    return e;
}

SeqEvent eventFromRow(const SeqRow& row) { return eventFromRow(row, 0); }

// ---- The editor -----------------------------------------------------------------------

SeqEdit::SeqEdit() : rec_(makeRecordState(*this)) {}

SeqEdit::~SeqEdit() = default;

// ---- The window's life ----------------------------------------------------------------

void SeqEdit::loadWindow() {
    state_ = SeqEditState{};
    seqEditEvent_ = SeqEvent{};
    commentWidth_ = kCommentWide;
    positionText_ = QStringLiteral("00.0");
    gridLines_ = true;
    startOnInput_ = true;
    recordingShown_ = false;
    // Set before the signals go out, so a listener that calls ensureLoaded does not start the
    // reset over again.
    loaded_ = true;
    emit rowsReset();
    emit titleChanged(kUntitled);
    emit commentWidthChanged(commentWidth_);
    emit testPortChanged(state_.testPort);
}

// An editor already loaded keeps its rows and settings; only a closed one is reset.
void SeqEdit::ensureLoaded() {
    if (!loaded_) loadWindow();
}

void SeqEdit::showEditor() {
    WindowRegistry& reg = registry();
    // Marks a new opening, so that an unload still queued from an earlier close leaves this one
    // alone.
    ++opening_;
    reg.showWindow(WindowId::SeqEdit);
    emit placeWindow();
}

void SeqEdit::unloadWindow() {
    // The second test stops a nested call while the steps below are running, since hiding or
    // enabling windows can lead back here.
    if (!loaded_ || unloading_) return;
    unloading_ = true;
    // Each step that may fail is wrapped on its own, so a failing timer stop does not leave the
    // other windows disabled or the editor loaded.
    attempt([this] { stopEditTimers(); });
    state_.editorMode = kEditorNone;
    WindowRegistry& reg = registry();
    if (reg.windowShown(WindowId::seqManager))
        attempt([&] { reg.setWindowEnabled(WindowId::seqManager, true); });
    else
        declarations::enableAllWindows();
    // Cleared before the window is hidden: a closeRequest that arrives through the hiding then
    // returns true at once instead of closing again.
    loaded_ = false;
    attempt([&] { reg.hideWindow(WindowId::SeqEdit); });
    // The window may be running the handler that closed it: it goes once that is over.
    const uint32_t opening = opening_;
    // If the editor is closed at opening 3 and opened again before the event loop gets here,
    // opening_ is 4 and the window stays. The loaded_ test covers an editor that is loaded again
    // but not yet shown. With this object as context, Qt drops the call if the object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, opening] {
            if (opening_ == opening && !loaded_) registry().unloadWindow(WindowId::SeqEdit);
        },
        Qt::QueuedConnection);
    unloading_ = false;
}

// Returns whether the editor is closed. While recording or editing, the mode's own closing method
// decides, and the answer is read from loaded_, which unloadWindow clears.
bool SeqEdit::closeRequest() {
    if (!loaded_) return true;
    if (state_.editorMode == kEditorNone) {
        unloadWindow();
        return true;
    }
    if (state_.editorMode == kEditorRecord)
        closeRecordNew();
    else
        closeEditSeq();
    return !loaded_;
}

void SeqEdit::exitEditor() {
    declarations::enableAllWindows();
    closeRequest();
}

void SeqEdit::closeNow() {
    state_.closeAllowed = true;
    unloadWindow();
}

void SeqEdit::refuseClose() {
    state_.closeAllowed = false;
    emit focusList();
}

// ---- Opening --------------------------------------------------------------------------------

void SeqEdit::recMIDI() {
    // The rows are left as they are; newSequence empties them before it comes here. The other
    // windows are disabled last, so a failure to show the editor does not leave the user with
    // nothing enabled.
    ensureLoaded();
    try {
        state_.seqTitle.clear();
        state_.loadedTitle.clear();
        showEditor();
        state_.editorMode = kEditorRecord;
        declarations::disableAllWindows();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqEdit recMIDI"), QStringLiteral("Unable to setup record mode"),
                                kEditTitle);
    }
}

void SeqEdit::quickRecord() {
    // As recMIDI, but a failing step is skipped without a box and recording is armed at once.
    ensureLoaded();
    state_.seqTitle.clear();
    state_.loadedTitle.clear();
    attempt([this] { showEditor(); });
    // Set even when showing the editor failed, unlike in recMIDI, where the exception skips it.
    state_.editorMode = kEditorRecord;
    attempt([] { declarations::disableAllWindows(); });
    attempt([this] { startRecInput(); });
}

void SeqEdit::editMIDI(int16_t position) {
    ensureLoaded();
    try {
        // The throw leads to the catch below, so a bad position gets the same message box as any
        // other failure to open.
        if (!isSequence(show(), position)) throw std::out_of_range("no sequence at that library position");
        fillFromArray(position);
        const SeqDirEntry& entry = show().seqDirectory.at(static_cast<std::size_t>(position));
        state_.seqTitle = entry.title;
        state_.seqPath = entry.path;
        state_.editSlot = position;
        emit titleChanged(state_.seqTitle);
        showEditor();
        state_.editorMode = kEditorEdit;
        // Keeps the title as it was opened; setTitle changes only seqTitle, so the two can differ
        // afterwards.
        state_.loadedTitle = entry.title;
        declarations::disableAllWindows();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqEdit editMIDI"),
                                QStringLiteral("Incorrect Parameters to start Edit Mode"), kEditTitle);
    }
}

void SeqEdit::setTitle(const QString& title) {
    state_.seqTitle = title;
    // Only the signal carries the substitute name; the state keeps the empty title, so an untitled
    // sequence can still be told apart.
    emit titleChanged(title.isEmpty() ? kUntitled : title);
}

// ---- Rows -----------------------------------------------------------------------------------------

SeqRow SeqEdit::rowFromEditEvent() const {
    // Every way into a row holds its values to what the row's record can
    // store and the wire can carry.
    const SeqEvent& e = seqEditEvent_;
    SeqEvent held = e;
    held.hours = static_cast<int16_t>(std::max<int>(e.hours, 0));
    held.mins = static_cast<int16_t>(clampTo(e.mins, 0, 59));
    held.secs = static_cast<int16_t>(clampTo(e.secs, 0, 59));
    held.ms = static_cast<int16_t>(clampTo(e.ms, 0, 999));
    held.channel = static_cast<int16_t>(clampTo(e.channel, 1, 16));
    held.data1 = static_cast<int16_t>(clampTo(e.data1, 0, 127));
    held.data2 = static_cast<int16_t>(clampTo(e.data2, 0, 127));
    // Computed in 64 bits because the hours can exceed a 32-bit key: 1 min 2 s 500 ms gives 62500,
    // but 597 hours give 2149200000, which is cut to 2147483647. Times beyond about 596.5 hours
    // therefore share one key.
    const int64_t key = int64_t{held.ms} + held.secs * 1000LL + held.mins * 60000LL + held.hours * 3600000LL;
    held.timeFromZero = static_cast<int32_t>(std::min<int64_t>(key, std::numeric_limits<int32_t>::max()));
    SeqRow row = rowFromEvent(held);
    if (eventname(e.eventType).isEmpty()) {
        // No name of the five: the status byte stands as the dialog gave it.
        row[colMsg] = QString::number(e.status);
    } else {
        // Worked out from the type and the held channel, whatever status the event carried, so the
        // three cannot disagree: Control Change on channel 16 gives 176 + 16 - 1 = 191.
        row[colMsg] = QString::number(statusBase(e.eventType) + held.channel - 1);
    }
    return row;
}

void SeqEdit::addEvent() {
    state_.rows.push_back(rowFromEditEvent());
    // The new row is selected before sorting; sortEvents then announces whatever index the
    // selection has once the rows are in order.
    state_.selected = rowCount() - 1;
    sortEvents();
    state_.seqChanged = true;
    sizeCommentColumn();
}

// The row counts from 1, as the dialog is given it, while selected counts from 0. The number of
// rows stays the same, so the comment column needs no new width.
void SeqEdit::changeEvent(int32_t row) {
    if (row < 1 || row > rowCount()) {
        writeLog("zel.sequences", LogLevel::Warning,
                 QStringLiteral("Sequence editor: no row %1 to change; the event is dropped").arg(row));
        return;
    }
    state_.rows[static_cast<std::size_t>(row - 1)] = rowFromEditEvent();
    state_.selected = row - 1;
    sortEvents();
    state_.seqChanged = true;
}

void SeqEdit::sortEvents() {
    try {
        seqfn::sortByKey(state_);
        // The rows are announced first, so a listener already has the new order when the index
        // arrives. If the sort throws, neither signal goes out.
        emit rowsReset();
        emit selectionChanged(state_.selected);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqEdit sortEvents"), QStringLiteral("Sequence List Sort Unsuccessful"),
                                kEditTitle);
    }
}

void SeqEdit::selectRow(int row) {
    // A row outside 1 to the row count, such as 0, clears the selection.
    const int index = row >= 1 && row <= rowCount() ? row - 1 : -1;
    // Also ends the echo when a listener answers selectionChanged by selecting the same row again.
    if (index == state_.selected) return;
    state_.selected = index;
    emit selectionChanged(index);
}

// Unlike addEvent, this neither sorts nor selects nor sets seqChanged. Only the first new index is
// announced, so a view need not read the whole list again.
void SeqEdit::appendRow(SeqRow row) {
    state_.rows.push_back(std::move(row));
    emit rowsAppended(rowCount() - 1);
}

void SeqEdit::fillFromArray(int16_t position) {
    // Looked up before anything is cleared: a bad position throws and leaves the old rows in
    // place.
    const std::vector<SeqEvent>* events = sequenceEvents(show(), position);
    if (!events) throw std::out_of_range("no sequence at that library position");
    state_.rows.clear();
    state_.selected = -1;
    commentWidth_ = kCommentWide;
    for (std::size_t i = kFirstEvent; i < events->size(); ++i) {
        // A copy, so holding values to range changes what is shown and not the library's record.
        SeqEvent e = (*events)[i];
        // A record from a file may hold what the list would never make:
        // such a value is held to what a row can carry, and the log says so.
        const int lo1 = 0, hi1 = 127;
        if (e.data1 < lo1 || e.data1 > hi1 || e.data2 < 0 || e.data2 > 127 || e.channel < 1 || e.channel > 16) {
            writeLog("zel.sequences", LogLevel::Warning,
                     QStringLiteral("Sequence editor: event %1 holds values out of range; shown held to range")
                         .arg(i - kFirstEvent + 1));
            e.data1 = static_cast<int16_t>(clampTo(e.data1, lo1, hi1));
            e.data2 = static_cast<int16_t>(clampTo(e.data2, 0, 127));
            e.channel = static_cast<int16_t>(clampTo(e.channel, 1, 16));
        }
        state_.rows.push_back(rowFromEvent(e));
        if (rowCount() == kRowsBeforeNarrow) commentWidth_ = kCommentNarrow;
    }
    emit rowsReset();
    emit selectionChanged(-1);
    emit commentWidthChanged(commentWidth_);
}

void SeqEdit::convertList() {
    // The first kFirstEvent entries stay default-made, matching the offset at which fillFromArray
    // starts reading: row 1 goes to index kFirstEvent. The array is built aside and moved in at
    // the end, so an exception on the way leaves the former one whole.
    std::vector<SeqEvent> out(state_.rows.size() + kFirstEvent);
    for (std::size_t r = 0; r < state_.rows.size(); ++r)
        out[r + kFirstEvent] = eventFromRow(state_.rows[r], static_cast<int>(r + 1));
    seqSaveArray_ = std::move(out);
}

void SeqEdit::setCommentWidth(int twips) {
    if (twips == commentWidth_) return;
    commentWidth_ = twips;
    emit commentWidthChanged(twips);
}

void SeqEdit::sizeCommentColumn() { setCommentWidth(commentWidthFor(rowCount())); }

void SeqEdit::auditionEvent() {
    if (state_.selected < 0 || state_.selected >= rowCount()) return;
    const SeqRow& row = state_.rows[static_cast<std::size_t>(state_.selected)];
    // Sends the stored value, not the shown one: a Program Change shown as 5 goes out with data 4.
    const int32_t status = cellInt(row[colMsg]), data1 = storedData1(row), data2 = cellInt(row[colData2]);
    // Only a status byte and two data bytes reach the wire.
    if (status < 128 || status > 255 || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127) {
        writeLog("zel.sequences", LogLevel::Warning,
                 QStringLiteral("Sequence editor: row %1 is no MIDI message (%2 %3 %4); not sent")
                     .arg(state_.selected + 1)
                     .arg(status)
                     .arg(data1)
                     .arg(data2));
        return;
    }
    attempt([&] { win<Imidiout>().MIDISendNow(status, data1, data2, state_.testPort); });
}

// With withValues false the row serves as a pattern for a new event: channel, type and time are
// kept, data and comment emptied. The status and the time key are not taken over, because
// rowFromEditEvent derives both from the other fields.
void SeqEdit::fillEditEventFromRow(int row, bool withValues) {
    if (row < 1 || row > rowCount()) return;
    const SeqRow& r = state_.rows[static_cast<std::size_t>(row - 1)];
    SeqEvent& e = seqEditEvent_;
    // A cell that does not convert leaves its field as it was.
    const auto take = [](const QString& cell, int16_t& field) {
        bool ok = false;
        const double v = cell.trimmed().toDouble(&ok);
        // The range is tested on the double before converting, so a cell of 40000, too large for
        // 16 bits, leaves the field alone just as a cell of letters does.
        if (ok && v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max())
            field = static_cast<int16_t>(cellInt(cell));
    };
    take(r[colChan], e.channel);
    e.eventType = findEvent(r[colEvent]);
    take(r[colHr], e.hours);
    take(r[colMin], e.mins);
    take(r[colSec], e.secs);
    take(r[colMs], e.ms);
    if (withValues) {
        take(r[colData1], e.data1);
        take(r[colData2], e.data2);
        e.comment = r[colComment];
    } else {
        e.data1 = 0;
        e.data2 = 0;
        e.comment.clear();
    }
}

void SeqEdit::fillEditEventDefaults() {
    SeqEvent& e = seqEditEvent_;
    e.channel = 1;
    e.eventType = kNoteOn;
    e.hours = e.mins = e.secs = e.ms = 0;
    e.data1 = e.data2 = 0;
    e.comment.clear();
}

void SeqEdit::setTestPort(const QString& port) {
    // Anything but a capital B means port A, so the state never holds a third value.
    const QString p = port == QLatin1String("B") ? QStringLiteral("B") : QStringLiteral("A");
    if (p == state_.testPort) return;
    state_.testPort = p;
    emit testPortChanged(p);
}

void SeqEdit::setGridLines(bool on) {
    if (on == gridLines_) return;
    gridLines_ = on;
    emit gridLinesChanged(on);
}

void SeqEdit::setPositionText(const QString& text) {
    positionText_ = text;
    emit positionChanged(text);
}

void SeqEdit::setRecordingShown(bool on) {
    if (on == recordingShown_) return;
    recordingShown_ = on;
    emit recordingChanged(on);
}

// ---- Commands ----------------------------------------------------------------------------------

void SeqEdit::clearSequenceAsk() {
    const MsgAnswer answer = declarations::msgBox(QStringLiteral("Really clear entire sequence?"), MsgIcon::Question,
                                                  MsgButtons::YesNo, QStringLiteral("Clear Sequence"));
    if (answer == MsgAnswer::Yes) newSequence();
}

void SeqEdit::newSequence() {
    state_.rows.clear();
    state_.selected = -1;
    emit rowsReset();
    emit selectionChanged(-1);
    state_.seqChanged = false;
    // recMIDI clears the title too but sends no titleChanged when the editor is already loaded, so
    // the window learns of it here.
    setTitle(QString());
    state_.loadedTitle.clear();
    recMIDI();
    setCommentWidth(kCommentWide);
}

// The caller fills seqEditEvent_ first, and the dialog learns its mode before it is shown. The row
// counts from 1 and is ignored when adding.
void SeqEdit::openDialog(bool add, int row) {
    WindowRegistry& reg = registry();
    if (add)
        win<IseqDiag>().seqAddMode();
    else
        win<IseqDiag>().seqEditMode(row);
    reg.showWindow(WindowId::seqDiag);
    // The list is disabled while the dialog is open, so the row number handed over is not made
    // stale by edits in the window.
    attempt([&] { reg.setWindowEnabled(WindowId::SeqEdit, false); });
    attempt([&] { reg.setWindowEnabled(WindowId::seqDiag, true); });
}

// A new event starts at the selected row's time, channel and type; with nothing selected it is a
// Note On for channel 1 at time 0.
void SeqEdit::insertEvent() {
    if (state_.selected >= 0 && state_.selected < rowCount())
        fillEditEventFromRow(state_.selected + 1, false);
    else
        fillEditEventDefaults();
    openDialog(true, 0);
}

void SeqEdit::editEvent() {
    if (state_.selected < 0 || state_.selected >= rowCount()) return;
    fillEditEventFromRow(state_.selected + 1, true);
    openDialog(false, state_.selected + 1);
}

void SeqEdit::deleteEvent() {
    if (state_.selected < 0 || state_.selected >= rowCount()) return;
    state_.rows.erase(state_.rows.begin() + state_.selected);
    // After the erase the old index would point at the following row, or past the end, so a second
    // delete would remove an event the user did not choose.
    state_.selected = -1;
    emit rowsReset();
    emit selectionChanged(-1);
    state_.seqChanged = true;
    emit focusList();
    sizeCommentColumn();
}

void SeqEdit::allNotesOff() {
    attempt([] { win<Imidiout>().ALLNOTESOFF(); });
}

}  // namespace zel::sequences
