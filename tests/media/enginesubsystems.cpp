// The media player's engine alone, with no window: the GO engine's calls
// are made by the tests.
#include "media/mediaengineregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerMediaEngine};
