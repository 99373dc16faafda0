// The media player alone; the GO engine's calls are made by the tests.
#include "media/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMedia};
