#pragma once
#include "api/windowof.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace zel {

// MIDI Command window: the MIDI Command events of the cues (sending, freeing)
// and the mixer program-change tools. Cues are positions in cueList, events
// slots of midiEvents.
class IMIDIControl {
public:
    virtual ~IMIDIControl() = default;
    // Sends every event of the cue (its slot in the cue table) in chain
    // order, then refreshes the window's event list, which shows the
    // selected cue.
    virtual void CueMIDI(int16_t cue) = 0;
    // The window's event list shows the selected cue's events.
    virtual void UpdateMIDI() = 0;
    // Sends the one event in the slot (a bank select first where due).
    virtual void sendMidiEvent(int16_t slot) = 0;
    // Control Change 0 (bank select) with the bank, on the channel and port
    // of the event in the slot.
    virtual void sendBankSelect(int16_t slot, int16_t bank) = 0;
    // Frees every event of the selected cue (the cue itself is being deleted).
    virtual void DeleteAll() = 0;
    // Deletes the event of the cue whose row in the expanded cue list is row
    // `row` (1-based).
    virtual void DeleteMIDIEvent(int row, int16_t& cue) = 0;
    // The window's channel list shows the channel names of port A (no
    // channel chosen afterwards); Device_UpdateB those of port B.
    virtual void Device_Update() = 0;
    virtual void Device_UpdateB() = 0;
    // The rows of the window's channel list: row n names channel n + 1 of
    // the port the list shows (port A until the window lists port B).
    virtual QStringList channelRows() = 0;
    // A key picked in the Keyzone Explorer: the window takes the port text
    // ("A"/"B"), channel chan (0..15), "Note On", note d1, velocity 100 and
    // the description as comment, and adds the event with all its checks.
    virtual void zoneExplorerInput(int16_t chan, int16_t d1, const QString& description, const QString& port) = 0;

    // ---- Mixer program changes ----
    // The cue's mixer program change as the Mem column shows it; empty when
    // the cue has none.
    virtual QString getMixerPC(int16_t& cue) = 0;
    // Its stored value, or -1 when the cue has none.
    virtual int16_t getMixerVal(int16_t cue) = 0;
    // Appends a program change with the value on the mixer's channel and port.
    virtual void addMixerPC(int16_t cue, int16_t value) = 0;
    // Copies the last mixer program change down the running order into every
    // cue without one, after asking.
    virtual void replicateMixerPC() = 0;
    // Adds offsetVal (negative to subtract) to the mixer program changes of
    // the cues from startArr to endArr in running order.
    virtual void offsetPC(int16_t offsetVal, int16_t startArr, int16_t endArr) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IMIDIControl> = WindowId::MIDIControl;

}  // namespace zel
