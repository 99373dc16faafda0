// The MIDI input and timecode engines, with the output ports that thru
// uses, without any window.
#include "midi/midiinengineregister.h"
#include "midi/midioutengineregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMidiOutEngine, zel::registerMidiInEngine};
