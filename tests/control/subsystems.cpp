// External triggers, serial and network; every other window is a stand-in.
#include "control/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerControl};
