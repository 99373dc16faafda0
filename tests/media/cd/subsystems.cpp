// The CD player alone, on the fake drive, under a main window that keeps
// its menu ticks.
#include "fakes/mainwindow.h"
#include "media/cdregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCdPlayer,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
