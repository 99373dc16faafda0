#pragma once
// The show-control events of cues: the MIDI Show Control window's
// operations without its widgets. It keeps the events in the show's pool
// mscEvents (free slots on freeMscEvents, newest freed first), appends them
// to the selected cue's chain, rewrites, deletes and tests them, and at GO
// sends each stored message of the fired cue unchanged, in chain order, as
// one system-exclusive message on output port A or B. Nothing is built at
// GO, and a message that cannot be sent costs only itself.
//
// The window (mscview.h) hands its editor's values in as EditorValues and
// follows the engine through its signals.

#include <functional>
#include "api/component.h"
#include "api/imsc.h"
#include "core/records.h"
#include "midi/showcontrol/messages.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel {
struct Show;
}

namespace zel::showcontrol {

// The stored port value of the selectors "A" and "B"; any other stored
// value but 0 is sent as port A.
inline constexpr uint8_t kPortA = 255;
inline constexpr uint8_t kPortB = 0;

enum EventType : int16_t { MscEventType = 0, MmcEventType = 1, SysexEventType = 2 };

// Everything the editor shows: the tab in front and the values of each tab
// with its port selector (the time boxes are shared by the MSC and MMC tabs).
struct EditorValues {
    int tab = 0;  // 0 MSC, 1 MMC, 2 system exclusive
    MscFields msc;
    uint8_t mscPort = kPortA;  // portcombo
    MmcFields mmc;
    uint8_t mmcPort = kPortA;  // port1
    QString sysexdata;
    uint8_t sysexPort = kPortA;  // port2
};

// The line of an event in the window's list. A line appended right after
// Add has two blanks before "[Device"; the list rebuilt for a cue has one.
QString eventLine(const MscEvent& event, bool justAdded);

// A show file may hold SysEx events the editor no longer lets in (see
// sysexSendable): they are kept as stored, and each is said in the log once
// when the show comes in, rather than first at GO.
void logUnsendableSysex(const Show& show);

class ShowControl : public QObject, public Component, public IMSC {
    Q_OBJECT
public:
    ShowControl();

    // ---- called by the cue list ----
    // Sends every event of the cue's chain.
    void CueMSC(int16_t cue) override;
    // The window shows the selected cue (its number and its events).
    void updatemsc() override;
    // Frees every event of the selected cue, each record cleared; the caller
    // then sets the cue's mscEvent to 0.
    void DeleteAll() override;
    // Deletes the event an expanded-view row shows: row is the row's index
    // (from 1), cue its cue; rows of a show-control chain begin "-MSC: ",
    // "-MMC: " or "-SYSEX: ".
    void DeleteMSCEvent(int row, int16_t& cue) override;

    // ---- the window's buttons ----
    // Add: a new event of the tab in front, at the end of the selected
    // cue's chain. The header cue, an MSC message with a high data byte and
    // a pool that cannot grow are refused with a box and change nothing.
    // The slot of the new event, or nothing.
    std::optional<int16_t> add(const EditorValues& editor);
    // Apply: rewrites the event being edited from the tab of its own type
    // and ends edit mode. An event that is no longer in the chain of the cue
    // it was edited for is not written (edit mode ends, a box says so); an
    // MSC message with a high data byte is refused and edit mode goes on.
    void apply(const EditorValues& editor);
    // Delete: the selected line's event, when the editor still shows it.
    void deleteEvent(int16_t slot, const EditorValues& editor);
    // Play: the message of the tab in front, sent on its port; no event changes.
    void test(const EditorValues& editor);

    // ---- edit mode ----
    // Starts editing the event in slot for the selected cue.
    void beginEdit(int16_t slot);
    bool editing() const { return editing_; }
    int16_t editSlot() const { return editSlot_; }
    int16_t editCue() const { return editCue_; }

signals:
    // updatemsc: the window rebuilds its cue box and list.
    void cueShown();
    // An event was added to the selected cue; its line goes at the end of the list.
    void eventAdded(int16_t slot);
    // Edit mode began or ended.
    void editModeChanged(bool editing);

private:
    void endEdit();
    // Queues the message on its port; false (and logged) when the port
    // refuses it now. A message the port drops later is logged then, and
    // `dropped` runs, as a queued call.
    bool sendMessage(const QString& message, uint8_t port, std::function<void()> dropped = {});
    // Unlinks the slot from the cue's chain and frees it; false, and nothing
    // changed, when it is not in that chain.
    bool removeEvent(int16_t cue, int16_t slot);
    void endEditOfFreed(const std::vector<int16_t>& freed);

    bool editing_ = false;
    int16_t editSlot_ = 0;
    int16_t editCue_ = 0;
};

}  // namespace zel::showcontrol
