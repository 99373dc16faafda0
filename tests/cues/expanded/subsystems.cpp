// The cue list and its expanded view under a main window with the command
// items the cue list switches.
#include "cues/expanded/register.h"
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerExpandedView,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
