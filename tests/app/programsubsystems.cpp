// The whole program's subsystems, as main() wires them: the main window's
// menus reach the real windows of every room.
#include "app/wiring.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerSubsystems};
