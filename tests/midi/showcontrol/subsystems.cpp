// The show-control engine and its window under a main window with the
// command items, without the cue list (its rows come from the cue list fake).
#include "fakes/mainwindow.h"
#include "midi/showcontrol/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerShowControl,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
