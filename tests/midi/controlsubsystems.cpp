// The MIDI Command events engine with its windows, over the real cue list
// under a main window with the command items the cue list switches.
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "midi/midicontrolregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerMidiControl,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
