// Recording from MIDI input and test playback of the list editor, and the
// entry points of the sequence functions and the sweep generator.
//
// Both run on the editor's own clock: a 1 ms tick that reads the platform
// clock afresh (so a late tick never accumulates drift) and a 20 ms tick for
// the position box. Recorded times come from the input's own stamps, taken
// when the backend delivered each message, relative to a base on the same
// clock: a busy UI thread delays a row, never moves it.
#include "api/imidiin.h"
#include "api/imidiout.h"
#include "core/declarations.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/mididefinitions.h"
#include "platform/platform.h"
#include "platform/timecritical.h"
#include "platform/timers.h"
#include "sequences/seqedit.h"
#include "sequences/seqfunctions.h"

#include <cmath>

namespace zel::sequences {

namespace {
const QString kZero = QStringLiteral("00.0");

// A recorded message as its row: its time from the recording's start, its
// channel and status name, a program shown 1-based, its status byte.
SeqRow recordedRow(int32_t status, int32_t data1, int32_t data2, int64_t t) {
    SeqRow row;
    setRowTime(row, t);
    row[colChan] = QString::number(status % 16 + 1);
    row[colEvent] = MIDIDefinitions::statusName(status);
    row[colData1] = QString::number(row[colEvent] == eventname(kProgramChange) ? data1 + 1 : data1);
    row[colData2] = QString::number(data2);
    row[colMsg] = QString::number(status);
    return row;
}
}  // namespace

struct SeqEdit::RecordState {
    std::unique_ptr<PeriodicTimer> tmrMIDI;      // 1 ms: the clock, and test playback's sends
    std::unique_ptr<PeriodicTimer> tmrTimeDisp;  // 20 ms: the position box
    bool seqRecording = false;
    bool clockRunning = false;  // recordBase is valid
    int32_t recordBase = 0;     // the input's clock time that is the recording's time 0
    double clockNowMs = 0;
    double clockOffset = 0;
    int32_t playPosition = 0;
    int nextRow = 0;            // 1-based row that test playback sends next
    bool toldUnsendable = false;
};

SeqEdit::RecordState* SeqEdit::makeRecordState(SeqEdit& editor) {
    auto* r = new RecordState;
    r->tmrMIDI = platform().timers().createPeriodic();
    r->tmrTimeDisp = platform().timers().createPeriodic();
    r->tmrMIDI->setInterval(1);
    r->tmrTimeDisp->setInterval(20);
    r->tmrMIDI->setHandler([&editor] {
        const TimeCriticalScope scope("sequence editor clock");
        editor.clockTick(editor.clockNow());
    });
    r->tmrTimeDisp->setHandler([&editor] {
        const TimeCriticalScope scope("sequence editor display");
        editor.displayTick();
    });
    return r;
}

void SeqEdit::RecordStateDeleter::operator()(RecordState* r) const {
    if (!r) return;
    r->tmrMIDI->setEnabled(false);
    r->tmrTimeDisp->setEnabled(false);
    delete r;
}

double SeqEdit::clockNow() const {
    return static_cast<double>(platform().clock().now().count()) / 1e6;
}

bool SeqEdit::seqRecording() const { return rec_->seqRecording; }
bool SeqEdit::clockRunning() const { return rec_->clockRunning; }
bool SeqEdit::testPlaying() const { return !rec_->seqRecording && rec_->tmrMIDI->enabled(); }
int32_t SeqEdit::playPosition() const { return rec_->playPosition; }

void SeqEdit::stopEditTimers() {
    rec_->tmrMIDI->setEnabled(false);
    rec_->tmrTimeDisp->setEnabled(false);
    rec_->seqRecording = false;
    setRecordingShown(false);
}

// ---- Recording ---------------------------------------------------------------------------

void SeqEdit::startRecInput() {
    try {
        stopPressed();
        rec_->tmrTimeDisp->setEnabled(false);
        rec_->tmrMIDI->setEnabled(false);
        if (!state_.rows.empty()) {
            const MsgAnswer answer = declarations::msgBox(QStringLiteral("Really clear entire sequence?"),
                                                          MsgIcon::Question, MsgButtons::YesNo,
                                                          QStringLiteral("Clear Sequence"));
            if (answer != MsgAnswer::Yes) return;
            newSequence();
        }
        rec_->seqRecording = true;
        rec_->clockRunning = false;
        setRecordingShown(true);
        setPositionText(kZero);
        if (!startOnInput_) startRecordClock();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqEdit startRecInput"),
                                QStringLiteral("At least one parameter failed to create"), QStringLiteral("Record MIDI"));
    }
}

void SeqEdit::startRecordClock() {
    RecordState& r = *rec_;
    r.clockNowMs = clockNow();
    r.clockOffset = -r.clockNowMs;
    r.playPosition = 0;
    r.tmrTimeDisp->setEnabled(true);
    r.tmrMIDI->setEnabled(true);
    r.clockRunning = true;
    r.recordBase = win<Imidiin>().getCurrentTime();
}

void SeqEdit::recIncoming(int32_t status, int32_t data1, int32_t data2, int32_t timestamp) {
    if (!rec_->seqRecording) return;
    if (!rec_->clockRunning) {
        attempt([&] { startRecordClock(); });
        rec_->recordBase = timestamp;
    }
    // The input's stamps are 32-bit ms; the difference is taken as such, so
    // a wrap of its clock during a take does not jump the times. A stamp
    // before the base is written as time 0.
    const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(timestamp) - static_cast<uint32_t>(rec_->recordBase));
    appendRow(recordedRow(status, data1, data2, t));
    selectRow(rowCount());
    if (rowCount() == kRowsBeforeNarrow) setCommentWidth(kCommentNarrow);
    state_.seqChanged = true;
}

