// The network link and its messaging window; the cue list, the main window,
// the trigger lists and the settings dialog are the tests' fakes.
#include "control/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerControl};
