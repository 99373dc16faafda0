// The MIDI input, timecode and the input monitor, with the output ports that thru uses.
#include "midi/midiinregister.h"
#include "midi/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMidi, zel::registerMidiIn};
