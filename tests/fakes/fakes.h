#pragma once
// Recording fakes for the interfaces of api/, without widgets (the fake
// windows are in fakes/fakewindows.h). A test says which it uses:
//   FakeDSplayer& players = fakes.use<IDSplayer>();
// registers the fake as the component of the interface's window for this
// test, so win<IDSplayer>() reaches it. Every fake of a test writes its calls
// as "window.call(args)" to one ordered log (fakes.calls()); calls named in
// failOn throw WindowFailure instead, as a failing window would.

#include "api/component.h"
#include "api/windowof.h"
#include "core/commands.h"
#include "fakes/recording.h"

#include <QSet>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zel::test {

class Fakes {
public:
    Fakes() = default;
    Fakes(const Fakes&) = delete;
    Fakes& operator=(const Fakes&) = delete;
    ~Fakes() { reset(); }

    // Takes the fakes out of the registry and forgets their calls.
    void reset();

    // The fake of interface I, registered as the component of its window
    // for this test.
    template <class I>
    typename FakeFor<I>::type& use() {
        auto fake = std::make_shared<typename FakeFor<I>::type>(calls_);
        registerComponent(kWindowOf<I>, fake);
        return *fake;
    }
    // A FakeWindow as the window of the id; reach it with
    // reg().get<FakeWindow>(id). Defined with the fake windows: a binary
    // without widgets has no windows to fake.
    void window(WindowId id);

    // Stands in for every id that nothing registered, so that a binary
    // testing one subsystem can run code that calls the others: an id
    // without a tool window gets its recording fake as its component, a
    // tool window a QuietWindow (implementing the id's interface through its
    // fake). They answer as the fakes do but are quiet: their calls go to
    // quietCalls(), never to calls(). use<>() and window() take over from a
    // stand-in. The menu items that open another room's window and that no
    // room bound open its stand-in. ZelTest calls it once the subsystems
    // under test registered. In a binary without widgets (no window
    // stand-ins installed) every interface's stand-in is its quiet fake as
    // the id's component, and a window without an interface has none.
    void standInForUnregistered();

    // How a binary that links the windows stands in for them: the quiet
    // windows, the fakes' calls going to quietCalls, each id it stood in
    // for added to ids and each menu item it bound to commands.
    using WindowStandIns = void (*)(QStringList& quietCalls, std::vector<WindowId>& ids, std::vector<Cmd>& commands);
    static void setWindowStandIns(WindowStandIns standIns);
    // What the stand-ins were asked, in order.
    const QStringList& quietCalls() const { return quietCalls_; }

    // The fake registered for the id by use<>(), to make it fail.
    RecordingFake& fake(WindowId id);
    // The fake of interface I that use<I>() registered, to set its answers.
    template <class I>
    typename FakeFor<I>::type& of() {
        return dynamic_cast<typename FakeFor<I>::type&>(fake(kWindowOf<I>));
    }

    // Every call the fakes recorded, in order.
    QStringList& calls() { return calls_; }
    // The calls to one window, in order.
    QStringList callsTo(const QString& window) const;

private:
    void registerComponent(WindowId id, std::shared_ptr<Component> fake);
    // Stands in for interface I's id if nothing registered it.
    template <class I>
    void standIn();

    static WindowStandIns windowStandIns_;

    QStringList calls_;
    QStringList quietCalls_;
    std::vector<WindowId> standIns_;
    std::vector<Cmd> standInCommands_;
    std::vector<std::pair<WindowId, std::shared_ptr<Component>>> components_;
    std::vector<WindowId> windows_;
};

}  // namespace zel::test
