// The cue list's editing commands: deleting cues and events and moving cues
// by drag. The show side is in cuedelete and cuemove; this is the window.
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "api/icomments.h"
#include "api/idsplayer.h"
#include "api/imidicontrol.h"
#include "api/imsc.h"
#include "api/iwavplayer.h"
#include "api/iexttrig.h"
#include "api/imidiseq.h"
#include "api/iserial.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuedelete.h"
#include "cues/engine/cuelistdisplay.h"
#include "cues/engine/cuemodules.h"
#include "cues/engine/cuemove.h"
#include "cues/engine/goengine.h"
#include "platform/timers.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <cmath>

namespace zel {

namespace {

// Names the list's own drags. The drag carries no data under it: the filter below tests only
// whether the format is present, and which cue is moving is kept in cues::dragState().
inline constexpr char kDragFormat[] = "application/x-zel-cue-drag";

// Reads the show position of the cue behind a row. Text that is no number throws instead of
// passing as position 0, so callers run this inside a try block and stop before they touch the
// show.
int16_t arrayposOf(const QTreeWidgetItem* item) {
    bool ok = false;
    const int v = item->text(cues::colArraypos).toInt(&ok);
    if (!ok) throw std::invalid_argument("row without a cue position");
    return static_cast<int16_t>(v);
}

// Starts a drag of the selected row when the pointer has moved far enough
// with the button held and rows may be dragged, and feeds the drag-over and
// drop events of the list's own drags to the cue list.
class DragHandler : public QObject {
public:
    explicit DragHandler(clist& list) : QObject(&list), list_(list) {}

