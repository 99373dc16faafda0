// The MIDI Command events engine and the channel setup's engine, without
// their windows; the cue list and the ports are fakes.
#include "midi/midicontrolengineregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMidiControlEngine};
