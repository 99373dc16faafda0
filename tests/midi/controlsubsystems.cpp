// The MIDI Command events engine with its windows, under a main window with
// the command items; the cue list is a fake (the Mem column it draws from
// the engine is tested in tests/cues).
#include "fakes/mainwindow.h"
#include "midi/midicontrolregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMidiControl,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
