#pragma once
// The four external trigger lists: each is an ordered set of entries (a
// cue, GO, STOP or [LOOP]) and a position, the entry its next trigger
// fires. Triggers come from MIDI system triggers 5-8, the button box and the
// window's fire button; after every GO the lists whose entry's region ended
// step past it. A master tells its slaves each new position.
//
// The lists and positions live in the show (trigList1..4, trigListPos);
// this engine holds what the window shows of them (the list shown, the
// selected row, the marker and its picture, the four lamps) so that the
// window only draws it, and the rules run and are tested without widgets.

#include "api/component.h"
#include "api/iexttrig.h"
#include "core/records.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

class PeriodicTimer;

namespace exttrig {

// The codes an entry's cue takes besides a cue slot.
constexpr int16_t kGo = -3;
constexpr int16_t kStop = -2;
constexpr int16_t kLoop = -1;

// The cue slots of the running order from the header cue (0) along
// nextCue; a chain that loops or leaves the table ends the walk.
std::vector<int16_t> runningOrder();
// The cue number of a slot read as a decimal number; none when the slot is
// not a cue or its number is not a number.
std::optional<double> cueValue(int slot);
// The Cue cell of an entry: the cue's number, or GO, STOP, [LOOP].
QString cueCell(int16_t cue);
// The cue box's item `choice` (items: the running order, then GO, STOP,
// [LOOP]) as an entry's cue value; none for no choice or one outside.
std::optional<int16_t> cueFromChoice(int choice, const std::vector<int16_t>& order);

}  // namespace exttrig

class ExtTrigEngine final : public QObject, public Component, public IextTrig {
    Q_OBJECT
public:
    // The marker's picture on the position row.
    enum class Marker { none, inRegion, outOfRegion };

    ExtTrigEngine();
    ~ExtTrigEngine() override;

    // IextTrig
    void updateTriglist() override;
    void refreshTrigList() override;
    void deletecueassign(int16_t& cue) override;
    void fillCueNames() override;
    void fireTrigger(int16_t list) override;
    void netSetTrigger(int16_t list, int16_t position) override;

    // True when the entry at `pos` of `list` may fire now: an entry (not
    // past the end), not [LOOP], and with its region on, the current cue's
    // number from the region's start (inclusive) to its end (exclusive).
    bool checkTrigState(int list, int pos) const;
    // Fires one entry: a cue goes to it (or sends its data only), GO is the
    // next cue, STOP one press of the cue list's stop key.
    void fireTrigEntry(int list, int pos);
    void loopTrigList(int list);
    // Every list back to its first entry.
    void resetTrigLists();
    // Back to the state of a fresh window: list 1 shown, no edit, dark lamps.
    void reset();

    // What the window shows.
    int shownList() const { return shownList_; }
    // Rows count from 1: the entries, then the end row.
    int rowCount() const;
    int selectedRow() const { return selectedRow_; }
    int markedRow() const { return markedRow_[static_cast<std::size_t>(shownList_)]; }
    Marker marker() const { return marker_; }
    bool lampLit(int list) const;
    bool listFiring() const { return listFiring_; }

    // The operator's actions.
    void chooseList(int list);
    // A click on a row: the shown list stands there.
    void clickRow(int row);
    // Removes entry `entry` of the shown list; the list then stands on the
    // row that was selected (the entry that followed it).
    void deleteTrigger(int entry);
    // Inserts `e` before the selected row; the list then stands on the row
    // after it. False without a selected row.
    bool insertTrigEntry(const TrigListEntry& e);

    // Edit mode: the entry being edited (list, row) until it is applied. A
    // cue's deletion that moves or removes that entry ends the edit without
    // writing anything.
    bool startEdit();
    bool editing() const { return editList_ != 0; }
    int editList() const { return editList_; }
    int editRow() const { return editRow_; }
    // Writes the entry and ends edit mode; a cue of none keeps the entry's
    // old cue. Shows the edited list.
    void applyTrigEdit(std::optional<int16_t> cue, const TrigListEntry& fields);

signals:
    // The shown list, its selection or its marker changed.
    void viewChanged();
    void lampsChanged();
    // The cue and region boxes must be filled again from the running order.
    void cueNamesChanged();
    // Edit mode started or ended.
    void editChanged();

private:
    std::vector<TrigListEntry>& list(int n);
    int16_t& pos(int n);
    void drawTrigList(int n);
    void markShown();
    void markTrigPos(int row, bool clearOld);
    void clearTrigPos(int row);
    void selectRow(int row);
    void flashLamp(int n);
    void endEditIfMoved();

    int shownList_ = 1;
    int selectedRow_ = 1;
    std::array<int16_t, 5> markedRow_{1, 1, 1, 1, 1};
    Marker marker_ = Marker::none;
    bool listFiring_ = false;
    std::array<bool, 4> lamps_{};
    std::array<std::unique_ptr<PeriodicTimer>, 4> lampTimers_;
    int editList_ = 0;
    int editRow_ = 0;
    // The edited list's entries up to the edited one, as the edit began: a
    // change among them means the entry moved or went.
    std::vector<TrigListEntry> editPrefix_;
};

}  // namespace zel
