// The wave engine with its windows under a stand-in main window; the cue
// list is a fake. The real cue list's GO and keys on the engine, and the
// main window's items that follow the engine, are tested in tests/ui.
#include "audio/engine/register.h"
#include "fakes/mainwindow.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerAudioEngine,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
