#pragma once
// The windows themselves: the host the registry reaches them through
// (core/windowhost.h). It holds the single instance of every tool window
// and of the main window, made by the factories registered with the
// registry (placeholders for the others).

#include "core/windowhost.h"

#include <QPointer>
#include <array>

namespace zel {

class ToolWindow;
class MainWindowBase;

class Windows final : public WindowHost {
public:
    QObject* window(WindowId id) override;
    QObject* loadedWindow(WindowId id) const override;
    QObject* mainWindow() override;
    QObject* loadedMainWindow() const override;
    void showWindow(WindowId id) override;
    void hideFrame(WindowId id) override;
    void unloadWindow(WindowId id) override;
    // Unloads the id's window only while it is still `w` (a closed dialog's
    // queued unload, which must not reach a newer dialog of the id).
    void unloadIfStill(WindowId id, const QObject* w);
    void unloadMainWindow() override;
    void focusWindow(WindowId id) override;
    void setWindowEnabled(WindowId id, bool on) override;
    void freezeMainMenus() override;
    void releaseMainMenus() override;
    void detachTitleBar() override;
    void attachTitleBar() override;

private:
    ToolWindow* toolWindow(WindowId id);
    MainWindowBase* main();

    std::array<QPointer<ToolWindow>, kWindowCount> windows_{};
    QPointer<MainWindowBase> main_;
};

// The process's windows.
Windows& windows();
// Makes them the registry's host. main() and the test and benchmark mains
// call it before anything reaches a window.
void installWindows();

}  // namespace zel
