#pragma once
// The one registry of windows. It holds the single instance of every window
// and of the main window, loads a window on first use without showing it,
// and keeps the shown and loaded flags that windows test before calling each
// other. Per id it may also hold a component: the object that carries the
// id's operations when they live outside a widget (core/win.h prefers it).
// A window or module that no subsystem registered is a wiring fault
// (WindowMismatch).
//
// No widget here: the windows themselves are reached through the host the
// window library installs (core/windowhost.h, core/windows.h). The calls
// that hand out a widget (window(), mainWindow(), ...) are templates, so
// they compile only where the widget's header is included: in views.

#include "api/component.h"
#include "api/windowid.h"
#include "core/windowhost.h"

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace zel {

class ToolWindow;
class MainWindowBase;

class WindowRegistry {
public:
    using Factory = std::function<std::unique_ptr<ToolWindow>()>;
    using MainFactory = std::function<std::unique_ptr<MainWindowBase>()>;
    // Shared so a test can keep the fake it registered across a reset.
    using ComponentFactory = std::function<std::shared_ptr<Component>()>;

    static WindowRegistry& instance();

    // The windows' host (installWindows() of core/windows.h); nullptr
    // removes it. Without one, asking for a window throws.
    void setHost(WindowHost* host) { host_ = host; }
    WindowHost* host() const { return host_; }

    // Wiring: which class each window is. An unregistered window is a fault.
    void setFactory(WindowId id, Factory factory);
    void setMainWindowFactory(MainFactory factory);
    // The component that carries the id's operations, created on first use.
    void setComponent(WindowId id, ComponentFactory factory);
    void clearFactories();
    // For the host, which makes the windows.
    const Factory& factory(WindowId id) const { return factories_[idx(id)]; }
    const MainFactory& mainWindowFactory() const { return mainFactory_; }
    // Whether a window factory or a component is registered for the id (for
    // WindowId::Zel also the main window's factory).
    bool registered(WindowId id) const;
    // Throws WindowMismatch unless the id's window has a factory: the window
    // library asks before it makes a window.
    void checkWindowRegistered(WindowId id) const;

    // The id's registered component, created on first use; nullptr when
    // none is registered.
    Component* component(WindowId id);
    // Destroys the id's component if it was created; the next use creates it
    // afresh from the factory registered then.
    void dropComponent(WindowId id) { components_[idx(id)].reset(); }
    // Whether the id's component exists; never creates it.
    bool componentCreated(WindowId id) const { return components_[idx(id)] != nullptr; }

    // The object that carries the operations of interface I for the id: its
    // component if one is registered and implements I, else its window
    // (loaded on first use) or the main window for WindowId::Zel. So one id
    // can have two interfaces: its component's, reached without the window,
    // and its window's own, which loads the window. Throws WindowMismatch
    // when neither implements I, or when nothing is registered for the id,
    // instead of handing out nothing. Callers use win<I>() of core/win.h.
    template <class I>
    I& operations(WindowId id) {
        Component* c = component(id);
        if (c)
            if (I* i = dynamic_cast<I*>(c)) return *i;
        if (hasToolWindow(id)) return cast<I>(windowObject(id), id);
        if (c) return cast<I>(c, id);
        if (id == WindowId::Zel)
            if (I* i = dynamic_cast<I*>(mainWindowObject())) return *i;
        throwUnregistered(id);
    }

    // The window, loaded (hidden) on first use, as its QObject. Throws
    // WindowMismatch for an id without a tool window, and for one whose
    // window is not registered.
    QObject* windowObject(WindowId id);
    QObject* mainWindowObject();

    // The window, loaded (hidden) on first use. Needs core/toolwindow.h.
    template <class W = ToolWindow>
    W* window(WindowId id) {
        static_assert(std::is_same_v<W, ToolWindow>, "get<T>() casts to a window class");
        return static_cast<W*>(windowObject(id));
    }
    template <class T>
    T* get(WindowId id) {
        return dynamic_cast<T*>(windowObject(id));
    }
    // The window if it is loaded, else nullptr; never loads.
    template <class W = ToolWindow>
    W* loadedWindow(WindowId id) const {
        static_assert(std::is_same_v<W, ToolWindow>, "a loaded window is a ToolWindow");
        return host_ ? static_cast<W*>(host_->loadedWindow(id)) : nullptr;
    }

    // The main window, loaded (hidden) on first use. Needs core/mainwindowbase.h.
    template <class M = MainWindowBase>
    M* mainWindow() {
        static_assert(std::is_same_v<M, MainWindowBase>, "main<T>() casts to a main window class");
        return static_cast<M*>(mainWindowObject());
    }
    template <class T>
    T* main() {
        return dynamic_cast<T*>(mainWindowObject());
    }
    template <class M = MainWindowBase>
    M* loadedMainWindow() const {
        static_assert(std::is_same_v<M, MainWindowBase>, "the main window is a MainWindowBase");
        return host_ ? static_cast<M*>(host_->loadedMainWindow()) : nullptr;
    }
    bool mainWindowLoaded() const { return host_ && host_->loadedMainWindow(); }

    bool windowLoaded(WindowId id) const { return host_ && host_->loadedWindow(id); }
    bool windowShown(WindowId id) const { return shown_[idx(id)]; }
    void setWindowShown(WindowId id, bool shown) { shown_[idx(id)] = shown; }

    // Loads when needed, puts an MDI child into the work area, shows it and
    // sets its shown flag.
    void showWindow(WindowId id);
    // Hides the window and clears its shown flag; it stays loaded.
    void hideWindow(WindowId id);
    // Hides a loaded window (its frame) and leaves its shown flag alone; a
    // window not loaded stays so.
    void hideFrame(WindowId id);
    // Destroys the window; the next use loads it afresh.
    void unloadWindow(WindowId id);
    // Gives the window (loaded on first use) the keyboard focus.
    void focusWindow(WindowId id);
    // Enables or disables a window (the freeze around a modal editor); the
    // window may refuse by throwing.
    void setWindowEnabled(WindowId id, bool on);

    // A window its menu shows without the focus step leaves the show's keys
    // where they were whichever menu shows it (its own, or the Window menu's
    // list), and its buttons act on a click, never on a key. Declared with
    // the window's menu command, like a factory: kept across reset().
    void setKeepsKeysAway(WindowId id) { keepsKeysAway_[idx(id)] = true; }
    bool keepsKeysAway(WindowId id) const { return keepsKeysAway_[idx(id)]; }

    bool modalOpen = false;
    bool appClosing = false;

    // Destroys every window, the main window and every component and clears
    // all flags; factories stay. Tests call it between cases.
    void reset();

    // The installed host; throws when the program installed none.
    WindowHost& windowHost() const;

private:
    static int idx(WindowId id) { return static_cast<int>(id); }
    template <class I, class T>
    static I& cast(T* object, WindowId id) {
        if (I* i = dynamic_cast<I*>(object)) return *i;
        throwMismatch(id, typeid(I).name());
    }
    [[noreturn]] static void throwMismatch(WindowId id, const char* interfaceName);
    [[noreturn]] static void throwUnregistered(WindowId id);

    std::array<bool, kWindowCount> shown_{};
    std::array<bool, kWindowCount> keepsKeysAway_{};
    std::array<Factory, kWindowCount> factories_{};
    std::array<ComponentFactory, kWindowCount> componentFactories_{};
    std::array<std::shared_ptr<Component>, kWindowCount> components_{};
    MainFactory mainFactory_;
    WindowHost* host_ = nullptr;
};

// A call reached an object that does not carry the operations asked of it.
class WindowMismatch : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline WindowRegistry& registry() { return WindowRegistry::instance(); }

}  // namespace zel
