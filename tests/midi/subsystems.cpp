// The MIDI output ports and the Machine Control window, under a stand-in
// main window: the real one's menus are tested with it, in tests/ui.
#include "fakes/mainwindow.h"
#include "midi/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMidi,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
