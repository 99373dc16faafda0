// The registry without widgets: this binary links no Qt Widgets, and its
// windows are plain objects behind a recording host, as an engine sees them.
#include "api/imidimapper.h"
#include "api/izel.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <QObject>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace zel {
namespace {

// A window as the host hands it out: the QObject base is what the host's functions return, the
// interface base is what win<IMIDIMapper>() has to find on that object. It counts its calls, so a
// test can tell that the call arrived here and not at a component.
class MapperWindow : public QObject, public IMIDIMapper {
public:
    void UpdateMIDINames() override { ++updates; }
    int updates = 0;
};

// The same interface with no QObject behind it, as setComponent() takes it. Its own counter tells
// its calls from those of a window.
class MapperComponent : public Component, public IMIDIMapper {
public:
    void UpdateMIDINames() override { ++updates; }
    int updates = 0;
};

// Owns the windows it makes and logs what the registry asks of it, so the tests can compare whole
// sequences of requests.
class RecordingHost : public WindowHost {
public:
    // Logs the request even when the window already exists. A single "load" entry therefore shows
    // that the registry asked once, not merely that one window was made.
    QObject* window(WindowId id) override {
        calls.push_back("load " + windowName(id).toStdString());
        auto& w = windows[id];
        if (!w) w = std::make_unique<MapperWindow>();
        return w.get();
    }
    // Must neither make a window nor log: asking whether one is loaded may not load it. find() is
    // used because operator[] would insert an empty entry.
    QObject* loadedWindow(WindowId id) const override {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : it->second.get();
    }
    QObject* mainWindow() override { return &main; }
    // Stays null even after mainWindow() was asked, so the registry sees no loaded main window
    // here.
    QObject* loadedMainWindow() const override { return nullptr; }
    void showWindow(WindowId id) override { record("show", id); }
    void hideFrame(WindowId id) override { record("hide", id); }
    // Erasing the entry destroys the window. Nothing is logged where there was none, so "unload"
    // in the log stands for a window that really went.
    void unloadWindow(WindowId id) override {
        if (windows.erase(id)) record("unload", id);
    }
    void unloadMainWindow() override { calls.push_back("unload main"); }
    void focusWindow(WindowId id) override { record("focus", id); }
    void setWindowEnabled(WindowId id, bool on) override { record(on ? "enable" : "disable", id); }
    void freezeMainMenus() override {}
    void releaseMainMenus() override {}
    void detachTitleBar() override {}
    void attachTitleBar() override {}

    // The inner parentheses join the space and the name to a std::string first; what + " " alone
    // would add two pointers.
    void record(const char* what, WindowId id) { calls.push_back(what + (" " + windowName(id).toStdString())); }

    std::map<WindowId, std::unique_ptr<MapperWindow>> windows;
    QObject main;
    std::vector<std::string> calls;
};

// The registry outlives a single test, so the destructor has to leave it empty. It resets while
// the host is still set, so that the unloads reach it, and takes the host away before the member
// is destroyed, or the registry would keep a dangling pointer.
class WindowHostTest : public ::testing::Test {
protected:
    WindowHostTest() { registry().setHost(&host); }
    ~WindowHostTest() override {
        registry().reset();
        registry().clearFactories();
        registry().setHost(nullptr);
    }
    RecordingHost host;
};

TEST_F(WindowHostTest, CallsReachTheHostsWindowAndTheShownFlagsStayInTheRegistry) {
    win<IMIDIMapper>().UpdateMIDINames();
    ASSERT_TRUE(registry().windowLoaded(WindowId::MIDIMapper));
    EXPECT_EQ(host.windows.at(WindowId::MIDIMapper)->updates, 1);

    registry().showWindow(WindowId::MIDIMapper);
    EXPECT_TRUE(registry().windowShown(WindowId::MIDIMapper));
    registry().focusWindow(WindowId::MIDIMapper);
    registry().hideFrame(WindowId::MIDIMapper);
    EXPECT_TRUE(registry().windowShown(WindowId::MIDIMapper));  // only the frame hides
    // Reaches the host as the same "hide" as hideFrame() above, which is why the log holds it
    // twice; the difference is the shown flag, which this call clears.
    registry().hideWindow(WindowId::MIDIMapper);
    EXPECT_FALSE(registry().windowShown(WindowId::MIDIMapper));
    registry().showWindow(WindowId::MIDIMapper);
    registry().unloadWindow(WindowId::MIDIMapper);
    EXPECT_FALSE(registry().windowShown(WindowId::MIDIMapper));
    EXPECT_FALSE(registry().windowLoaded(WindowId::MIDIMapper));

    const std::vector<std::string> expected{"load MIDIMapper", "show MIDIMapper", "focus MIDIMapper",
                                            "hide MIDIMapper",  "hide MIDIMapper", "show MIDIMapper",
                                            "unload MIDIMapper"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(WindowHostTest, AComponentTakesTheCallsBeforeTheWindowAndAMismatchThrows) {
    auto component = std::make_shared<MapperComponent>();
    registry().setComponent(WindowId::MIDIMapper, [component] { return component; });
    win<IMIDIMapper>().UpdateMIDINames();
    EXPECT_EQ(component->updates, 1);
    EXPECT_TRUE(host.calls.empty());

    // The main window here carries no IZel.
    EXPECT_THROW(win<IZel>(), WindowMismatch);
    // Windows without a tool window are refused before the host is asked.
    EXPECT_THROW(registry().showWindow(WindowId::Zel), WindowMismatch);
}

// win() makes sure the host holds a window, as its showWindow() merely records. Clearing the log
// then leaves just what reset() causes, and the order matters: the tool window goes before the
// main window.
TEST_F(WindowHostTest, ResetUnloadsEveryWindowThenTheMainWindowAndClearsTheFlags) {
    registry().showWindow(WindowId::MIDIMapper);
    win<IMIDIMapper>();
    registry().modalOpen = true;
    host.calls.clear();
    registry().reset();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"unload MIDIMapper", "unload main"}));
    EXPECT_FALSE(registry().windowShown(WindowId::MIDIMapper));
    EXPECT_FALSE(registry().modalOpen);
}

// Hiding and unloading pass quietly with no host, while calls that need a window throw. The
// fixture's destructor also relies on this, since it resets the registry with the host already
// gone.
TEST_F(WindowHostTest, WithoutAHostNothingIsLoadedAndAWindowCallSaysWhy) {
    registry().setHost(nullptr);
    EXPECT_FALSE(registry().windowLoaded(WindowId::MIDIMapper));
    EXPECT_FALSE(registry().mainWindowLoaded());
    registry().hideWindow(WindowId::MIDIMapper);
    registry().unloadWindow(WindowId::MIDIMapper);
    EXPECT_THROW(win<IMIDIMapper>(), std::logic_error);
    EXPECT_THROW(registry().focusWindow(WindowId::MIDIMapper), std::logic_error);
}

}  // namespace
}  // namespace zel
