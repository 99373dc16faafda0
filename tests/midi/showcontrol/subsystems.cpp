// The show-control engine and its window, without the cue list (its rows
// come from the cue list fake).
#include "midi/showcontrol/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerShowControl};
