/*
 * Turns stored MIDI events into short messages and edits the linked chains through which cues own
 * them. Pool access here goes through eventAt, which throws on a slot outside the pool, and walks
 * go through forEachInChain, which also stops on loops. Appending and removing first collect the
 * whole chain with chainOf, so a damaged chain throws before anything is relinked. The mixer
 * functions search or adjust the same chains, while runningRange follows the order of the cues
 * themselves.
 */
#include "midi/midievents.h"

#include "core/runningorder.h"

#include <algorithm>
#include <stdexcept>

namespace zel::midievents {

namespace {

constexpr int kBankSelectStatus = 176;
constexpr int kHighestProgram = 127;

// Slot 0 is refused like a negative one, because a chain head of 0 means the cue has no event.
MidiEvent& eventAt(Show& s, int16_t slot) {
    if (slot <= 0 || static_cast<std::size_t>(slot) >= s.midiEvents.size())
        throw std::out_of_range("MIDI event slot outside the pool");
    return s.midiEvents[static_cast<std::size_t>(slot)];
}
const MidiEvent& eventAt(const Show& s, int16_t slot) { return eventAt(const_cast<Show&>(s), slot); }

}  // namespace

std::optional<int> statusBase(const QString& action) {
    // The base comes from the position in kActions, so reordering that table changes the bytes
    // sent: "Program Change" at index 4 gives 128 + 4 * 16 = 192.
    int base = 128;
    for (const char* name : kActions) {
        if (action == QLatin1String(name)) return base;
        base += 16;
    }
    return std::nullopt;
}

std::optional<ProgramSplit> splitProgram(int value) {
    if (value < 128) return ProgramSplit{0, value};
    // For example, 300 gives 300 % 127 - 1 = 45 in bank 2, while 254 leaves remainder 0 and so has
    // no program.
    const int program = value % 127 - 1;
    if (program < 0) return std::nullopt;
    return ProgramSplit{value / 127, program};
}

ShortMessage bankSelect(const MidiEvent& e, int bank) {
    return {kBankSelectStatus + e.channel, 0, bank, portText(e.port)};
}

std::vector<ShortMessage> messagesOf(const MidiEvent& e, bool sendCC, int mixerPC) {
    const std::optional<int> base = statusBase(e.action);
    if (!base) throw std::invalid_argument("unknown MIDI action \"" + e.action.toStdString() + '"');
    const ShortMessage message{*base + e.channel, e.val1, e.action == QLatin1String("Note Off") ? 0 : e.val2,
                               portText(e.port)};
    if (e.action != QLatin1String(kProgramChange)) return {message};
    const std::optional<ProgramSplit> split = splitProgram(e.val1);
    if (!split) return {};
    std::vector<ShortMessage> out;
    // Bank 0 is sent too, so a value below 128 also selects its bank explicitly.
    if (sendCC && e.channel + 1 == mixerPC) out.push_back(bankSelect(e, split->bank));
    out.push_back({message.status, split->program, 0, message.port});
    return out;
}

// ---- Chains ----------------------------------------------------------------

void forEachInChain(const Show& s, int16_t head, const std::function<void(int16_t)>& visit) {
    if (head == 0) return;
    std::size_t steps = 0;
    // The link is read after the visit, so a visitor must leave next intact; freeChain relies on
    // this.
    for (int16_t slot = head; slot != kEndOfChain; slot = eventAt(s, slot).next) {
        // Slot 0 holds no event, so a pool of 4 elements allows at most 3 steps; a fourth proves a
        // repeat.
        if (++steps >= s.midiEvents.size()) throw std::out_of_range("a MIDI event chain comes back on itself");
        eventAt(s, slot);  // a link outside the pool ends the walk before its visit
        visit(slot);
    }
}

std::vector<int16_t> chainOf(const Show& s, int16_t cue) {
    std::vector<int16_t> out;
    forEachInChain(s, cueAt(s, cue).midiEvent, [&](int16_t slot) { out.push_back(slot); });
    return out;
}

int16_t appendEvent(Show& s, int16_t cue, MidiEvent e) {
    const std::vector<int16_t> chain = chainOf(s, cue);  // checked before anything changes
    // The pool may grow here, so references into it are looked up only afterwards.
    const int16_t slot = takeMidiEventSlot(s);
    e.next = kEndOfChain;
    eventAt(s, slot) = std::move(e);
    if (chain.empty()) cueAt(s, cue).midiEvent = slot;
    else eventAt(s, chain.back()).next = slot;
    return slot;
}

void freeChain(Show& s, int16_t cue) {
    forEachInChain(s, cueAt(s, cue).midiEvent, [&](int16_t slot) {
        freeSlot(s.freeMidiEvents, slot);
        MidiEvent& e = eventAt(s, slot);
        e.action.clear();
        e.comment.clear();
        e.channel = 0;
        e.val1 = 0;
        e.val2 = 0;
    });
}

int16_t removeEvent(Show& s, int16_t cue, int k) {
    const std::vector<int16_t> chain = chainOf(s, cue);
    if (k < 1 || static_cast<std::size_t>(k) > chain.size())
        throw std::out_of_range("the cue has no such MIDI event");
    const int16_t slot = chain[static_cast<std::size_t>(k - 1)];
    const int16_t next = eventAt(s, slot).next;
    // An empty chain is 0 in the cue but 999 in a link, so removing the sole event must translate
    // the end mark.
    if (k == 1) cueAt(s, cue).midiEvent = next == kEndOfChain ? 0 : next;
    else eventAt(s, chain[static_cast<std::size_t>(k - 2)]).next = next;
    freeSlot(s.freeMidiEvents, slot);
    return slot;
}

// ---- The mixer's program change ----------------------------------------------

bool isMixerPC(const MidiEvent& e, MixerChannel mixer) {
    // Event channels count from 0 and mixer channels from 1.
    return e.action == QLatin1String(kProgramChange) && e.channel + 1 == mixer.channel && samePort(e.port, mixer.port);
}

int16_t mixerEventSlot(const Show& s, int16_t cue, MixerChannel mixer) {
    for (int16_t slot : chainOf(s, cue))
        if (isMixerPC(eventAt(s, slot), mixer)) return slot;
    return 0;
}

QString mixerDisplay(const Show& s, int16_t cue, MixerChannel mixer) {
    const int16_t slot = mixerEventSlot(s, cue, mixer);
    if (slot == 0) return {};
    // Reached only after a match, so a mixer channel of 0 has already returned empty.
    const ChannelFlags& flags = s.midiChannelFlags.at(static_cast<std::size_t>(mixer.channel - 1));
    const bool pc0 = mixer.port != 0 ? flags.pc0A : flags.pc0B;
    return QString::number(eventAt(s, slot).val1 + (pc0 ? 0 : 1));
}

void offsetMixerPCs(Show& s, int16_t cue, int offset, MixerChannel mixer) {
    for (int16_t slot : chainOf(s, cue)) {
        MidiEvent& e = eventAt(s, slot);
        if (!isMixerPC(e, mixer) || e.val1 > kHighestProgram) continue;
        // The sum is formed as int before clamping: 120 with offset 10 is held at 127, and a later
        // -10 gives 117, not 120.
        e.val1 = static_cast<int16_t>(std::clamp(e.val1 + offset, 0, kHighestProgram));
    }
}

std::vector<int16_t> runningRange(const Show& s, int16_t from, int16_t to) {
    std::vector<int16_t> range;
    ChainWalker walker(s);
    bool inside = false;
    // The walk starts at cue 0, not at from, so a to that comes earlier is passed over and the
    // walk ends in the throw.
    for (int16_t cue = 0; cue != kEndOfChain; cue = walker.next(cue)) {
        inside = inside || cue == from;
        if (inside) range.push_back(cue);
        if (inside && cue == to) return range;
    }
    throw std::invalid_argument("the last cue of the range does not follow its first in running order");
}

}  // namespace zel::midievents
