// The cue list's real engine with every input that runs the show: trigger
// lists, clock triggers, the network and the button box, and MIDI input.
#include "control/register.h"
#include "cues/register.h"
#include "midi/midiinregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerControl, zel::registerMidiIn};
