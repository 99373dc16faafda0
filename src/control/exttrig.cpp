/*
 * Runs the external trigger lists: it decides whether the entry at a list's position may fire,
 * performs it and moves the position on. A trigger enters through fireTrigger, which tests with
 * checkTrigState, acts through fireTrigEntry, lights the lamp, steps the position and, on a
 * master, sends it out. Entries start at index 1, so a position equal to the list's size is the
 * end row, where nothing fires. Selection, marker and lamps are plain state here, and signals tell
 * the window to redraw them. When a list is redrawn, drawTrigList must come before markShown,
 * since it clears the marker.
 */
#include "control/exttrig.h"

#include "api/inetwork.h"
#include "core/attempt.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/operatoractions.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <algorithm>

namespace zel {

namespace exttrig {

// Slot 0 leads, then each nextCue: if slot 0 names 2, slot 2 names 1 and slot 1 holds a negative
// value, the result is 0, 2, 1. An empty table gives an empty order.
std::vector<int16_t> runningOrder() {
    const Show& s = show();
    std::vector<int16_t> order;
    int slot = 0;
    // A damaged chain could loop; no running order is longer than the table.
    while (slot >= 0 && static_cast<std::size_t>(slot) < s.cueList.size() && order.size() < s.cueList.size()) {
        order.push_back(static_cast<int16_t>(slot));
        slot = s.cueList[static_cast<std::size_t>(slot)].nextCue;
    }
    return order;
}

std::optional<double> cueValue(int slot) {
    const Show& s = show();
    if (slot < 0 || static_cast<std::size_t>(slot) >= s.cueList.size()) return std::nullopt;
    const CueRecord& c = s.cueList[static_cast<std::size_t>(slot)];
    // A deleted cue still occupies its slot, so the range test alone would let its number through.
    if (c.nextCue == kDeletedNextCue) return std::nullopt;
    bool ok = false;
    // "12.5" gives 12.5, while an empty or wordy number gives none. Without the ok flag it would
    // read as 0 and compare like a real cue.
    const double v = c.cueNumber.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString cueCell(int16_t cue) {
    switch (cue) {
    case kGo: return QStringLiteral("GO");
    case kStop: return QStringLiteral("STOP");
    case kLoop: return QStringLiteral("[LOOP]");
    default: break;
    }
    const Show& s = show();
    // The three codes are negative and so cannot clash with a slot. A slot outside the table gives
    // an empty cell.
    if (cue < 0 || static_cast<std::size_t>(cue) >= s.cueList.size()) return {};
    return s.cueList[static_cast<std::size_t>(cue)].cueNumber;
}

// With five cues in the order, choices 0 to 4 are those cues, 5 is GO, 6 STOP, 7 [LOOP] and 8
// none. The window fills its cue box in this same sequence, so the two must change together.
std::optional<int16_t> cueFromChoice(int choice, const std::vector<int16_t>& order) {
    const int n = static_cast<int>(order.size());
    if (choice < 0) return std::nullopt;
    if (choice < n) return order[static_cast<std::size_t>(choice)];
    if (choice == n) return kGo;
    if (choice == n + 1) return kStop;
    if (choice == n + 2) return kLoop;
    return std::nullopt;
}

}  // namespace exttrig

using namespace exttrig;

namespace {

constexpr char kTriggerLogCategory[] = "zel.control";

bool validList(int n) { return n >= 1 && n <= kTrigListCount; }

// The region test alone: a bound whose cue cannot be read is not met.
bool insideRegion(const TrigListEntry& e) {
    const auto current = cueValue(cuePositions().currentCue);
    const auto start = cueValue(e.regionStart);
    const auto end = cueValue(e.regionEnd);
    // The cue numbers are compared, not the slots, so the place of a cue in the table does not
    // matter. A region from 10 to 20 is met at 10 and at 19.5 but not at 20, and one whose start
    // equals its end is never met.
    return current && start && end && *start <= *current && *current < *end;
}

// What the editor stores: an empty title reads "<no title>"; an entry
// without a region has none and does not step by itself.
void settle(TrigListEntry& e) {
    if (e.title.isEmpty()) e.title = QStringLiteral("<no title>");
    if (!e.useRegions) {
        // updateTriglist reads autoAdvance and regionEnd without asking useRegions, so the flag
        // has to be cleared here for an entry without a region to stay put.
        e.regionStart = 0;
        e.regionEnd = 0;
        e.autoAdvance = false;
    }
}

}  // namespace

ExtTrigEngine::ExtTrigEngine() = default;
ExtTrigEngine::~ExtTrigEngine() = default;

std::vector<TrigListEntry>& ExtTrigEngine::list(int n) { return show().trigList(n); }
// Positions are indexed by the list number itself, unlike the lamps, which start at 0. A number
// outside the array throws.
int16_t& ExtTrigEngine::pos(int n) { return show().trigListPos.at(static_cast<std::size_t>(n)); }

// Three entries make a size of 4: rows 1 to 3 are the entries and row 4 is the end.
int ExtTrigEngine::rowCount() const {
    // The entries (element 0 is not one) and the end row.
    return static_cast<int>(show().trigList(shownList_).size());
}

bool ExtTrigEngine::lampLit(int n) const { return validList(n) && lamps_[static_cast<std::size_t>(n - 1)]; }

bool ExtTrigEngine::checkTrigState(int n, int p) const {
    if (!validList(n)) return false;
    const auto& l = show().trigList(n);
    if (p < 1 || static_cast<std::size_t>(p) >= l.size()) return false;
    const TrigListEntry& e = l[static_cast<std::size_t>(p)];
    // [LOOP] is a jump and not an action. fireTrigger deals with it after this test, so it lights
    // no lamp.
    if (e.cue == kLoop) return false;
    if (!e.useRegions) return true;
    return insideRegion(e);
}

void ExtTrigEngine::fireTrigEntry(int n, int p) {
    const auto& l = list(n);
    if (p < 1 || static_cast<std::size_t>(p) >= l.size()) return;
    // A copy, so that nothing the action does to the list can change the entry in use.
    const TrigListEntry e = l[static_cast<std::size_t>(p)];
    // The GO this starts asks the lists to step after it; this list steps
    // itself once the entry has fired.
    listFiring_ = true;
    // The destructor clears the flag on every way out, an exception included. Left set, it would
    // keep updateTriglist from stepping the lists.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{listFiring_};
    // A code of 0 or more is a cue slot; dataOnly matters for these alone. [LOOP] matches no
    // branch and does nothing.
    if (e.cue >= 0) perform(e.dataOnly ? OperatorAction::sendCue : OperatorAction::goToCue, e.cue);
    else if (e.cue == kGo) perform(OperatorAction::go);
    else if (e.cue == kStop) perform(OperatorAction::stop);
}

// An entry that may not fire keeps the position where it is, so the next trigger tests the same
// entry again.
void ExtTrigEngine::fireTrigger(int16_t n) {
    if (!validList(n)) {
        writeLog(kTriggerLogCategory, LogLevel::Warning, QStringLiteral("there is no trigger list %1; nothing fired").arg(n));
        return;
    }
    if (checkTrigState(n, pos(n))) {
        attempt([&] { fireTrigEntry(n, pos(n)); });
        attempt([&] { flashLamp(n); });
        ++pos(n);
        const int16_t now = pos(n);
        if (settings().netmaster) attempt([&] { win<Inetwork>().triggerSend(n, now); });
        if (n == shownList_) {
            // The selection goes one row down from where it stands and stops at the end row, while
            // the marker follows the position.
            selectRow(std::min(selectedRow_ + 1, rowCount()));
            if (now < rowCount()) markTrigPos(now, true);
            else clearTrigPos(now);
        }
    }
    // Looked up afresh, whether or not something fired. With [LOOP] as entry 3, firing entry 2
    // moves the position to 3 and from there straight back to 1. If the list already stood on
    // [LOOP], this trigger only brings it back to 1.
    const auto& l = list(n);
    const int16_t p = pos(n);
    if (p >= 1 && static_cast<std::size_t>(p) < l.size() && l[static_cast<std::size_t>(p)].cue == kLoop)
        loopTrigList(n);
    emit viewChanged();
}

void ExtTrigEngine::loopTrigList(int n) {
    const auto& l = list(n);
    // A list that begins with [LOOP] stays on the one it reached.
    if (l.size() > 1 && l[1].cue == kLoop) return;
    pos(n) = 1;
    // Selection and marker belong to the shown list, so a hidden list changes its position alone.
    if (n == shownList_) {
        selectRow(1);
        if (rowCount() >= 2) markTrigPos(1, true);
    }
}

// Each list, shown or not, steps by one entry at most. While an entry is being fired no list steps
// here; fireTrigger moves the firing one.
void ExtTrigEngine::updateTriglist() {
    if (!listFiring_) {
        for (int n = 1; n <= kTrigListCount; ++n) {
            attempt([&] {
                const auto& l = list(n);
                const int16_t p = pos(n);
                // This return leaves the lambda only, so the loop goes on with the next list.
                if (p < 1 || static_cast<std::size_t>(p) >= l.size()) return;
                const TrigListEntry& e = l[static_cast<std::size_t>(p)];
                if (!e.autoAdvance) return;
                // Only a GO that lands on the region's end cue steps past it.
                const auto current = cueValue(cuePositions().currentCue);
                const auto end = cueValue(e.regionEnd);
                if (!current || !end || *current != *end) return;
                ++pos(n);
                if (n == shownList_ && selectedRow_ < rowCount()) selectRow(selectedRow_ + 1);
            });
        }
    }
    // The marker is worked out again even when no list stepped, because a new current cue may have
    // entered or left the entry's region.
    if (selectedRow_ >= rowCount()) {
        clearTrigPos(selectedRow_);
    } else {
        markTrigPos(selectedRow_, true);
    }
    emit viewChanged();
}

// Takes the selection from the position: position 6 in a list of size 4 selects row 4, the end.
// The clamp needs a size of at least 1, so a list must keep its element 0.
void ExtTrigEngine::drawTrigList(int n) {
    const int rows = static_cast<int>(list(n).size());
    selectedRow_ = std::clamp<int>(pos(n), 1, rows);
    markedRow_[static_cast<std::size_t>(n)] = 1;
    marker_ = Marker::none;
}

// On the end row nothing is marked, and the marker stays as drawTrigList cleared it.
void ExtTrigEngine::markShown() {
    const int16_t p = pos(shownList_);
    if (rowCount() >= 2 && p >= 1 && p < rowCount()) markTrigPos(p, false);
}

void ExtTrigEngine::markTrigPos(int row, bool /*clearOld: one marker per list, moved*/) {
    markedRow_[static_cast<std::size_t>(shownList_)] = static_cast<int16_t>(row);
    const auto& l = list(shownList_);
    if (row < 1 || static_cast<std::size_t>(row) >= l.size()) {
        marker_ = Marker::none;
        return;
    }
    const TrigListEntry& e = l[static_cast<std::size_t>(row)];
    // The region test is the one checkTrigState uses, so the picture tells whether a trigger would
    // fire the entry now.
    if (e.cue == kLoop) marker_ = Marker::none;
    else marker_ = !e.useRegions || insideRegion(e) ? Marker::inRegion : Marker::outOfRegion;
}

void ExtTrigEngine::clearTrigPos(int row) {
    marker_ = Marker::none;
    markedRow_[static_cast<std::size_t>(shownList_)] = static_cast<int16_t>(row);
}

void ExtTrigEngine::selectRow(int row) { selectedRow_ = std::clamp(row, 1, rowCount()); }

void ExtTrigEngine::refreshTrigList() {
    drawTrigList(shownList_);
    markShown();
    emit viewChanged();
}

// Only positions are set: nothing fires and nothing is sent to the slaves.
void ExtTrigEngine::resetTrigLists() {
    for (int n = 1; n <= kTrigListCount; ++n) pos(n) = 1;
    refreshTrigList();
}

void ExtTrigEngine::netSetTrigger(int16_t n, int16_t p) {
    // A master's message names one of the slave's own entries; anything
    // else (a list this program has not, a position outside the list) is
    // refused rather than indexed with.
    if (!validList(n)) {
        writeLog(kTriggerLogCategory, LogLevel::Warning, QStringLiteral("trigger list %1 from the master refused").arg(n));
        return;
    }
    if (p < 1 || static_cast<std::size_t>(p) >= list(n).size()) {
        writeLog(kTriggerLogCategory, LogLevel::Info,
                 QStringLiteral("trigger list %1 has no entry %2; its position stays").arg(n).arg(p));
        return;
    }
    pos(n) = p;
    refreshTrigList();
}

void ExtTrigEngine::deletecueassign(int16_t& /*cue*/) {
    // The show has dropped the entries and region bounds of the cue
    // already (and kept each position on the entry it named); the window
    // shows the result, and an edit whose entry moved or went ends.
    endEditIfMoved();
    refreshTrigList();
}

void ExtTrigEngine::fillCueNames() { emit cueNamesChanged(); }

void ExtTrigEngine::chooseList(int n) {
    if (!validList(n)) return;
    shownList_ = n;
    refreshTrigList();
}

void ExtTrigEngine::clickRow(int row) {
    if (row < 1 || row > rowCount()) return;
    // The end row can be chosen too; the position then equals the list's size and a trigger fires
    // nothing there.
    pos(shownList_) = static_cast<int16_t>(row);
    selectedRow_ = row;
    if (row == rowCount()) {
        clearTrigPos(row);
    } else {
        markTrigPos(row, true);
    }
    emit viewChanged();
}

void ExtTrigEngine::deleteTrigger(int entry) {
    // Kept before the removal, because drawTrigList sets the selection from the position. With
    // three entries, removing row 2 leaves row 2 on the former third entry, and removing row 3
    // leaves row 3 as the end row.
    const int sel = selectedRow_;
    attempt([&] { removeTrigEntry(show(), shownList_, entry); });
    drawTrigList(shownList_);
    pos(shownList_) = static_cast<int16_t>(std::min(sel, rowCount()));
    selectRow(sel);
    markShown();
    emit viewChanged();
}

bool ExtTrigEngine::insertTrigEntry(const TrigListEntry& given) {
    const int r = selectedRow_;
    if (r < 1 || r > rowCount()) return false;
    TrigListEntry e = given;
    settle(e);
    auto& l = list(shownList_);
    // Entries A and B with row 2 selected become A, X, B, and the position goes to 3, which is B.
    // With the end row selected, r equals the size and the entry is appended.
    l.insert(l.begin() + r, e);
    drawTrigList(shownList_);
    // The new entry stands just before the position: it is not the next to fire.
    pos(shownList_) = static_cast<int16_t>(r + 1);
    selectRow(r + 1);
    markShown();
    emit viewChanged();
    return true;
}

bool ExtTrigEngine::startEdit() {
    // The end row holds no entry and cannot be edited, and a running edit is not replaced by
    // another.
    if (editing() || selectedRow_ < 1 || selectedRow_ >= rowCount()) return false;
    editList_ = shownList_;
    editRow_ = selectedRow_;
    const auto& l = list(editList_);
    // Holds elements 0 to editRow_, so editing row 2 keeps three. Changes below the edited row are
    // not seen and leave the edit running.
    editPrefix_.assign(l.begin(), l.begin() + editRow_ + 1);
    emit editChanged();
    return true;
}

void ExtTrigEngine::endEditIfMoved() {
    if (!editing()) return;
    const auto& l = list(editList_);
    // The size test has to come first: std::equal reads as many elements from the list as the
    // prefix has.
    if (l.size() > static_cast<std::size_t>(editRow_) && std::equal(editPrefix_.begin(), editPrefix_.end(), l.begin()))
        return;
    writeLog(kTriggerLogCategory, LogLevel::Info,
             QStringLiteral("the trigger entry being edited moved or went with a deleted cue; nothing was written"));
    editList_ = editRow_ = 0;
    editPrefix_.clear();
    emit editChanged();
}

void ExtTrigEngine::applyTrigEdit(std::optional<int16_t> cue, const TrigListEntry& fields) {
    if (!editing()) return;
    const int n = editList_;
    const int row = editRow_;
    // Edit mode ends before anything is written, so editing() is already false when the signals go
    // out. It ends even if the row is no longer in the list.
    editList_ = editRow_ = 0;
    editPrefix_.clear();
    auto& l = list(n);
    if (row < static_cast<int>(l.size())) {
        TrigListEntry& target = l[static_cast<std::size_t>(row)];
        TrigListEntry e = fields;
        // No cue chosen (the box loses its choice on focus): the entry keeps its cue.
        e.cue = cue.value_or(target.cue);
        // GO, STOP and [LOOP] take their own name as title, whatever was typed.
        if (e.cue < 0) e.title = cueCell(e.cue);
        settle(e);
        // The window's fields carry no value for reserved1, so the entry's own is kept.
        e.reserved1 = target.reserved1;
        target = e;
    }
    emit editChanged();
    chooseList(n);
}

// The timer is made at a list's first firing and then reused. Its handler captures this, which
// holds because the engine owns the timers.
void ExtTrigEngine::flashLamp(int n) {
    auto& timer = lampTimers_[static_cast<std::size_t>(n - 1)];
    if (!timer) {
        timer = platform().timers().createPeriodic();
        timer->setInterval(200);
        timer->setHandler([this, n] {
            lamps_[static_cast<std::size_t>(n - 1)] = false;
            // Nothing to do until the next firing.
            lampTimers_[static_cast<std::size_t>(n - 1)]->setEnabled(false);
            emit lampsChanged();
        });
    }
    // Switched off and on again so that the interval runs from the latest firing.
    timer->setEnabled(false);
    lamps_[static_cast<std::size_t>(n - 1)] = true;
    timer->setEnabled(true);
    emit lampsChanged();
}

void ExtTrigEngine::reset() {
    // The timers are stopped before the lamps go dark and are kept for later firings. The show's
    // positions are not touched.
    for (auto& t : lampTimers_)
        if (t) t->setEnabled(false);
    lamps_ = {};
    shownList_ = 1;
    selectedRow_ = 1;
    // Indexed by list number, so element 0 is unused.
    markedRow_ = {1, 1, 1, 1, 1};
    marker_ = Marker::none;
    listFiring_ = false;
    editList_ = editRow_ = 0;
    editPrefix_.clear();
    emit editChanged();
    emit viewChanged();
    emit lampsChanged();
}

}  // namespace zel
