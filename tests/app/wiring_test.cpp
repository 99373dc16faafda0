// The program's wiring: which subsystem registers each window and module.
#include "app/wiring.h"
#include "core/placeholders.h"
#include "core/windowregistry.h"
#include "support/zeltest.h"

using namespace zel;
using zel::test::ZelTest;

namespace {

class WiringTest : public ZelTest {};

// Every id of the real program is registered by the subsystem that builds
// it, or is the placeholder of a part not built yet; never both, and never
// neither: a register call gone from the wiring leaves built windows that
// nothing registered, and a placeholder left behind hides a built one.
TEST_F(WiringTest, EveryIdIsRegisteredOrThePlaceholderOfAPartNotBuilt) {
    // The registry as the program starts it: no stand-ins of the tests.
    fakes.reset();
    reg().clearFactories();
    registerSubsystems(reg());
    for (int i = 0; i < kWindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        EXPECT_NE(reg().registered(id), hasPlaceholder(id))
            << windowName(id).toStdString() << (hasPlaceholder(id) ? " is registered and still has a placeholder"
                                                                    : " is neither registered nor a placeholder");
    }
}

}  // namespace
