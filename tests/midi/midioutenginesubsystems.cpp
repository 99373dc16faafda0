// The MIDI output ports alone, without their window or the menu items.
#include "midi/midioutengineregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMidiOutEngine};
