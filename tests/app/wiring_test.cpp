// The program's wiring: which subsystem registers each window and module.
#include "app/wiring.h"
#include "core/windowregistry.h"
#include "support/zeltest.h"

using namespace zel;
using zel::test::ZelTest;

namespace {

class WiringTest : public ZelTest {};

// Every id of the real program is registered by the subsystem that builds
// it: a register call gone from the wiring leaves windows that nothing
// registered.
TEST_F(WiringTest, EveryIdIsRegistered) {
    // The registry as the program starts it: no stand-ins of the tests.
    fakes.reset();
    reg().clearFactories();
    registerSubsystems(reg());
    for (int i = 0; i < kWindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        EXPECT_TRUE(reg().registered(id)) << windowName(id).toStdString() << " is not registered";
    }
}

}  // namespace
