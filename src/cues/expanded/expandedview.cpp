/*
 * Keeps the event rows under each cue row in step with the show. In a full build, rows are
 * appended at the fill position. After an edit, accountHolds compares the rows standing in the
 * list with what eventRows gives, and a mismatch leads to a complete redraw. If the count fits,
 * edit rewrites one cue's rows in place, while a gained or lost row makes walk move everything
 * from that cue to the end. The show must already hold the change when a hook is called, since the
 * rows are derived from it.
 */
#include "cues/expanded/expandedview.h"

#include "api/isoundengine.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <stdexcept>

namespace zel {

namespace {

// The main window carries Save Show As; the list asks for it through its
// command and says so when it could not run.
void askSaveAs() {
    attempt([] {
        if (!commands().run(Cmd::mnuSaveas)) throw std::runtime_error("Save Show As could not be run");
    });
}

// A cue row: its key is "Q" and the cue's number.
QString cueKey(const CueRecord& c) { return QLatin1Char('Q') + c.cueNumber; }

const CueRecord* cueIn(const Show& s, int cue) {
    if (cue < 0 || static_cast<std::size_t>(cue) >= s.cueList.size()) return nullptr;
    return &s.cueList[static_cast<std::size_t>(cue)];
}

}  // namespace

ExpandedView::ExpandedView(RowsOf rows, FillOf fill, std::function<void()> redraw)
    : rows_(std::move(rows)), fill_(std::move(fill)), redraw_(std::move(redraw)) {}

expanded::RowContext ExpandedView::context(bool refresh) {
    expanded::RowContext ctx;
    ctx.useWaveNames = settings().useWaveNames;
    ctx.cuePC0 = settings().cuePC0;
    ctx.refresh = refresh;
    attempt([&] { ctx.dsAvailable = win<ISoundEngine>().dsAvailable(); });
    return ctx;
}

// The counter is never set back, so temporary keys do not repeat within one view: temp1, temp2 and
// so on.
QString ExpandedView::temporaryKey() { return QStringLiteral("temp") + QString::number(++tempCounter_); }

// ---- Full build ------------------------------------------------------------------

void ExpandedView::addExpandedRows() {
    cues::EventRowList& list = rows_();
    // Both names are references to the caller's running cue and row, so ++row below moves the fill
    // position itself.
    auto [cue, row] = fill_();
    for (const cues::EventRow& e : expanded::eventRows(show(), cue, context(false))) {
        // int16_t ends at 32767; the check comes before appendRow, so a refused row changes
        // neither the list nor the count.
        if (row >= std::numeric_limits<int16_t>::max()) throw cues::ListFull();
        list.appendRow();
        ++row;
        list.writeEventRow(row, cue, e, false);
    }
}

// ---- In-place refresh ------------------------------------------------------------

int ExpandedView::refreshExpandedRows(int16_t cue, bool& flag) {
    cues::EventRowList& list = rows_();
    const Show& s = show();
    const CueRecord* c = cueIn(s, cue);
    if (!c) return 0;
    int row = c->listRow;
    // A row that is not there keeps nothing to give up.
    auto giveUpKey = [&](int r) {
        if (r >= 1 && r <= list.rowCount()) list.setRowKey(r, temporaryKey());
    };
    // With flag false the old rows still stand under the cue row, and their keys are freed in one
    // go: with the cue at row 10 and the next at 15, rows 11 to 14. The last cue has no next row
    // to bound them, so flag turns true and the loop below frees keys as it goes.
    if (!flag) {
        if (c->nextCue == kEndOfChain) {
            flag = true;
        } else if (const CueRecord* next = cueIn(s, c->nextCue)) {
            for (int r = row + 1; r < next->listRow; ++r) giveUpKey(r);
        }
    }
    const bool clearBold = settings().expandedView && settings().showBoldExpanded;
    for (const cues::EventRow& e : expanded::eventRows(s, cue, context(true))) {
        ++row;
        // When rows move up, the key to be written here may still sit one row below, so that row
        // gives it up first.
        if (flag && row < list.rowCount()) giveUpKey(row + 1);
        list.writeEventRow(row, cue, e, clearBold);
    }
    // For a cue without event rows this is its own row, so the caller's next row is right either
    // way.
    return row;
}

bool ExpandedView::accountHolds(int16_t cue, Account account) {
    const cues::EventRowList& list = rows_();
    const Show& s = show();
    const CueRecord* c = cueIn(s, cue);
    if (!c) return false;
    const int row = c->listRow;
    if (row < 1 || row > list.rowCount() || list.rowKey(row) != cueKey(*c)) return false;
    int standing = 0;
    if (c->nextCue == kEndOfChain) {
        standing = list.rowCount() - row;
    } else {
        const CueRecord* next = cueIn(s, c->nextCue);
        if (!next || next->listRow <= row || next->listRow > list.rowCount() ||
            list.rowKey(next->listRow) != cueKey(*next))
            return false;
        // With the cue at row 10 and the next at 15, 15 - 10 - 1 = 4 event rows stand between
        // them.
        standing = next->listRow - row - 1;
    }
    // The show already holds the edit: with 4 rows standing, OneMore needs 5 wanted and OneFewer
    // needs 3.
    const int wanted = cue == 0 ? 0 : static_cast<int>(expanded::eventRows(s, cue, context(true)).size());
    switch (account) {
    case Account::Same: return wanted == standing;
    case Account::OneMore: return wanted == standing + 1;
    case Account::OneFewer: return wanted == standing - 1;
    }
    return false;
}

// ---- Edit hooks ------------------------------------------------------------------

void ExpandedView::edit(int16_t cue) {
    attempt([&] {
        // Rewriting in place fits only an equal count: more rows would run over the next cue's
        // row, fewer would leave an old one standing.
        if (!accountHolds(cue, Account::Same)) {
            redraw_();
            return;
        }
        bool flag = false;
        refreshExpandedRows(cue, flag);
    });
}

void ExpandedView::editexpanded() { edit(cuePositions().selectedCue); }
void ExpandedView::editMIDIExp(int16_t cue) { edit(cue); }
void ExpandedView::editSpecifiedCue(int16_t cue) { edit(cue); }

// ---- Walk hooks ------------------------------------------------------------------

void ExpandedView::addexpanded() {
    const int16_t cue = cuePositions().selectedCue;
    if (!accountHolds(cue, Account::OneMore)) return redraw_();
    walk(cue, true, "clist_addexpanded");
}

void ExpandedView::delexpanded() {
    const int16_t cue = cuePositions().selectedCue;
    if (!accountHolds(cue, Account::OneFewer)) return redraw_();
    walk(cue, false, "clist_delexpanded");
}

void ExpandedView::removeExItem(int16_t cue) {
    if (!accountHolds(cue, Account::OneFewer)) return redraw_();
    walk(cue, false, "clist_removeExItem");
}

// Rewrites every row from the start cue's row to the end of the list, one row
// further down (a row gained) or up (a row lost): the list only grows or
// shrinks at its end.
void ExpandedView::walk(int16_t start, bool adding, const char* hookName) {
    try {
        cues::EventRowList& list = rows_();
        const Show& s = show();
        CuePositions& p = cuePositions();
        // The new last row must exist before anything moves down, because the final write of the
        // walk lands in it.
        if (adding) list.appendRow();
        int16_t cue = start;
        int row = cueAt(s, cue).listRow;
        for (std::size_t steps = 0;; ++steps) {
            // A running order that ends visits each cue at most once, so more steps than cues
            // means nextCue runs in a circle.
            if (steps > s.cueList.size()) throw std::runtime_error("the running order does not end");
            if (!adding && !list.setRowKey(row + 1, temporaryKey()))
                throw std::runtime_error("a temporary key was refused");
            list.writeCueRow(cue, row);
            if (cue != 0) {
                // A gain moves rows down over old ones still to be read past, so their keys are
                // freed together; a loss frees one row ahead of each write.
                bool flag = !adding;
                row = refreshExpandedRows(cue, flag);
            }
            const int16_t next = cueAt(s, cue).nextCue;
            if (next == kEndOfChain) break;
            cue = next;
            ++row;
        }
        if (!adding) list.removeLastRow();
        p.currentRow = cueAt(s, p.currentCue).listRow;
        list.selectRow(cueAt(s, p.selectedCue).listRow);
        list.setMarker(p.currentRow, QStringLiteral(">"));
        // The standby stays set, so its row keeps showing it.
        if (p.standbySet) list.setMarker(cueAt(s, p.standbyCue).listRow, QStringLiteral("!"));
    } catch (...) {
        logSkipped();
        declarations::msgBox(QStringLiteral("An Internal Error has occurred %1. It is recommended you save your show "
                                            "under a new filename")
                                 .arg(QLatin1String(hookName)),
                             MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Internal Error"));
        askSaveAs();
    }
}

}  // namespace zel
