/*
 * Writes what the operator entered in the cue editor into the show, for a new, an inserted or an
 * edited cue. The three entry points differ only in the mode they hand to one commit routine. It
 * first settles trigger and timecode conflicts, which can still turn the commit down, then fills
 * the cue's slot, the trigger tables, the link and the prev/next chain, and last brings the cue
 * list and module windows into line. The order matters: later steps read fields that earlier ones
 * stored. An exception in any step ends in one handler that reports the failure by mode and closes
 * the editor.
 */
#include "cues/cuecommit.h"
#include "api/iclist.h"
#include "api/iexpandedview.h"
#include "core/attempt.h"

#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "api/icomments.h"
#include "api/idsplayer.h"
#include "api/imidicontrol.h"
#include "api/imsc.h"
#include "api/iwavplayer.h"
#include "api/iexttrig.h"
#include "api/imidiseq.h"
#include "api/iserial.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuemodules.h"
#include "cues/engine/cuenumber.h"
#include "cues/engine/cuerows.h"
#include "cues/edit.h"
#include "cues/editstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <cmath>

namespace zel {

namespace cuecommit {

// Slot 0 stands for "no cue" in the map, so a result of 0 means the trigger is free or already
// belongs to `self`. With noteCue 7, self 7 gives 0 and self 0 gives 7. A number outside the map,
// such as the -1 of a list without a selection, throws from at().
int16_t triggerHolder(const Show& s, int trigType, int number, int16_t self) {
    const MidiTrigEntry& entry = s.midiTrigMap.at(static_cast<std::size_t>(number));
    const int16_t holder = trigType == 1 ? entry.noteCue : trigType == 2 ? entry.pcCue : 0;
    return holder == self ? 0 : holder;
}

QString conflictQuestion(int trigType, const QString& shown, const QString& holderNumber) {
    // The Note On text has two blanks after its bracket, the other one.
    const QString head = trigType == 1 ? QStringLiteral("MIDI Trigger: Note On [") + shown + QStringLiteral("]  ")
                                       : QStringLiteral("MIDI Trigger: Program Change [") + shown + QStringLiteral("] ");
    return head + QStringLiteral("is currently assigned to Cue ") + holderNumber +
           QStringLiteral(". Do you wish to continue and overwrite this trigger?");
}

// Compares text, not values, so "5" does not match "5.0"; a caller has to bring typed text into
// the stored format first. Slots are searched in storage order, not in running order.
int16_t findCueNumber(const Show& s, const QString& number) {
    for (std::size_t slot = 0; slot < s.cueList.size(); ++slot)
        if (s.cueList[slot].cueNumber == number) return static_cast<int16_t>(slot);
    return -1;
}

}  // namespace cuecommit

namespace {


// The cue list's "Link Time:" box: the shortest decimal and "s", or "0".
QString linkTimeBoxText(float seconds) {
    if (seconds == 0) return QStringLiteral("0");
    // Seven significant digits hide the noise of widening a float: 0.1f shows as "0.1s", not as
    // 0.1000000015.
    return QString::number(static_cast<double>(seconds), 'g', 7) + QLatin1Char('s');
}

// The module windows an insert refreshes, in this order (those of the cue
// list's module refresh without the mixer, the wave players shown whether
// or not sound is available).
void refreshModulesAfterInsert() {
    cuemodules::forEachShowing(cuemodules::ShowOrder::refresh, [](const cuemodules::Row& m) { m.show(); });
}

struct Failure {
    const char* location;
    const char* message;
    const char* title;
};

// Indexed directly by the commit mode, so the rows must stay in the order of the mode constants'
// values; the empty first row fills index 0.
constexpr Failure kFailures[] = {
    {},
    {"Edit ProcessAdd", "Unable to write to cue array to add new cue successfully", "Add New Cue"},
    {"Edit ProcessEdit", "Update array data was unsuccessful", "Edit Cue"},
    {"Edit ProcessInsert", "Unable to insert data in array successfully", "Insert Cue"},
};

}  // namespace

void Edit::ProcessAdd() { commit(kEditAdd); }
void Edit::ProcessInsert() { commit(kEditInsert); }
void Edit::ProcessEdit() { commit(kEditEdit); }

// Both early returns come before a slot is taken or a record is changed, so the operator returns
// to an open editor and can correct the entry.
void Edit::commit(int16_t mode) {
    using namespace cuenumber;
    Show& s = zel::show();
    EditState& e = editState();
    CuePositions& p = cuePositions();
    const bool editing = mode == kEditEdit;
    QString numberBefore;
    try {
        // 1. A renumbered cue is noticed at the end.
        if (editing) numberBefore = cueAt(s, e.editCueIndex).cueNumber;
        // A new cue has no slot yet; 0 works as its own slot here because no real holder has that
        // value.
        const int16_t self = editing ? e.editCueIndex : int16_t{0};

        // 2. A Note On or program change that another cue holds: that cue
        //    loses it only when the operator agrees.
        const int type = triggerType();
        int16_t loser = 0;
        if (type == 1 || type == 2) {
            QComboBox* list = type == 1 ? noteoncombo : pccombo;
            // The list index serves as the trigger number and as the index into the map, so the
            // combo's items must stay in map order.
            const int16_t holder = cuecommit::triggerHolder(s, type, list->currentIndex(), self);
            if (holder != 0) {
                const MsgAnswer answer = declarations::msgBox(
                    cuecommit::conflictQuestion(type, list->currentText(), cueAt(s, holder).cueNumber),
                    MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Overwrite Trigger"));
                if (answer != MsgAnswer::Yes) return;
                // Only remembered here. Its map entry is taken over in step 6 and its own record
                // is changed in step 10.
                loser = holder;
            }
        }

        // 3. Every timecode fires one cue only. (An edited cue's own key was
        //    taken out when the editor opened on it.)
        QString key;
        if (type == 3) {
            key = shownTimecodeKey();
            if (s.tcDict.exists(key)) {
                declarations::msgBox(QStringLiteral("Each cue must be referenced to a unique timecode value!"),
                                     MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Duplicate timecode"));
                return;
            }
        }

        // 4. The slot.
        const int16_t cue = editing ? e.editCueIndex : takeCueSlot(s);

        // 5. The number: the typed one when it fits between its neighbours,
        //    else the mode's fallback.
        {
            const QString typed = cuenum->text();
            CueRecord& c = cueAt(s, cue);
            if (mode == kEditAdd) {
                const Value lower = valueOf(cueAt(s, e.editPrevCue).cueNumber);
                // A number that does not fit becomes the next whole number after the previous cue:
                // after 4.5 it is floor(5.5) = 5, after 5 it is 6.
                c.cueNumber = liesBetween(typed, lower, kHighestNumber) ? formatText(typed)
                                                                          : format((lower + Value::whole(1)).floorWhole());
            } else if (mode == kEditInsert) {
                const Value lower = valueOf(cueAt(s, e.insertAfterCue).cueNumber);
                const Value upper = valueOf(cueAt(s, e.insertBeforeCue).cueNumber);
                c.cueNumber = liesBetween(typed, lower, upper) ? formatText(typed) : formatText(e.proposedCueNumber);
            } else if (typed != c.cueNumber) {
                const Value lower = valueOf(cueAt(s, c.prevCue).cueNumber);
                const Value upper = c.nextCue == kEndOfChain ? kHighestNumber : valueOf(cueAt(s, c.nextCue).cueNumber);
                if (liesBetween(typed, lower, upper)) c.cueNumber = formatText(typed);
            }
            cuenum->setReadOnly(true);
        }

        // 6. The fields and the trigger.
        bool triggerBefore = false;
        {
            CueRecord& c = cueAt(s, cue);
            c.description = cuename->text();
            c.mtcHours = static_cast<int16_t>(hourscombo->currentIndex());
            c.mtcMins = static_cast<int16_t>(minscombo->currentIndex());
            c.mtcSecs = static_cast<int16_t>(secscombo->currentIndex());
            c.mtcFrames = static_cast<int16_t>(framescombo->currentIndex());
            c.trigNote = static_cast<int16_t>(noteoncombo->currentIndex());
            c.trigPC = static_cast<int16_t>(pccombo->currentIndex());
            c.page = pagenum->text();
            // The default is put into the box before the box is read, so the record and the editor
            // hold the same act name.
            if (actCombo->currentText().isEmpty()) actCombo->setEditText(QStringLiteral("<default>"));
            c.act = actCombo->currentText();
            c.jumpOver = jump->isChecked();
            c.dataOnly = dataonly->isChecked();
            c.colour = editColour;
        }
        checkActName(cueAt(s, cue).act);
        if (!editing) lastAct = cueAt(s, cue).act;
        if (editing) {
            // Read before trigType is overwritten below; step 9 compares before and after to
            // choose the expanded view's update.
            triggerBefore = cueAt(s, cue).trigType != 0;
            // The cue's old entries go before the new one is set. If cue 7 moves from note 60 to
            // 62, entry 60 is cleared here and entry 62 gets the 7 below; without this, note 60
            // would still lead to cue 7. Doing it afterwards would wipe the new entry as well.
            for (MidiTrigEntry& entry : s.midiTrigMap) {
                if (entry.noteCue == cue) entry.noteCue = 0;
                if (entry.pcCue == cue) entry.pcCue = 0;
            }
        }
        {
            CueRecord& c = cueAt(s, cue);
            c.trigType = static_cast<int16_t>(type);
            if (type == 1) s.midiTrigMap.at(static_cast<std::size_t>(c.trigNote)).noteCue = cue;
            if (type == 2) s.midiTrigMap.at(static_cast<std::size_t>(c.trigPC)).pcCue = cue;
            if (type == 3) s.tcDict.add(key, cue);
        }

        // 7. The link.
        {
            CueRecord& c = cueAt(s, cue);
            const bool hasTarget = !linkto->text().isEmpty();
            if (hasTarget) {
                const int16_t target = cuecommit::findCueNumber(s, formatText(linkto->text()));
                if (target < 0) throw std::runtime_error("the link target is not in the show");
                c.linkTo = target;
            } else {
                c.linkTo = 0;
            }
            const QString time = linktime->text();
            // For an added cue the time counts only with a link target; for the other modes any
            // text except "0" or nothing counts, with or without a target.
            bool setTime = mode == kEditAdd ? hasTarget : time != QLatin1String("0") && !time.isEmpty();
            // An edited cue at the end of the chain has no next cue, and its link time is stored
            // as 0.
            if (editing && c.nextCue == kEndOfChain) setTime = false;
            if (setTime) {
                // The formatted text goes back into the box first, and the stored number is parsed
                // from that, so both agree.
                linktime->setText(formatText(time));
                c.linkTime = linktime->text().toFloat();
            } else {
                c.linkTime = 0;
            }
        }

        // 8. The running order.
        if (mode == kEditAdd) {
            // The new cue is appended behind the previous last one and takes over the end mark.
            cueAt(s, e.editPrevCue).nextCue = cue;
            cueAt(s, cue).nextCue = kEndOfChain;
            cueAt(s, cue).prevCue = e.editPrevCue;
        } else if (mode == kEditInsert) {
            // Both neighbours and the cue itself are joined, so the chain can be walked in either
            // direction. An edit leaves the order alone.
            cueAt(s, e.insertBeforeCue).prevCue = cue;
            cueAt(s, e.insertAfterCue).nextCue = cue;
            cueAt(s, cue).nextCue = e.insertBeforeCue;
            cueAt(s, cue).prevCue = e.insertAfterCue;
        }

        // 9. The cue list. The module windows read the selected cue's
        //    number from its "Selected Cue:" box, so that comes first.
        clist* list = cueListWindow();
        // A reference, not a copy: c.listRow below shows the value as it stands after the list
        // calls.
        const CueRecord& c = cueAt(s, cue);
        if (mode == kEditAdd) {
            list->addnewlistitem(cue);
            if (QTreeWidgetItem* item = list->row(c.listRow)) {
                list->cuelistlv->scrollToItem(item);
                list->cuelistlv->setCurrentItem(item);
            }
            p.selectedCue = cue;
            list->SelectedCue->setText(c.cueNumber);
            // Ten rows give a limit of 390 * 10 + 2505 = 6405; a lower window is laid out again.
            if (list->outerSizeTwips().height() < 390 * list->rowCount() + 2505) list->Form_Resize();
        } else if (mode == kEditInsert) {
            list->UpdateCuelist();
            // A new row can shift the current cue's row, so its position is read again after the
            // list update.
            p.currentRow = cueAt(s, p.currentCue).listRow;
            if (QTreeWidgetItem* item = list->row(c.listRow)) list->cuelistlv->setCurrentItem(item);
            p.selectedCue = cue;
            list->SelectedCue->setText(c.cueNumber);
        } else {
            QTreeWidgetItem* item = list->row(editRow);
            if (!item) throw std::out_of_range("the edited cue's row is not in the list");
            // These two columns are saved before the row is refilled and put back afterwards, so
            // the refill cannot change them.
            const QString marker = item->text(cues::colMarker);
            const QString position = item->text(cues::colArraypos);
            list->FillListView(cue, static_cast<int16_t>(editRow));
            item->setText(cues::colMarker, marker);
            item->setText(cues::colArraypos, position);
            if (list->rowKey(item) != QLatin1Char('Q') + c.cueNumber)
                throw std::runtime_error("the edited cue's number is shown by another row");
            if (settings().expandedView) {
                const bool triggerAfter = c.trigType != 0;
                // A trigger lost removes its row, one gained adds it; when both states are equal,
                // with or without a trigger, the view is only edited.
                if (triggerBefore && !triggerAfter) win<IExpandedView>().delexpanded();
                else if (!triggerBefore && triggerAfter) win<IExpandedView>().addexpanded();
                else win<IExpandedView>().editexpanded();
            }
        }
        list->linktime->setText(linkTimeBoxText(c.linkTime));

        // 10. The cue that lost its trigger becomes manual.
        if (loser != 0) {
            // The map needs no change here: step 6 already put the new cue in the shared entry.
            cueAt(s, loser).trigType = 0;
            if (settings().expandedView) win<IExpandedView>().removeExItem(loser);
        }

        // 11. Scrolling and the module windows.
        if (mode == kEditAdd) {
            win<Iclist>().updateModules();
        } else if (mode == kEditInsert) {
            const double fontSize = list->cuelistlv->font().pointSizeF();
            // With a height of 6505 and an 8 point font, 4000 / 200 = 20 rows fit. The lower limit
            // of 1 prevents a division by zero and covers fonts sized in pixels, for which Qt
            // reports a point size of -1.
            const long shown = std::lround(list->outerSizeTwips().height() - 2505.0) /
                               std::max(1L, std::lround(25 * fontSize));
            const long half = shown / 2;
            const int row = c.listRow;
            // Aims half a page past the new cue so that rows after it show too: with half = 10,
            // row 30 of 100 scrolls to 40, but row 30 of 35 scrolls to itself because 40 does not
            // exist.
            const int scrollTo = list->rowCount() < row + half ? row : static_cast<int>(row + half);
            if (QTreeWidgetItem* item = list->row(scrollTo)) list->cuelistlv->scrollToItem(item);
            refreshModulesAfterInsert();
        }

        // 12. Close; a renumbered cue shows in the external trigger lists.
        closeEdit();
        if (editing && cueAt(s, cue).cueNumber != numberBefore)
            win<IextTrig>().refreshTrigList();
    } catch (...) {
        logSkipped();
        const Failure& f = kFailures[mode];
        declarations::showError(QString::fromLatin1(f.location), QString::fromLatin1(f.message),
                                QString::fromLatin1(f.title));
        closeEdit();
    }
}

}  // namespace zel
