// External triggers, serial and network; the cue list, the main window,
// the settings dialog and every other window are the tests' fakes.
#include "control/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerControl};
