#pragma once
// The one registry of windows. It holds the single instance of every window
// and of the main window, loads a window on first use without showing it,
// and keeps the shown and loaded flags that windows test before calling each
// other. Per id it may also hold a component: the object that carries the
// id's operations when they live outside a widget (core/win.h prefers it).
// A window whose subsystem is not built yet is a placeholder; a built one
// that no subsystem registered is a wiring fault (WindowMismatch).

#include "api/component.h"
#include "api/windowid.h"
#include "core/mainwindowbase.h"
#include "core/toolwindow.h"

#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace zel {

class WindowRegistry {
public:
    using Factory = std::function<std::unique_ptr<ToolWindow>()>;
    using MainFactory = std::function<std::unique_ptr<MainWindowBase>()>;
    // Shared so a test can keep the fake it registered across a reset.
    using ComponentFactory = std::function<std::shared_ptr<Component>()>;

    static WindowRegistry& instance();

    // Wiring: which class each window is. An unregistered window is its
    // placeholder when its part of the program is not built, else a fault.
    void setFactory(WindowId id, Factory factory);
    void setMainWindowFactory(MainFactory factory);
    // The component that carries the id's operations, created on first use.
    void setComponent(WindowId id, ComponentFactory factory);
    void clearFactories();
    // Whether a window factory or a component is registered for the id (for
    // WindowId::Zel also the main window's factory).
    bool registered(WindowId id) const;

    // The id's registered component, created on first use; nullptr when
    // none is registered.
    Component* component(WindowId id);
    // Destroys the id's component if it was created; the next use creates it
    // afresh from the factory registered then.
    void dropComponent(WindowId id) { components_[idx(id)].reset(); }
    // Whether the id's component (or placeholder component) exists; never creates it.
    bool componentCreated(WindowId id) const { return components_[idx(id)] != nullptr; }

    // The object that carries the operations of interface I for the id: its
    // component if one is registered, else its window (loaded on first use),
    // the main window for WindowId::Zel, or for a module not built yet its
    // placeholder. Throws WindowMismatch when that object does not implement
    // I, or when nothing is registered for a built id, instead of handing out
    // nothing. Callers use win<I>() of core/win.h.
    template <class I>
    I& operations(WindowId id) {
        if (Component* c = component(id)) return cast<I>(c, id);
        if (hasToolWindow(id)) return cast<I>(window(id), id);
        if (id == WindowId::Zel)
            if (I* i = dynamic_cast<I*>(mainWindow())) return *i;
        return cast<I>(placeholder(id), id);
    }

    // The window, loaded (hidden) on first use. Throws WindowMismatch for an
    // id without a tool window, and for one whose window is neither
    // registered nor a placeholder.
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
    // Hides a loaded window (its frame) and leaves its shown flag alone; a
    // window not loaded stays so.
    void hideFrame(WindowId id);
    // Destroys the window; the next use loads it afresh.
    void unloadWindow(WindowId id);

    bool modalOpen = false;
    bool appClosing = false;

    // Destroys every window, the main window and every component and clears
    // all flags; factories stay. Tests call it between cases.
    void reset();

private:
    static int idx(WindowId id) { return static_cast<int>(id); }
    template <class I, class T>
    static I& cast(T* object, WindowId id) {
        if (I* i = dynamic_cast<I*>(object)) return *i;
        throwMismatch(id, typeid(I).name());
    }
    [[noreturn]] static void throwMismatch(WindowId id, const char* interfaceName);
    [[noreturn]] static void throwUnregistered(WindowId id);
    // The placeholder component of an id without a tool window, held in its
    // component slot until reset; throws WindowMismatch for a built id.
    Component* placeholder(WindowId id);

    std::array<QPointer<ToolWindow>, kWindowCount> windows_{};
    std::array<bool, kWindowCount> shown_{};
    std::array<Factory, kWindowCount> factories_{};
    std::array<ComponentFactory, kWindowCount> componentFactories_{};
    std::array<std::shared_ptr<Component>, kWindowCount> components_{};
    MainFactory mainFactory_;
    QPointer<MainWindowBase> main_;
};

// A call reached an object that does not carry the operations asked of it.
class WindowMismatch : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline WindowRegistry& registry() { return WindowRegistry::instance(); }

}  // namespace zel
