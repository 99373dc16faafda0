#pragma once
// The one registry of windows. It holds the single instance of every window
// and of the main window, loads a window on first use without showing it,
// and keeps the shown and loaded flags that windows test before calling each
// other. A window whose subsystem is not built yet is a StubWindow.

#include "core/mainwindowbase.h"
#include "core/toolwindow.h"
#include "core/windowid.h"

#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace zel {

class WindowRegistry {
public:
    using Factory = std::function<std::unique_ptr<ToolWindow>()>;
    using MainFactory = std::function<std::unique_ptr<MainWindowBase>()>;

    static WindowRegistry& instance();

    // Wiring: which class each window is. Unregistered windows are stubs.
    void setFactory(WindowId id, Factory factory);
    void setMainWindowFactory(MainFactory factory);
    void clearFactories();

    // The window, loaded (hidden) on first use.
    ToolWindow* window(WindowId id);
    template <class T>
    T* get(WindowId id) {
        return dynamic_cast<T*>(window(id));
    }
    // The window if it is loaded, else nullptr; never loads.
    ToolWindow* loadedWindow(WindowId id) const;

    // The main window, loaded (hidden) on first use.
    MainWindowBase* mainWindow();
    template <class T>
    T* main() {
        return dynamic_cast<T*>(mainWindow());
    }
    MainWindowBase* loadedMainWindow() const { return main_.data(); }
    bool mainWindowLoaded() const { return !main_.isNull(); }

    bool windowLoaded(WindowId id) const { return !windows_[idx(id)].isNull(); }
    bool windowShown(WindowId id) const { return shown_[idx(id)]; }
    void setWindowShown(WindowId id, bool shown) { shown_[idx(id)] = shown; }

    // Loads when needed, puts an MDI child into the work area, shows it and
    // sets its shown flag.
    void showWindow(WindowId id);
    // Hides the window and clears its shown flag; it stays loaded.
    void hideWindow(WindowId id);
    // Destroys the window; the next use loads it afresh.
    void unloadWindow(WindowId id);

    bool modalOpen = false;
    bool appClosing = false;

    // "window.call" lines from stub windows, in the order the calls happened.
    QStringList& callLog() { return callLog_; }

    // Destroys every window and the main window and clears all flags;
    // factories stay. Tests call it between cases.
    void reset();

private:
    static int idx(WindowId id) { return static_cast<int>(id); }
    std::array<QPointer<ToolWindow>, kWindowCount> windows_{};
    std::array<bool, kWindowCount> shown_{};
    std::array<Factory, kWindowCount> factories_{};
    MainFactory mainFactory_;
    QPointer<MainWindowBase> main_;
    QStringList callLog_;
};

inline WindowRegistry& registry() { return WindowRegistry::instance(); }

}  // namespace zel
