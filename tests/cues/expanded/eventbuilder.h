#pragma once
// Gives the cues of a test show their events: wave events, MIDI and
// show-control events appended to the cue's chain, serial events.

#include "cues/showbuilder.h"

namespace zel::test {

inline WavEvent& wave(Show& s, int16_t c, int player) {
    if (cue(s, c).wavRow == 0) cue(s, c).wavRow = takeWavRow(s);
    return s.wavEvents.edit(player, cue(s, c).wavRow);
}

// Appends a fresh event in `slot` at the end of the chain that starts at `first`.
template <class T>
T& chained(std::vector<T>& pool, int16_t& first, int16_t slot) {
    T& e = pool.at(static_cast<std::size_t>(slot));
    e = T{};
    e.next = kEndOfChain;
    if (first == 0) {
        first = slot;
    } else {
        int16_t last = first;
        while (pool[static_cast<std::size_t>(last)].next != kEndOfChain) last = pool[static_cast<std::size_t>(last)].next;
        pool[static_cast<std::size_t>(last)].next = slot;
    }
    return pool[static_cast<std::size_t>(slot)];
}

inline MidiEvent& midi(Show& s, int16_t c, const QString& action, int val1, uint8_t port = 255,
                       const QString& comment = {}) {
    const int16_t slot = takeMidiEventSlot(s);
    MidiEvent& e = chained(s.midiEvents, cue(s, c).midiEvent, slot);
    e.action = action, e.val1 = static_cast<int16_t>(val1), e.port = port, e.comment = comment, e.channel = 2;
    return e;
}

inline MscEvent& msc(Show& s, int16_t c, int type, int command, int device) {
    const int16_t slot = takeMscEventSlot(s);
    MscEvent& e = chained(s.mscEvents, cue(s, c).mscEvent, slot);
    e.eventType = static_cast<int16_t>(type), e.command = static_cast<int16_t>(command);
    e.device = static_cast<int16_t>(device);
    return e;
}

// Gives the cue a serial group (when it has none) and appends one event to a port slot.
inline void serialEvent(Show& s, int16_t c, int16_t port) {
    CueRecord& r = cue(s, c);
    if (r.serialEvent == 0) {
        if (s.serialEvents.empty()) s.serialEvents.emplace_back();
        SerialEventGroup g;
        g.data = {QString()};
        g.port = {0};
        s.serialEvents.push_back(g);
        r.serialEvent = static_cast<int16_t>(s.serialEvents.size() - 1);
    }
    SerialEventGroup& g = s.serialEvents[static_cast<std::size_t>(r.serialEvent)];
    g.data.push_back(QStringLiteral("data"));
    g.port.push_back(port);
}

}  // namespace zel::test
