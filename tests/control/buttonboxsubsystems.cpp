// The button box engine alone; the cue list, the players and the trigger
// lists are the tests' fakes.
#include "control/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerButtonBox};
