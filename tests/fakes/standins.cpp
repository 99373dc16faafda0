// The quiet stand-ins of Fakes::standInForUnregistered without widgets: one
// recording fake per interface of api/, as its id's component. A binary that
// links the windows stands in with quiet windows instead (fakewindows.cpp).
#include "core/windowregistry.h"
#include "fakes/interfaces.h"

namespace zel::test {

template <class I>
void Fakes::standIn() {
    using Fake = typename FakeFor<I>::type;
    constexpr WindowId id = kWindowOf<I>;
    WindowRegistry& reg = registry();
    if (reg.registered(id)) return;
    // Made afresh after every reset of the registry, as a registered
    // subsystem's objects are.
    reg.setComponent(id, [this] { return std::make_shared<Fake>(quietCalls_); });
    standIns_.push_back(id);
}

void Fakes::standInForUnregistered() {
    if (windowStandIns_) {
        windowStandIns_(quietCalls_, standIns_, standInCommands_);
        return;
    }
    [this]<class... I>(Interfaces<I...>) { (standIn<I>(), ...); }(AllInterfaces{});
}

}  // namespace zel::test
