// The cue list's three ways into the cue editor.

#include "core/win.h"
#include "api/iedit.h"
#include "core/declarations.h"
#include "core/attempt.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuenumber.h"
#include "cues/editstate.h"

#include <QTreeWidget>

namespace zel {

// The mode is set before the editor is opened, so that it is in place when showedit runs. Each
// step has its own attempt, so the editor is still asked for if the first one fails.
void clist::AddCue_Click() {
    attempt([] { editState().editMode = kEditAdd; });
    attempt([] { win<IEdit>().showedit(); });
}

void clist::InsertCue_Click() {
    try {
        const QTreeWidgetItem* item = cuelistlv->currentItem();
        // Nothing for no row or an event row of the expanded view.
        if (!item || item->text(cues::colCueNo).isEmpty()) return;
        const Show& s = zel::show();
        // A position outside the show's cue list makes at() throw, and the handler below reports
        // it.
        const CueRecord& selected = s.cueList.at(static_cast<std::size_t>(item->text(cues::colArraypos).toInt()));
        std::optional<QString> proposal;
        // The last cue of the chain has no following number to stay below, so it gives no
        // proposal. It ends in the same message as two neighbours with no number free between
        // them.
        if (selected.nextCue != kEndOfChain)
            proposal = cuenumber::proposeInsert(selected.cueNumber,
                                                s.cueList.at(static_cast<std::size_t>(selected.nextCue)).cueNumber);
        if (!proposal) {
            declarations::msgBox(QStringLiteral("Cannot Insert Cue at this point!"), MsgIcon::Critical,
                                 MsgButtons::OK, QStringLiteral("Insert Cue"));
            cuelistlv->setFocus();
            return;
        }
        // The proposed number and the mode are both stored before the editor opens.
        editState().proposedCueNumber = *proposal;
        editState().editMode = kEditInsert;
        win<IEdit>().showedit();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist InsertCue_click"), QStringLiteral("Unable to insert cue successfully"),
                                QStringLiteral("Insert Cue"));
    }
}

void clist::EditCue() {
    const QTreeWidgetItem* item = cuelistlv->currentItem();
    if (!item) return;
    if (item->text(cues::colCueNo) == QLatin1String(kHeaderCueNumber)) {
        attempt([] {
            declarations::msgBox(QStringLiteral("Cannot edit Default Header!"), MsgIcon::Exclamation, MsgButtons::OK,
                                 QStringLiteral("Edit Cue"));
        });
        attempt([this] { cuelistlv->setFocus(); });
        return;
    }
    // Event rows of the expanded view get this far too, because their empty cue number differs
    // from the header's.
    attempt([] { editState().editMode = kEditEdit; });
    attempt([] { win<IEdit>().showedit(); });
}

}  // namespace zel
