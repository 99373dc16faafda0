// The MIDI input on the JACK test server and the trigger lists; the cue
// list is the recording fake.
#include "control/register.h"
#include "fakes/mainwindow.h"
#include "midi/midiinregister.h"
#include "midi/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMidi, zel::registerMidiIn, zel::registerExtTrig,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
