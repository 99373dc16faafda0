/*
 * Checks how the registry makes, keeps and drops the windows and components behind its ids. A
 * factory or component is registered first, and the object is made when it is first asked for,
 * through window(), showWindow(), win() or operations(). Where an id has both, the component is
 * tried before the window, and the window is loaded only for an interface the component lacks. The
 * fixture's fakes write into one list, calls(), so a test can check the order across several of
 * them. Tests that need an id with nothing behind it must first call fakes.reset().
 */
#include "api/ibuttonbox.h"
#include "api/idsplayer.h"
#include "api/iexpandedview.h"
#include "api/imidicontrol.h"
#include "api/iexttrig.h"
#include "api/imidiseq.h"
#include "api/inetwork.h"
#include "api/iexttrig.h"
#include "api/iserial.h"
#include "api/isoundengine.h"
#include "api/izel.h"
#include "core/mainwindowbase.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "fakes/dsplayer.h"
#include "fakes/midicontrol.h"
#include "fakes/midiout.h"
#include "fakes/network.h"
#include "fakes/soundengine.h"
#include "support/zeltest.h"

#include <QMdiArea>

using namespace zel;
using zel::test::ZelTest;

namespace {

class RegistryTest : public ZelTest {};

// The fake window logs its load, so the single "MSC.load" at the end proves that neither the
// question whether it is loaded nor the second window() loaded it again.
TEST_F(RegistryTest, LoadsOnFirstUseWithoutShowingAndKeepsOneInstance) {
    fakes.window(WindowId::MSC);
    EXPECT_FALSE(reg().windowLoaded(WindowId::MSC));
    ToolWindow* w = reg().window(WindowId::MSC);
    EXPECT_TRUE(reg().windowLoaded(WindowId::MSC));
    EXPECT_FALSE(reg().windowShown(WindowId::MSC));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(reg().window(WindowId::MSC), w);
    EXPECT_EQ(w->windowTitle(), "MIDI Show Control");
    EXPECT_EQ(calls(), QStringList{"MSC.load"});
}

// The count of subwindows stays at 1 after the second show: a hidden window keeps its place in the
// work area and is shown again, not added twice. Unloading is what takes it out.
TEST_F(RegistryTest, ShowPutsChildrenInTheWorkAreaHideKeepsThemLoaded) {
    reg().showWindow(WindowId::clist);
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    EXPECT_EQ(reg().mainWindow()->mdiArea()->subWindowList().size(), 1);
    reg().hideWindow(WindowId::clist);
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(reg().windowLoaded(WindowId::clist));
    reg().showWindow(WindowId::clist);
    EXPECT_EQ(reg().mainWindow()->mdiArea()->subWindowList().size(), 1);
    reg().unloadWindow(WindowId::clist);
    EXPECT_FALSE(reg().windowLoaded(WindowId::clist));
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(reg().mainWindow()->mdiArea()->subWindowList().isEmpty());
}

// Asks the registry for its own id while it is still loading. The registry must therefore store
// the instance before it calls onLoad(); otherwise this call would build another window, whose
// onLoad() would do the same without end.
class SelfReachingWindow : public ToolWindow {
public:
    SelfReachingWindow() : ToolWindow(WindowId::timecode) {}
    void onLoad() override { seenSelf = registry().window(WindowId::timecode); }
    ToolWindow* seenSelf = nullptr;
};

// Throws from onLoad(), after construction has succeeded, so the registry has to drop an instance
// it already holds.
class FailingWindow : public ToolWindow {
public:
    FailingWindow() : ToolWindow(WindowId::network) {}
    void onLoad() override { throw std::runtime_error("load failed"); }
};

TEST_F(RegistryTest, LoadHandlerSeesItsOwnInstanceAndAFailedLoadLeavesNothing) {
    reg().setFactory(WindowId::timecode, [] { return std::make_unique<SelfReachingWindow>(); });
    auto* w = reg().get<SelfReachingWindow>(WindowId::timecode);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->seenSelf, w);

    reg().setFactory(WindowId::network, [] { return std::make_unique<FailingWindow>(); });
    EXPECT_THROW(reg().window(WindowId::network), std::runtime_error);
    EXPECT_FALSE(reg().windowLoaded(WindowId::network));
}

}  // namespace

