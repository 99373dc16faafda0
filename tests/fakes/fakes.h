#pragma once
// Recording fakes for the interfaces of api/. A test says which it uses:
//   FakeDSplayer& players = fakes.use<IDSplayer>();
// registers the fake as the component of the interface's window for this
// test, so win<IDSplayer>() reaches it. Every fake of a test writes its calls
// as "window.call(args)" to one ordered log (fakes.calls()); calls named in
// failOn throw WindowFailure instead, as a failing window would.

#include "api/component.h"
#include "api/windowof.h"
#include "core/commands.h"
#include "core/toolwindow.h"
#include "fakes/recording.h"

#include <QSet>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zel::test {

// A window that records its load and its freezing ("serial.load",
// "serial.disable"), and can refuse to be frozen or released.
class FakeWindow : public ToolWindow {
    Q_OBJECT
public:
    FakeWindow(WindowId id, QStringList& log);

    bool failOnEnable = false;
    bool failOnDisable = false;

    void onLoad() override;
    void setWindowEnabled(bool on) override;

private:
    QStringList& log_;
};

// A window standing in for one that nothing registered in a test binary: it
// loads, shows and freezes as a window does and records nothing. The stand-in
// of a window with an interface also implements it, as that id's quiet fake.
class QuietWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit QuietWindow(WindowId id);
    // The editors and dialogs among them are top-level, as the real ones are.
    bool isMdiChild() const override;
};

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
    // reg().get<FakeWindow>(id).
    void window(WindowId id);

    // Stands in for every id that nothing registered, so that a binary
    // testing one subsystem can run code that calls the others: an id
    // without a tool window gets its recording fake as its component, a
    // tool window a QuietWindow (implementing the id's interface through its
    // fake). They answer as the fakes do but are quiet: their calls go to
    // quietCalls(), never to calls(). use<>() and window() take over from a
    // stand-in. The menu items that open another room's window and that no
    // room bound open its stand-in. ZelTest calls it once the subsystems
    // under test registered.
    void standInForUnregistered();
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

    QStringList calls_;
    QStringList quietCalls_;
    std::vector<WindowId> standIns_;
    std::vector<Cmd> standInCommands_;
    std::vector<std::pair<WindowId, std::shared_ptr<Component>>> components_;
    std::vector<WindowId> windows_;
};

}  // namespace zel::test
