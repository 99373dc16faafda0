// GO through the real cue list sends a cue's MIDI events through the real
// output ports.
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "midi/midicontrolregister.h"
#include "midi/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerMidi, zel::registerMidiControl,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