namespace {

// The three fakes share one log, so the expected list also fixes the order between different
// interfaces.
TEST_F(RegistryTest, FakesTakeTheCallsOfTheirInterfaceAndLogThemInOrder) {
    fakes.use<IDSplayer>();
    fakes.use<IMIDIControl>();
    fakes.use<Inetwork>();
    int16_t row = 7;
    win<IDSplayer>().killcue(row);
    win<IMIDIControl>().CueMIDI(3);
    EXPECT_FALSE(win<IDSplayer>().stopcurrentfade());
    win<Inetwork>().advance("Q1.00");
    EXPECT_EQ(calls(), (QStringList{"DSplayer.killcue(7)", "MIDIControl.CueMIDI(3)", "DSplayer.stopcurrentfade",
                                    "network.advance(Q1.00)"}));
    // A component carries the operations; the window of its id is not loaded for them.
    EXPECT_FALSE(reg().windowLoaded(WindowId::DSplayer));
}

// A window or module that nothing registered is a wiring fault, said with
// the id's name, never a silent stand-in.
TEST_F(RegistryTest, ABuiltIdThatNothingRegisteredIsAFault) {
    fakes.reset();
    // Returns the text of the mismatch, or a text no expectation matches if nothing was thrown, so
    // a missing exception shows up as a readable difference. Exceptions of other types pass
    // through and fail the test.
    auto message = [](auto&& reach) -> std::string {
        try {
            reach();
        } catch (const WindowMismatch& e) {
            return e.what();
        }
        return "no WindowMismatch";
    };
    // Begins with a space because the id's name goes in front, as in "DSplayer is not registered:
    // ...".
    const std::string unregistered = " is not registered: the register function of its subsystem was not called";
    EXPECT_EQ(message([] { registry().window(WindowId::DSplayer); }), "DSplayer" + unregistered);
    EXPECT_EQ(message([] { win<IMIDIControl>(); }), "MIDIControl" + unregistered);
    EXPECT_EQ(message([] { win<ISoundEngine>(); }), "ZelDSound" + unregistered);
    EXPECT_EQ(message([] { win<IExpandedView>(); }), "expandedView" + unregistered);
    EXPECT_EQ(message([] { registry().showWindow(WindowId::transport); }), "transport" + unregistered);
    // The failed requests may leave no half-made window or component behind.
    EXPECT_FALSE(reg().windowLoaded(WindowId::DSplayer));
    EXPECT_FALSE(reg().componentCreated(WindowId::ZelDSound));
    // The main window without the main window's operations.
    EXPECT_EQ(message([] { win<IZel>(); }), "Zel" + unregistered);
    // A module registered as a component only has no window.
    fakes.use<Imidiout>();
    // Here the id is known, but through its component alone, so the message differs from the one
    // for an id with nothing registered.
    EXPECT_EQ(message([] { registry().window(WindowId::midiout); }),
              "midiout has no window registered, only its component");
}

// A registered component is created once on first use and carries the
// operations even where a window of the same id exists: that window is its
// view. A reset destroys it; the next use creates it afresh.
TEST_F(RegistryTest, ComponentsAreCreatedOnFirstUseAndDestroyedOnReset) {
    // Counts its living instances in an int of the test, which must outlive it. In the constructor
    // body, alive is the parameter, but both names refer to the same int. The answer 2 differs
    // from the -1 of the fake engine, so it shows which engine replied.
    struct Engine : Component, ISoundEngine {
        explicit Engine(int& alive) : alive(alive) { ++alive; }
        ~Engine() override { --alive; }
        void initDirectSound() override {}
        int16_t countMissingDevices() override { return 2; }
        int16_t reInitSoundDevices() override { return -1; }
        bool serverAnswered() override { return true; }
        bool devicesSettled() override { return true; }
        bool dsAvailable() override { return false; }
        SoundEngineEvents& events() override { return events_; }
        SoundEngineEvents events_;
        int& alive;
    };
    // created counts the runs of the factory, alive the engines that exist; together they tell
    // reuse from destroying and making anew.
    int alive = 0, created = 0;
    reg().setComponent(WindowId::ZelDSound, [&] {
        ++created;
        return std::make_shared<Engine>(alive);
    });
    EXPECT_EQ(created, 0);
    EXPECT_EQ(win<ISoundEngine>().countMissingDevices(), 2);
    EXPECT_EQ(win<ISoundEngine>().countMissingDevices(), 2);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(alive, 1);
    // Destroys the engine but keeps its registration, so the next use runs the factory a second
    // time and created goes from 1 to 2.
    reg().reset();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(win<ISoundEngine>().countMissingDevices(), 2);
    EXPECT_EQ(created, 2);

    // Neither the component nor the window implements the interface asked of their id.
    reg().setComponent(WindowId::MIDIControl, [&] { return std::make_shared<Engine>(alive); });
    // Gives the id a window as well, so that both places are searched before the mismatch is
    // thrown.
    fakes.window(WindowId::MIDIControl);
    EXPECT_THROW(win<IMIDIControl>(), WindowMismatch);
    // The engine made above counts down alive when it is destroyed, so it has to go while that
    // local still exists and not later, when the fixture is taken down.
    reg().reset();
}

// An id whose component carries one interface and whose window another: the
// component's operations never make the window, the window's load it.
TEST_F(RegistryTest, AnInterfaceTheComponentLacksIsTheWindowsAndLoadsIt) {
    // An interface known to this test alone, so the fake component cannot implement it.
    struct Rows {
        virtual ~Rows() = default;
        virtual int rowCount() const = 0;
    };
    struct RowsWindow : ToolWindow, Rows {
        RowsWindow() : ToolWindow(WindowId::MIDIControl) {}
        int rowCount() const override { return 3; }
    };
    fakes.use<IMIDIControl>();
    // Adds a window to an id that already has a component; the two registrations stand side by
    // side.
    reg().setFactory(WindowId::MIDIControl, [] { return std::make_unique<RowsWindow>(); });
    win<IMIDIControl>().CueMIDI(3);
    EXPECT_FALSE(reg().windowLoaded(WindowId::MIDIControl));
    // operations() is given the id, as Rows has no id of its own for win() to look up. The
    // component lacks Rows, so the window is loaded and answers 3.
    EXPECT_EQ(reg().operations<Rows>(WindowId::MIDIControl).rowCount(), 3);
    EXPECT_TRUE(reg().windowLoaded(WindowId::MIDIControl));
    EXPECT_EQ(calls(), QStringList{"MIDIControl.CueMIDI(3)"});
    // Having both a component and a loaded window does not help when neither implements the
    // interface.
    EXPECT_THROW(reg().operations<ISoundEngine>(WindowId::MIDIControl), WindowMismatch);
}

}  // namespace
