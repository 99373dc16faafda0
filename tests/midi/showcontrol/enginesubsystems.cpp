// The show-control engine without its window (the cue list is a fake).
#include "midi/showcontrol/engineregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerShowControlEngine};
