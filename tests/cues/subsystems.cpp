// The subsystem these tests test.
#include "cues/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues};
