#pragma once
#include "api/windowof.h"

#include <QString>
#include <chrono>
#include <cstdint>

namespace zel {

// MIDI output ports (a hidden window).
class Imidiout {
public:
    virtual ~Imidiout() = default;
    virtual void ALLNOTESOFF() = 0;
    virtual void EveryNoteOff() = 0;
    virtual void resetcontrollers() = 0;
    virtual void MIDISendMMC(int16_t command) = 0;
    // One short message at once; port "B" is port B, every other text port A.
    virtual void MIDISendNow(int32_t Smessage, int32_t Sdata1, int32_t Sdata2, const QString& port) = 0;
    // The same message handed over ahead of its time: due at `at` on the
    // platform clock, in a stream (1..15) of the sender's choosing, so that
    // MIDIWithdraw can take it back until it has left.
    virtual void MIDISendAt(std::chrono::nanoseconds at, int32_t Smessage, int32_t Sdata1, int32_t Sdata2,
                            const QString& port, int stream) = 0;
    // Takes back, on both ports, every message of the stream not yet sent.
    virtual void MIDIWithdraw(int stream) = 0;
    // How long before its time a message must be handed over (MIDISendAt)
    // to leave exactly at its time, the longer of the two ports: a backend
    // that places messages at their frames needs them before its period
    // starts. Zero where a message handed over at its time leaves at once.
    virtual std::chrono::nanoseconds MIDILead() const { return {}; }
    // How long after now a message sent now on the port ("B" port B, every
    // other text port A) leaves: zero where it leaves at once, the wait for
    // the next period where the backend places messages within periods.
    // Something due that long from now leaves with a message sent now.
    virtual std::chrono::nanoseconds MIDILatency(const QString& /*port*/) const { return {}; }
    virtual void OpenMIDI() = 0;
    virtual void closeMIDI() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Imidiout> = WindowId::midiout;

}  // namespace zel