    // A left press is remembered, a move far enough from it starts the drag, and the drag events
    // that follow go to the cue list. Returning true keeps an event from the tree view, and false
    // lets the view handle it as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            pressed_ = m->button() == Qt::LeftButton;
            swallow_ = false;
            pressPos_ = m->position().toPoint();
            return false;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = false;
            swallow_ = false;
            return false;
        case QEvent::MouseMove: {
            // Once a drag has been tried, moves are withheld from the view until the next press or
            // release, even if OLEStartDrag refused the row. Otherwise the view could start a
            // selection or a drag of its own.
            if (swallow_) return true;
            auto* m = static_cast<QMouseEvent*>(e);
            // The view's dragEnabled flag serves here as the switch for whether rows may be
            // dragged at all. enddrag turns it off when optionsHoldShift is set.
            if (!pressed_ || !(m->buttons() & Qt::LeftButton) || !list_.cuelistlv->dragEnabled()) return false;
            // The distance is the sum of both directions. With a start distance of 10, a move of 6
            // across and 4 down is still a click, and one more pixel makes it a drag.
            if ((m->position().toPoint() - pressPos_).manhattanLength() <= QApplication::startDragDistance())
                return false;
            // Both flags change before exec, which runs its own event loop, so a move that arrives
            // meanwhile cannot begin a second drag.
            pressed_ = false;
            swallow_ = true;
            if (list_.OLEStartDrag()) {
                auto* drag = new QDrag(list_.cuelistlv->viewport());
                auto* data = new QMimeData;
                data->setData(QString::fromLatin1(kDragFormat), QByteArray());
                drag->setMimeData(data);
                // Returns only when the drag is dropped or abandoned, and the result is not used.
                // The cue has been changing places during the drag, so OLECompleteDrag must settle
                // its number either way.
                drag->exec(Qt::MoveAction);
                list_.OLECompleteDrag();
            }
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (!d->mimeData()->hasFormat(QString::fromLatin1(kDragFormat))) return false;
            // This does more than ask: OLEDragOver also selects the row under the pointer and
            // moves the cue there. The position is in viewport coordinates because the filter sits
            // on the viewport.
            const bool allowed = list_.OLEDragOver(d->position().toPoint());
            // An entry is always taken, so that the moves after it arrive.
            if (allowed || e->type() == QEvent::DragEnter) d->acceptProposedAction();
            else d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            if (!d->mimeData()->hasFormat(QString::fromLatin1(kDragFormat))) return false;
            // Nothing is moved at the drop, as the cue already stands at its new place. Taking the
            // event here also keeps the tree widget from carrying out a drop of its own.
            d->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    clist& list_;
    bool pressed_ = false;
    bool swallow_ = false;
    QPoint pressPos_;
};

}  // namespace

void clist::installEditing() {
    connect(DeleteCue, &QPushButton::clicked, this, [this] { DeleteCue_Click(); });
    cuelistlv->viewport()->setAcceptDrops(true);
    // Mouse and drag events of an item view arrive at its viewport, not at the view itself. The
    // handler is a child of the window and is deleted with it.
    cuelistlv->viewport()->installEventFilter(new DragHandler(*this));
    scrollTmr->setHandler([this] {
        // Each time the timer fires it scrolls one step and stops. OLEDragOver must start it
        // again, which it does on drag moves near the top or bottom edge.
        scrollTmr->setEnabled(false);
        cuelistlv->verticalScrollBar()->triggerAction(scrollUp ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
    });
}

// As after a GO: the selected row and up to half a window below it show.
void clist::scrollToSelected(int selectedRow) {
    const double fontSize = cuelistlv->font().pointSizeF();
    // With a window 10505 twips high and an 8 point font, 8000 / 200 gives 40 rows and a half of
    // 20. In a list of 100 rows, selected row 30 scrolls to row 50, while row 90 has no row 110
    // below it and is itself the target.
    const long rowsFit = std::lround(outerSizeTwips().height() - 2505.0) / std::lround(25 * fontSize);
    const long half = rowsFit / 2;
    const int target = rowCount() < selectedRow + half ? selectedRow : static_cast<int>(selectedRow + half);
    if (QTreeWidgetItem* item = row(target)) cuelistlv->scrollToItem(item);
}

// ---- Deleting ------------------------------------------------------------------

void clist::DeleteCue_Click() {
    try {
        QTreeWidgetItem* item = cuelistlv->currentItem();
        if (!item) return;
        const QString number = item->text(cues::colCueNo);
        // Event rows of the expanded view have no cue number, so the button does nothing on them.
        if (number.isEmpty()) return;
        if (number == QLatin1String(kHeaderCueNumber)) {
            declarations::msgBox(QStringLiteral("Cannot delete Default Header Cue!"), MsgIcon::Critical,
                                 MsgButtons::OK, QStringLiteral("Delete Cue"));
            return;
        }
        const MsgAnswer answer =
            declarations::msgBox(QStringLiteral("Are you sure you want to delete cue ") + number + QStringLiteral("?"),
                                 MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Delete Cue"));
        const int16_t cue = arrayposOf(item);
        // The neighbours are read while the cue is still linked into the chain. Afterwards they
        // are needed to close the gap and to choose the new selection.
        const int16_t cueAfter = cueAt(cue).nextCue;
        const int16_t cueBefore = cueAt(cue).prevCue;
        if (answer != MsgAnswer::Yes) return;
        // The modules delete the events of the selected cue: it is the
        // cue of the selected row, whatever selected that row.
        cuePositions().selectedCue = cue;
        deleteCueData(cue, cueBefore, cueAfter);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist DeleteCue"),
                                QStringLiteral("Delete cue has failed, an incorrect parameter present. Suggest a "
                                               "backup save"),
                                QStringLiteral("Delete Cue"));
    }
}

// Changes the show first and then brings the window into line with it. The list is redrawn before
// the later steps, because they turn cues into rows through listRow. The selection passes to the
// cue before the deleted one.
void clist::deleteCueData(int16_t cue, int16_t cueBefore, int16_t cueAfter) {
    cues::deleteCueData(cue, cueBefore, cueAfter, &goEngine().countdown());
    using cues::deleteStep;
    CuePositions& p = cuePositions();
    deleteStep([&] { UpdateCuelist(); });
    deleteStep([&] {
        // The current cue may stand on another row now that rows above it have gone, so its row is
        // looked up again.
        p.currentRow = cueAt(p.currentCue).listRow;
        currentcue->setText(cueAt(p.currentCue).cueNumber);
    });
    deleteStep([&] {
        selectRow(cueAt(cueBefore).listRow);
        p.selectedCue = cueBefore;
        SelectedCue->setText(cueAt(cueBefore).cueNumber);
    });
    deleteStep([&] { scrollToSelected(cueAt(cueBefore).listRow); });
    deleteStep([&] {
        updatecuestatus();
        cuelistlv->setFocus();
    });
    deleteStep([] {
        cuemodules::forEachShowing(cuemodules::ShowOrder::afterDelete, [](const cuemodules::Row& m) { m.show(); });
    });
    deleteStep([] {
        // The trigger window is refreshed only while it is showing.
        if (registry().windowShown(WindowId::extTrig)) win<IextTrig>().fillCueNames();
    });
}

void clist::deleteevent() {
    QTreeWidgetItem* item = cuelistlv->currentItem();
    if (!item) return;
    try {
        // Rows are counted from 1 throughout the cue list, but the tree counts its items from 0.
        const int rowNumber = cuelistlv->indexOfTopLevelItem(item) + 1;
        const cues::EventRowId id = eventRowAt(rowNumber);
        cues::deleteEvent(arrayposOf(item), id.kind, id.number);
    } catch (...) {
        logSkipped();
    }
    cuelistlv->setFocus();
}

// ---- Moving by drag --------------------------------------------------------------

bool clist::OLEStartDrag() {
    // False means that no drag begins. Event rows, which have no number, and the header cue are
    // refused here, and cues::startDrag decides about the others.
    try {
        QTreeWidgetItem* item = cuelistlv->currentItem();
        if (!item) return false;
        const QString number = item->text(cues::colCueNo);
        if (number.isEmpty() || number == QLatin1String(kHeaderCueNumber)) return false;
        return cues::startDrag(number, arrayposOf(item), cues::dragState());
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist OLEStartDrag"), QStringLiteral("Cuelist drag operation failed"),
                                QStringLiteral("Cuelist"));
        return false;
    }
}

bool clist::OLEDragOver(const QPoint& pos) {
    bool allowed = true;
    try {
        if (!cues::dragState().dragActive) return false;
        QTreeWidgetItem* item = cuelistlv->itemAt(pos);
        // Over the empty space below the rows a drop is allowed, but nothing is moved or scrolled.
        if (!item) return true;
        const QString number = item->text(cues::colCueNo);
        // Over an event row the cue stays where it is, since it changes places only with rows that
        // have a cue number. The scrolling below still applies.
        if (!number.isEmpty()) {
            if (number == QLatin1String(kHeaderCueNumber)) allowed = false;
            {
                // Selecting here is not a row click.
                const QSignalBlocker block(cuelistlv);
                cuelistlv->setCurrentItem(item);
            }
            // Takes its target from the list's current item, so the row under the pointer has to
            // be selected first.
            instantmove();
        }
        const int y = (cuelistlv->viewport()->y() + pos.y()) * kTwipsPerPixel;
        const int h = cuelistlv->height() * kTwipsPerPixel;
        const double f = cuelistlv->font().pointSizeF();
        // Two narrow bands scroll the list. In a list 6000 twips high, y between 5600 and 5700
        // scrolls down. With an 8 point font, y between 100 and 200 scrolls up. The viewport's own
        // offset was added to y so that it is measured from the top of the list, as h is.
        if (h - 400 < y && y < h - 300) {
            scrollUp = false;
            scrollTmr->setEnabled(true);
        } else if (100 < y && y < 25 * f) {
            scrollUp = true;
            scrollTmr->setEnabled(true);
        }
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist OLEDragOver"), QStringLiteral("Cuelist drag operation failed"),
                                QStringLiteral("Cuelist"));
    }
    return allowed;
}

void clist::OLECompleteDrag() {
    if (!cues::dragState().dragActive) return;
    try {
        enddrag();
    } catch (...) {
        logSkipped();
    }
}

void clist::instantmove() {
    try {
        QTreeWidgetItem* item = cuelistlv->currentItem();
        if (!item) return;
        const int selectedRow = cuelistlv->indexOfTopLevelItem(item) + 1;
        // The engine makes the exchange in the show and returns the two rows concerned, each with
        // the cue that now belongs on it. An empty result means there is nothing to redraw.
        const auto swap = cues::instantmove(arrayposOf(item), selectedRow, cues::dragState());
        if (!swap) return;
        // Temporary keys, so each row can take the other's key.
        setRowKey(row(swap->rowT), QStringLiteral("xxxx"));
        setRowKey(row(swap->rowD), QStringLiteral("yyyy"));
        instantmoveupdate(swap->rowD, swap->cueAtRowD);
        instantmoveupdate(swap->rowT, swap->cueAtRowT);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist instantmove"),
                                QStringLiteral("Drag operation incomplete. Array data may be incompletely linked!"));
    }
}

