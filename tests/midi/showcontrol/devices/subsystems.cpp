// GO through the real cue list reaches the show-control engine.
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "midi/showcontrol/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerShowControl,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