// ---- The clock ---------------------------------------------------------------------------

void SeqEdit::clockTick(double nowMs) {
    RecordState& r = *rec_;
    r.clockNowMs = nowMs;
    r.playPosition = static_cast<int32_t>(std::nearbyint(r.clockNowMs + r.clockOffset));
    if (r.seqRecording) return;
    if (r.nextRow >= 1 && r.nextRow <= rowCount() &&
        cellNumber(state_.rows[static_cast<size_t>(r.nextRow - 1)][colTimeFromZero]) > r.playPosition)
        return;
    playnote();
}

void SeqEdit::displayTick() { setPositionText(secondsText(rec_->playPosition)); }

void SeqEdit::endPlayback() {
    rec_->tmrMIDI->setEnabled(false);
    rec_->tmrTimeDisp->setEnabled(false);
    setPositionText(kZero);
}

void SeqEdit::playnote() {
    RecordState& r = *rec_;
    if (r.nextRow < 1 || r.nextRow > rowCount()) {
        endPlayback();
        return;
    }
    for (;;) {
        const SeqRow& row = state_.rows[static_cast<size_t>(r.nextRow - 1)];
        const QString key = row[colTimeFromZero];
        const int32_t status = cellInt(row[colMsg]), data1 = storedData1(row), data2 = cellInt(row[colData2]);
        // A short message is all a row can send: a recorded System Exclusive
        // row has only its first byte and is left out, as is any row whose
        // cells are no MIDI message.
        if (status >= 128 && status <= 255 && status != 0xF0 && data1 >= 0 && data1 <= 127 && data2 >= 0 && data2 <= 127) {
            attempt([&] { win<Imidiout>().MIDISendNow(status, data1, data2, state_.testPort); });
        } else if (!r.toldUnsendable) {
            r.toldUnsendable = true;
            writeLog("zel.sequences", LogLevel::Warning,
                     QStringLiteral("Sequence editor: row %1 is no short MIDI message (%2 %3 %4); test playback "
                                    "leaves such rows out")
                         .arg(r.nextRow)
                         .arg(status)
                         .arg(data1)
                         .arg(data2));
        }
        selectRow(r.nextRow);
        ++r.nextRow;
        if (r.nextRow > rowCount()) {
            endPlayback();
            return;
        }
        if (cellNumber(state_.rows[static_cast<size_t>(r.nextRow - 1)][colTimeFromZero]) != cellNumber(key)) return;
    }
}

// ---- Test playback and Stop ----------------------------------------------------------------

void SeqEdit::testPlay() {
    if (state_.rows.empty()) return;
    // With no row selected the take plays from its first row.
    const int start = state_.selected >= 0 && state_.selected < rowCount() ? state_.selected + 1 : 1;
    RecordState& r = *rec_;
    const double startKey = cellNumber(state_.rows[static_cast<size_t>(start - 1)][colTimeFromZero]);
    r.clockNowMs = clockNow();
    r.clockOffset = startKey - r.clockNowMs;
    r.playPosition = static_cast<int32_t>(std::nearbyint(startKey));
    r.toldUnsendable = false;
    r.tmrMIDI->setEnabled(true);
    r.tmrTimeDisp->setEnabled(true);
    r.nextRow = start;
    selectRow(start);
    emit focusList();
}

void SeqEdit::stopPressed() {
    RecordState& r = *rec_;
    if (r.seqRecording) {
        setRecordingShown(false);
        stopEditTimers();
        emit focusList();
    } else if (r.tmrMIDI->enabled()) {
        stopEditTimers();
        attempt([] { win<Imidiout>().ALLNOTESOFF(); });
        emit focusList();
    } else {
        if (!state_.rows.empty()) {
            selectRow(1);
            setPositionText(kZero);
        }
        emit focusList();
    }
}

// ---- The sweep generator and the functions window ----------------------------------------------

void SeqEdit::seqGenerate(int32_t numSteps, int32_t sweepMs, int16_t channel, int16_t controller, int16_t startVal,
                          int16_t endVal, bool merge, double stepSize) {
    if (!merge && !state_.rows.empty()) {
        const MsgAnswer answer =
            declarations::msgBox(QStringLiteral("This will clear current sequence. Are you sure?"), MsgIcon::Question,
                                 MsgButtons::YesNo, QStringLiteral("Clear Sequence?"));
        if (answer != MsgAnswer::Yes) return;
        state_.rows.clear();
        state_.selected = -1;
    }
    seqfn::Sweep sweep;
    sweep.numSteps = numSteps;
    sweep.sweepMs = sweepMs;
    sweep.channel = channel;
    sweep.controller = controller;
    sweep.startVal = startVal;
    sweep.endVal = endVal;
    sweep.merge = merge;
    sweep.stepSize = static_cast<int>(std::nearbyint(stepSize));
    bool badParameter = false;
    const SeqRows rows = seqfn::sweepRows(sweep, &badParameter);
    if (badParameter)
        declarations::showError(QStringLiteral("seqEdit seqGenerate"),
                                QStringLiteral("A passed parameter was incorrect. Sequence may be invalid."), kEditTitle);
    seqfn::addRows(state_, rows);
    emit rowsReset();
    emit selectionChanged(state_.selected);
    sizeCommentColumn();
}

void SeqEdit::openFunctions() {
    // The window fills its times from the first and the last row as it loads.
    if (state_.rows.empty()) return;
    registry().showWindow(WindowId::midiFx);
}

void SeqEdit::openGenerator() { registry().showWindow(WindowId::seqGen); }

}  // namespace zel::sequences
