/*
 * Holds the display state of the sequence players for the selected cue and writes the operator's
 * choices back into the show. updateSeqView merges two sources for a player, the engine's live
 * state and the cue's stored assignment, with a playing sequence taking precedence, and then
 * announces the result through changed. Stop choices and added sequences go through assign and
 * then afterStore, which redraws the rows. The selected cue is looked up again on each call, so
 * the panel follows the selection without storing it.
 */
#include "sequences/seqplayerwindow.h"

#include "api/iseqedit.h"
#include "api/iseqmanager.h"
#include "api/iexpandedview.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "sequences/library.h"
#include "sequences/midiseq.h"

#include <cmath>
#include <memory>

namespace zel::sequences {

namespace {

// The one panel lives in this slot. playerPanel fills it on first use and resetPlayerPanel empties
// it, which ends the life of references handed out earlier.
std::unique_ptr<SeqPlayerPanel>& panelSlot() {
    static std::unique_ptr<SeqPlayerPanel> panel;
    return panel;
}

// Gives null when the registered component is missing or of another type, so callers test it
// before use.
MidiSeqEngine* engine() { return dynamic_cast<MidiSeqEngine*>(registry().component(WindowId::midiSeq)); }

// The selected cue, or null when the selection names no cue.
CueRecord* selectedCue() {
    Show& s = show();
    const int16_t c = cuePositions().selectedCue;
    if (c < 0 || static_cast<std::size_t>(c) >= s.cueList.size()) return nullptr;
    return &s.cueList[static_cast<std::size_t>(c)];
}

// Pads to two digits and does not cut: 7 becomes "07", 123 stays "123".
QString twoDigits(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

// Rounds to the nearest second, with halves going to the even one in the default rounding mode:
// 2500 ms gives 00:02 and 3500 ms gives 00:04. A length of 125400 ms becomes 125 s and reads
// "00:00 / 02:05".
QString assignedTimeText(int32_t lengthMs) {
    const auto secs = static_cast<int64_t>(std::nearbyint(lengthMs / 1000.0));
    return QStringLiteral("00:00 / ") + twoDigits(secs / 60) + QLatin1Char(':') + twoDigits(secs % 60);
}

SeqPlayerPanel& playerPanel() {
    auto& p = panelSlot();
    if (!p) p = std::make_unique<SeqPlayerPanel>();
    return *p;
}

void resetPlayerPanel() { panelSlot().reset(); }

SeqPlayerPanel::SeqPlayerPanel() {
    // The engine is looked up once for its signals. If there is none at this moment, no connection
    // is made and redraws come from direct calls alone.
    if (MidiSeqEngine* e = engine()) {
        connect(e, &MidiSeqEngine::seqViewUpdate, this, [this] { updateSeqView(); });
        // A player started by its own loop or by the editor shows its playing look too.
        connect(e, &MidiSeqEngine::playerStarted, this, [this] { updateSeqView(); });
    }
}

// ---- drawing ----------------------------------------------------------------------

void SeqPlayerPanel::drawUnassigned(int p) { at(p) = PlayerRow{}; }

void SeqPlayerPanel::updateSeqView() {
    const Show& s = show();
    const CueRecord* c = selectedCue();
    caption_ = QStringLiteral("MIDI Sequence Players - Cue ") + (c ? c->cueNumber : QString());
    const int16_t r = c ? c->seqRow : 0;
    const MidiSeqEngine* e = engine();
    for (int p = 1; p <= kPanelPlayers; ++p) {
        const SeqPlayerView v = e ? e->playerState(static_cast<int16_t>(p)) : SeqPlayerView{};
        // Row 0 means the cue has no assignments. The player is the first index and the row the
        // second, and both are checked against the table before the cell is read.
        const bool rowOk = r > 0 && r < s.cueSeqPlayers.size2() && p < s.cueSeqPlayers.size1();
        const SeqAssignment a = rowOk ? s.cueSeqPlayers(p, r) : SeqAssignment{};
        PlayerRow& row = at(p);
        // Tested first, so a running player keeps its Stop button whichever cue is selected, even
        // one that assigns it nothing.
        if (v.playing) {
            // The time box is left to the players' display tick.
            const QString time = row.look == RowLook::Playing ? row.time : v.timeText;
            // The reset wipes the old time, which is why it was copied beforehand; it is put back
            // below when the engine has no time text.
            row = PlayerRow{};
            row.look = RowLook::Playing;
            row.name = v.title + (v.loop ? QStringLiteral(" [Loop]") : QString());
            row.port = v.port;
            row.portEnabled = false;
            row.action = a.action;
            row.actionEnabled = false;
            row.seqEnabled = a.action != kActionStop;
            row.button = QStringLiteral("Stop");
            row.buttonEnabled = true;
            row.time = v.timeText.isEmpty() ? time : v.timeText;
            row.timeColour = TimeColour::Playing;
        } else if (!rowOk) {
            drawUnassigned(p);
        } else if (a.action == kActionStop) {
            // A stop is recognised by its action alone. setPlayerAction stores it with sequence 0,
            // so a test of the sequence would show it as unassigned.
            row = PlayerRow{};
            row.look = RowLook::AssignedStop;
            row.name = kStopName;
            row.port = a.port;
            row.portEnabled = false;
            row.action = kActionStop;
            row.seqEnabled = false;
        } else if (a.sequence != 0) {
            row = PlayerRow{};
            row.look = RowLook::AssignedPlay;
            const SeqDirEntry* d = isSequence(s, a.sequence) ? &s.seqDirectory[static_cast<std::size_t>(a.sequence)]
                                                             : nullptr;
            row.name = d ? d->title : QString();
            row.port = a.port;
            row.action = a.action;
            row.buttonEnabled = true;
            // A position the library does not know leaves the name empty and the time at "00:00 /
            // 00:00".
            row.time = assignedTimeText(d ? d->lengthMs : 0);
            row.timeColour = TimeColour::Assigned;
        } else {
            drawUnassigned(p);
        }
    }
    emit changed();
}

// ---- the operator's choices --------------------------------------------------------

void SeqPlayerPanel::portChosen(int16_t p, int16_t port) {
    // Kept in the row alone for now; the port reaches the show when setPlayerAction or
    // addSeqToPlyr stores it.
    at(p).port = port;
    emit changed();
}

void SeqPlayerPanel::actionChosen(int16_t p, int16_t action) {
    PlayerRow& row = at(p);
    // The row is updated before anything is stored, because setPlayerAction takes the action and
    // port from it.
    row.action = action;
    // Stop needs no sequence and is therefore stored at once. The other actions wait in the row
    // unless the cue already has a player row.
    if (action == kActionStop) {
        row.look = RowLook::AssignedStop;
        row.seqEnabled = false;
        row.name = kStopName;
        row.portEnabled = false;
        row.buttonEnabled = false;
        emit changed();
        setPlayerAction(p);
        return;
    }
    row.seqEnabled = true;
    row.portEnabled = true;
    row.buttonEnabled = !row.name.isEmpty();
    emit changed();
    CueRecord* c = selectedCue();
    if (!c || c->seqRow == 0) return;  // kept in the list for the assignment to come
    Show& s = show();
    SeqAssignment& a = s.cueSeqPlayers(p, c->seqRow);
    if (a.action == kActionStop) {
        // The removal redraws the row unassigned, showing Play.
        win<ImidiSeq>().removeSeq(p);
        return;
    }
    a.action = action;
}

// had says whether the cell held an assignment before the store, which decides between editing and
// adding in the expanded view.
void SeqPlayerPanel::afterStore(bool had) {
    updateSeqView();
    if (!settings().expandedView) return;
    if (had) win<IExpandedView>().editexpanded();
    else win<IExpandedView>().addexpanded();
}

void SeqPlayerPanel::setPlayerAction(int16_t p) {
    CueRecord* c = selectedCue();
    if (!c) return;
    Show& s = show();
    // A stop that is already stored needs no second assign or redraw.
    if (c->seqRow != 0 && s.cueSeqPlayers(p, c->seqRow).action == kActionStop) return;
    // Read before assign overwrites the cell; afterwards the old sequence would be gone.
    const bool had = c->seqRow != 0 && s.cueSeqPlayers(p, c->seqRow).sequence != 0;
    SeqAssignment a = c->seqRow != 0 ? s.cueSeqPlayers(p, c->seqRow) : SeqAssignment{};
    a.action = row(p).action;
    a.port = row(p).port;
    // Choosing Stop drops the sequence that was linked to this player.
    a.sequence = 0;
    assign(s, cuePositions().selectedCue, p, a);
    afterStore(had);
}

void SeqPlayerPanel::addSeqToPlyr(int16_t p, int16_t k) {
    CueRecord* c = selectedCue();
    // Thrown and not ignored, so that the manager's addToSeq reports the failure and keeps its
    // window open.
    if (!c) throw std::out_of_range("no cue is selected");
    Show& s = show();
    bool had = false;
    SeqAssignment a;
    if (c->seqRow != 0) {
        a = s.cueSeqPlayers(p, c->seqRow);
        // A stop or loop counts as an earlier assignment even with sequence 0; another action
        // counts only with a sequence.
        had = a.action == kActionStop || a.action == kActionLoop || a.sequence != 0;
    }
    a.sequence = k;
    // The operator's choices are taken from the row before afterStore redraws it.
    a.action = row(p).action;
    a.port = row(p).port;
    assign(s, cuePositions().selectedCue, p, a);
    afterStore(had);
}

void SeqPlayerPanel::seqAdd(int16_t p) {
    const CueRecord* c = selectedCue();
    if (!c) return;
    if (c->cueNumber == QLatin1String(kHeaderCueNumber)) {
        declarations::msgBox(kHeaderCueRefusal, MsgIcon::Critical, MsgButtons::OK, QStringLiteral("MIDI Sequence"));
        return;
    }
    // Opens the manager in assign mode; the sequence picked there comes back through addSeqToPlyr.
    win<IseqManager>().addSeqToCue(p, cuePositions().selectedCue);
}

void SeqPlayerPanel::editOrStop(int16_t p) {
    MidiSeqEngine* e = engine();
    // One button has two meanings, and stopping comes first: while the player runs, the cue's
    // assignment is not consulted.
    if (e && e->playerState(p).playing) {
        e->stopSeqPlayer(p);
        updateSeqView();
        return;
    }
    const CueRecord* c = selectedCue();
    if (!c || c->seqRow == 0) return;
    const int16_t k = show().cueSeqPlayers(p, c->seqRow).sequence;
    if (k == 0) return;  // the button is off then: the editor is never asked for sequence 0
    // The editor may not be built: its placeholder says so in the log.
    attempt([k] { win<ISeqEdit>().editMIDI(k); });
}

}  // namespace zel::sequences
