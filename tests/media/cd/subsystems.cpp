// The CD player alone, on the fake drive.
#include "media/cdregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCdPlayer};
