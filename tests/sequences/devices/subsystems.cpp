// GO through the real cue list plays the sequence players through the real
// output ports to the JACK test server.
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "midi/register.h"
#include "sequences/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerMidi, zel::registerSequences,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
