// The sequence players with the real output ports on the recording backend.
#include "midi/register.h"
#include "sequences/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerSequences, zel::registerMidi};