// Fills one row from the cue that now stands on it. Errors are caught here and not passed on, so
// that instantmove still writes the second row when the first one fails.
void clist::instantmoveupdate(int16_t updatepos, int16_t updatecue) {
    try {
        QTreeWidgetItem* item = row(updatepos);
        if (!item) throw std::out_of_range("no such row in the cue list");
        writeCueRow(item, updatecue, updatepos);
        // The marker belonged to the cue that stood here before the exchange.
        item->setText(cues::colMarker, QString());
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist instantmoveupdate"),
                                QStringLiteral("Cuelist drag operation failed and data may be corrupt"),
                                QStringLiteral("Cuelist"));
    }
}

void clist::enddrag() {
    cues::DragState& d = cues::dragState();
    CuePositions& p = cuePositions();
    try {
        // The cue gets its new number before the list is redrawn and the row is clicked, so that
        // both work with the final number.
        changecuenumber();
        // While dragging, only the two cue rows changed places. In the expanded view the event
        // rows must follow their cue, so the whole list is drawn again.
        if (settings().expandedView) {
            UpdateCuelist();
            const int targetRow = cueAt(d.dragTarget).listRow;
            selectRow(targetRow);
            scrollToSelected(targetRow);
        }
        // Positions are slots: the current cue's row follows it.
        p.currentRow = cueAt(p.currentCue).listRow;
        // The list's signals were blocked while rows were selected during the drag, so the click
        // is carried out once here for the row where it ended.
        cuelistlv_ItemClick(cuelistlv->currentItem());
        if (settings().optionsHoldShift) cuelistlv->setDragEnabled(false);
        d.dragActive = false;
        win<IextTrig>().refreshTrigList();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist enddrag"), QStringLiteral("Drag operation failed!"),
                                QStringLiteral("Cuelist"));
    }
}

