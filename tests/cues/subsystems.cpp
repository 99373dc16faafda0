// The subsystem these tests test, under a main window with the command
// items the cue list switches (the real one is the UI's).
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::test::FakeMainWindow::registerAsMainWindow};
