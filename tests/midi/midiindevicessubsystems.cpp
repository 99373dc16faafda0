// The MIDI input on the JACK test server, firing through the real cue list.
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "midi/midicontrolregister.h"
#include "midi/midiinregister.h"
#include "midi/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerMidi, zel::registerMidiControl,
                                                zel::registerMidiIn,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