void clist::changecuenumber() {
    std::optional<QString> number;
    // Kept from before the call below, which is handed the drag state itself.
    const int16_t dragged = cues::dragState().dragCue;
    try {
        number = cues::changecuenumber(cues::dragState());
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist changecuenumber"), QStringLiteral("Unable to change Cue number."),
                                QStringLiteral("Cuelist"));
        return;
    }
    // No number fits between the new neighbours, so the move is given up.
    if (!number) {
        revertlist();
        return;
    }
    QTreeWidgetItem* item = row(cueAt(dragged).listRow);
    if (!item) return;
    item->setText(cues::colCueNo, *number);
    // A row key is "Q" and the cue number, such as "Q5.00" for a cue numbered 5.00, and no two
    // rows may share one. If another row holds it, the new number stays in the row and only the
    // message appears.
    if (!setRowKey(item, QStringLiteral("Q") + *number))
        declarations::msgBox(QStringLiteral("Cuelist Move Error: Unique Key Required! Delete Cloned Cue."),
                             MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Zel"));
}

// The show already holds the cue between its old neighbours again.
void clist::revertlist() {
    try {
        declarations::msgBox(QStringLiteral("Cannot Insert Cue at this point!"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Move Cue"));
        // The exchanges made during the drag are still on the screen, so the rows are drawn again
        // from the show. Only then does listRow lead to the dragged cue's row.
        UpdateCuelist();
        QTreeWidgetItem* item = row(cueAt(cues::dragState().dragCue).listRow);
        if (!item) throw std::out_of_range("no such row in the cue list");
        cuelistlv->setCurrentItem(item);
        cuelistlv->scrollToItem(item);
        setFocus();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("clist revertlist"), QStringLiteral("Cuelist drag operation failed"),
                                QStringLiteral("Cuelist"));
    }
}

}  // namespace zel
