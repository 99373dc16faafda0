#pragma once
// The MIDI Command events of the cues: how one event becomes MIDI messages,
// the per-cue chains in midiEvents with their free-slot stack, and the
// mixer's program change of a cue. Plain functions on a Show.
//
// A chain starts at CueRecord.midiEvent (0: none) and follows
// MidiEvent.next up to 999. A link that leaves the pool, or a chain that
// runs longer than the pool (a loop), throws std::out_of_range once the
// events before it have been visited.

#include "core/show.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zel::midievents {

// The seven actions, in the order the window offers them.
inline constexpr const char* kActions[] = {"Note Off",       "Note On",          "Key Pressure", "Control Change",
                                           "Program Change", "Channel Pressure", "Pitch Bend"};
inline constexpr char kProgramChange[] = "Program Change";

// Status base of an action (128 for "Note Off" .. 224 for "Pitch Bend");
// nullopt for any other text.
std::optional<int> statusBase(const QString& action);

// The port text of a stored port byte: "B" for 0, "A" for any other.
inline QString portText(uint8_t port) { return port != 0 ? QStringLiteral("A") : QStringLiteral("B"); }
// Both name port A or both port B.
inline bool samePort(uint8_t a, uint8_t b) { return (a != 0) == (b != 0); }

// A stored program value as bank and program: below 128 bank 0 and the value
// itself; from 128 on, bank = value / 127 and program = value % 127 - 1.
// The multiples of 127 from 254 on would give program -1: nullopt.
struct ProgramSplit {
    int bank = 0;
    int program = 0;
};
std::optional<ProgramSplit> splitProgram(int value);

// One short message as handed to the output ports.
struct ShortMessage {
    int status = 0;
    int data1 = 0;
    int data2 = 0;
    QString port;
    bool operator==(const ShortMessage&) const = default;
};

// Bank select (Control Change 0) on the event's channel and port.
ShortMessage bankSelect(const MidiEvent& e, int bank);

// What one event sends, in order: for a program change on the mixer channel
// (channel + 1 == mixerPC) with sendCC on, the bank select first, whatever
// the event's port. Nothing for a program value without a program. Throws
// std::invalid_argument for an unknown action.
std::vector<ShortMessage> messagesOf(const MidiEvent& e, bool sendCC, int mixerPC);

// ---- Chains ----------------------------------------------------------------

// Calls visit(slot) for each event of the chain from head, in chain order.
void forEachInChain(const Show& s, int16_t head, const std::function<void(int16_t)>& visit);
// The cue's event slots in chain order.
std::vector<int16_t> chainOf(const Show& s, int16_t cue);

// Takes a slot (the most recently freed first, else the pool grows) for the
// event and appends it to the cue's chain; returns the slot.
int16_t appendEvent(Show& s, int16_t cue, MidiEvent e);

// Frees every event of the cue: each slot is pushed in chain order and
// blanked (action, comment, channel, val1, val2); next and port stay, and
// CueRecord.midiEvent is left to the caller, which deletes the cue.
void freeChain(Show& s, int16_t cue);

// Unlinks the k-th event (1-based) of the cue's chain and pushes its slot;
// its fields stay. Returns the slot. Throws std::out_of_range when the chain
// has fewer events; then nothing changes.
int16_t removeEvent(Show& s, int16_t cue, int k);

// ---- The mixer's program change ----------------------------------------------

// Where the mixer listens: its channel 1..16 (0: none) and its port byte.
struct MixerChannel {
    int channel = 0;
    uint8_t port = 0;
};

// The event is a program change on the mixer's channel and port.
bool isMixerPC(const MidiEvent& e, MixerChannel mixer);
// The slot of the cue's first such event, in chain order; 0 when none.
int16_t mixerEventSlot(const Show& s, int16_t cue, MixerChannel mixer);
// Its value as the Mem column shows it: the stored value + 1, or the stored
// value where the PC0 flag of that channel on that port is set; empty when
// the cue has none.
QString mixerDisplay(const Show& s, int16_t cue, MixerChannel mixer);

// Adds the offset to every mixer program change of the cue, each held to
// 0..127. Values of 128 and above (a bank and a program) stay as they are.
void offsetMixerPCs(Show& s, int16_t cue, int offset, MixerChannel mixer);

// The cues from `from` to `to` in running order, both included. Throws
// std::invalid_argument when `to` does not come at or after `from`.
std::vector<int16_t> runningRange(const Show& s, int16_t from, int16_t to);

}  // namespace zel::midievents
