// The cue list's rows as the expanded view writes them: event rows with their
// hidden kind and number, keys, the last row, markers and selection.

#include "core/attempt.h"
#include "core/positions.h"
#include "core/show.h"
#include "cues/cuelistwindow.h"

#include <QTreeWidget>
#include <stdexcept>

namespace zel {

using cues::kEventKindRole;
using cues::kEventNumberRole;

// Lets the expanded view's engine write rows without knowing the window. It keeps no rows of its
// own: rows, keys and selection stay with the list, and rows are counted from 1.
class ClistEventRows : public cues::EventRowList {
public:
    explicit ClistEventRows(clist& list) : list_(list) {}

    int rowCount() const override { return list_.rowCount(); }
    void appendRow() override { list_.appendRow(); }

    // Fills a row completely, because it may have shown a cue or another event before. A row that
    // does not exist is passed over without an error.
    void writeEventRow(int row, int16_t cue, const cues::EventRow& e, bool clearBold) override {
        QTreeWidgetItem* item = list_.row(row);
        if (!item) return;
        item->setText(cues::colMarker, QString());
        item->setText(cues::colCueNo, QString());
        item->setText(cues::colDescription, e.text);
        item->setText(cues::colLink, e.link);
        // An event row carries the position of the cue it belongs to, which is how eventRowAt and
        // deleteevent find that cue.
        item->setText(cues::colArraypos, QString::number(cue));
        for (int col : {cues::colTime, cues::colPage, cues::colMemory}) item->setText(col, QString());
        const QBrush brush{QColor::fromRgb(e.colour)};
        item->setForeground(cues::colDescription, brush);
        item->setForeground(cues::colLink, brush);
        // Kind and number go into data roles that are not displayed. eventRowAt reads them back to
        // tell which event the row stands for.
        item->setData(0, kEventKindRole, static_cast<int>(e.kind));
        item->setData(0, kEventNumberRole, e.number);
        if (clearBold) {
            QFont plain = list_.cuelistlv->font();
            plain.setBold(false);
            for (int col : {cues::colCueNo, cues::colDescription, cues::colLink, cues::colTime, cues::colPage,
                            cues::colMemory})
                item->setFont(col, plain);
        }
        list_.setRowKey(item, e.key);  // a key another row holds is refused
    }

    void writeCueRow(int16_t cue, int row) override { list_.FillListView(cue, static_cast<int16_t>(row)); }

    bool setRowKey(int row, const QString& key) override {
        QTreeWidgetItem* item = list_.row(row);
        if (!item) throw std::out_of_range("no such row in the cue list");
        return list_.setRowKey(item, key);
    }

    QString rowKey(int row) const override {
        const QTreeWidgetItem* item = list_.row(row);
        return item ? list_.rowKey(item) : QString();
    }

    cues::EventRowId eventRowAt(int row) const override { return list_.eventRowAt(row); }

    void removeLastRow() override {
        const int last = list_.rowCount();
        QTreeWidgetItem* item = list_.row(last);
        if (!item) throw std::out_of_range("the cue list has no rows");
        const QString key = list_.rowKey(item);
        // The key table holds plain pointers to the items, so the entry must go before the item is
        // deleted. It is removed only if it leads to this very item and not to another row with
        // that key.
        if (!key.isEmpty() && list_.keys_.value(key) == item) list_.keys_.remove(key);
        delete item;
    }

    void selectRow(int row) override { list_.selectRow(row); }
    void setMarker(int row, const QString& text) override { list_.setMarker(row, text); }

private:
    clist& list_;
};

// The adapter is made at the first request and belongs to the window, so later calls return the
// same object.
cues::EventRowList& clist::eventRowList() {
    if (!eventRows_) eventRows_ = std::make_unique<ClistEventRows>(*this);
    return *eventRows_;
}

// Gives an empty id for a missing row and for a row whose stored kind is None, so callers should
// look at the kind before they use the number or the cue.
cues::EventRowId clist::eventRowAt(int r) const {
    const QTreeWidgetItem* item = row(r);
    if (!item) return {};
    cues::EventRowId id;
    id.kind = static_cast<cues::EventKind>(item->data(0, kEventKindRole).toInt());
    if (id.kind == cues::EventKind::None) return {};
    id.number = item->data(0, kEventNumberRole).toInt();
    id.cue = static_cast<int16_t>(item->text(cues::colArraypos).toInt());
    return id;
}

// Returns -1 both for an unknown key and for a row whose position text is not a number. Position 0
// therefore remains a real answer.
int16_t clist::cueAtKey(const QString& key) const {
    const QTreeWidgetItem* item = rowByKey(key);
    if (!item) return -1;
    bool ok = false;
    const int cue = item->text(cues::colArraypos).toInt(&ok);
    return ok ? static_cast<int16_t>(cue) : int16_t{-1};
}

void clist::clickRowOfKey(const QString& key) {
    QTreeWidgetItem* item = rowByKey(key);
    if (!item) return;
    cuelistlv->setCurrentItem(item);
    cuelistlv->scrollToItem(item);
    // Selecting the item is not a click in itself, so the click handler is called directly.
    cuelistlv_ItemClick(item);
}

QString clist::rowCueNumber(int r) const {
    const QTreeWidgetItem* item = row(r);
    return item ? item->text(cues::colCueNo) : QString();
}

// Markers and selection are set again after the redraw, using the row each cue has now. If the
// redraw reports false, nothing is touched. Each step has its own attempt, so one bad position
// does not cost the others.
void clist::redrawKeepingPositions() {
    if (!redrawCuelist()) return;
    const Show& s = zel::show();
    CuePositions& p = cuePositions();
    attempt([&] {
        p.currentRow = cueAt(s, p.currentCue).listRow;
        setMarker(p.currentRow, QStringLiteral(">"));
    });
    attempt([&] {
        // Set after the current cue's marker, so if both cues are on the same row, "!" replaces
        // ">".
        if (p.standbySet) setMarker(cueAt(s, p.standbyCue).listRow, QStringLiteral("!"));
    });
    attempt([&] {
        // Restoring the selection must not be taken for a new choice by the user, so the list's
        // signals are held back.
        const QSignalBlocker quiet(cuelistlv);
        selectRow(cueAt(s, p.selectedCue).listRow);
    });
}

}  // namespace zel
