// The serial engine and its window under a main window with the command
// items, without the cue list (its rows come from the cue list fake).
#include "control/register.h"
#include "fakes/mainwindow.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerSerial, zel::test::FakeMainWindow::registerAsMainWindow};
