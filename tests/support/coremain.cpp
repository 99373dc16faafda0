// gtest main for the suites of engines, which link no widgets: an
// application without a GUI exists for the whole run, as the engines' timers
// and posted events need one, and the registry has a host without windows.
#include "core/windowhost.h"
#include "core/windowregistry.h"
#include "platform/brokenpipes.h"

#include <QCoreApplication>
#include <gmock/gmock.h>
#include <stdexcept>
#include <string>

namespace {

// The program without its windows: nothing is ever loaded, so there is no
// title bar to detach around a box and no menu to freeze around a modal
// editor. An engine that asks for a window fails the test where it asks.
class NoWindows final : public zel::WindowHost {
public:
    QObject* window(zel::WindowId id) override { refuse(id); }
    QObject* loadedWindow(zel::WindowId) const override { return nullptr; }
    QObject* mainWindow() override { refuse(zel::WindowId::Zel); }
    QObject* loadedMainWindow() const override { return nullptr; }
    void showWindow(zel::WindowId id) override { refuse(id); }
    void hideFrame(zel::WindowId) override {}
    void unloadWindow(zel::WindowId) override {}
    void unloadMainWindow() override {}
    void focusWindow(zel::WindowId id) override { refuse(id); }
    void setWindowEnabled(zel::WindowId id, bool) override { refuse(id); }
    void freezeMainMenus() override {}
    void releaseMainMenus() override {}
    void detachTitleBar() override {}
    void attachTitleBar() override {}

private:
    [[noreturn]] static void refuse(zel::WindowId id) {
        throw std::logic_error("the window " + zel::windowName(id).toStdString() +
                               " was asked for in a test binary without widgets");
    }
};

}  // namespace

int main(int argc, char** argv) {
    // As the program does: a write to a broken connection fails for its owner.
    zel::ignoreBrokenPipes();
    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    NoWindows noWindows;
    zel::registry().setHost(&noWindows);
    const int result = RUN_ALL_TESTS();
    zel::registry().setHost(nullptr);
    return result;
}
