#pragma once
// A show's MIDI devices set to JACK test clients and opened as the program
// opens them (the show's device numbers, then the ports' own open), with no
// box on the test's prompter on the way. Use with ASSERT_NO_FATAL_FAILURE.

#include "api/imidiin.h"
#include "api/imidiout.h"
#include "core/show.h"
#include "core/win.h"
#include "platform/midi/midisink.h"
#include "platform/testprompter.h"

#include <gtest/gtest.h>

namespace zel::midi::test {

// Port A to the sink's first input, port B to its second.
inline void openShowOutputs(MidiSystem& midi, const MidiSink& sink, const TestPrompter& boxes) {
    show().midiOutA = static_cast<int16_t>(listedOutput(midi, sink.port(0)) + 2);
    show().midiOutB = static_cast<int16_t>(listedOutput(midi, sink.port(1)) + 2);
    ASSERT_GE(show().midiOutA, 2);
    ASSERT_GE(show().midiOutB, 2);
    win<Imidiout>().OpenMIDI();
    ASSERT_TRUE(boxes.boxes().empty());
}

// The show's MIDI input to the source's output.
inline void openShowInput(MidiSystem& midi, const MidiSource& source, const TestPrompter& boxes) {
    show().midiInDevice = static_cast<int16_t>(listedInput(midi, source.port()) + 1);
    ASSERT_GE(show().midiInDevice, 1);
    win<Imidiin>().MIDIINOpen();
    ASSERT_TRUE(boxes.boxes().empty());
}

}  // namespace zel::midi::test
