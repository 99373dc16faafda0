// The sequence players with the real output ports on the recording backend;
// the editor's recording with the real MIDI input on it.
#include "midi/midiinregister.h"
#include "midi/register.h"
#include "sequences/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerSequences, zel::registerMidi, zel::registerMidiIn};
