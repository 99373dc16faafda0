// The wave engine with its windows, and the cue list whose GO and keys reach
// it, under a stand-in main window: the real one's items that follow the
// engine are tested with it, in tests/ui.
#include "audio/engine/register.h"
#include "cues/register.h"
#include "fakes/mainwindow.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerAudioEngine,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
