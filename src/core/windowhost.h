#pragma once
// What the registry needs of the windows themselves, without naming a
// widget: the registry keeps the components, the shown flags and the
// factories, and reaches the windows only through the host that the window
// library installs (core/windows.h). An engine thus asks whether a window is
// shown, shows, hides, focuses or unloads it, and calls the operations of an
// api/ interface that a window carries, compiled and linked without Qt
// Widgets.

#include "api/component.h"
#include "api/windowid.h"

#include <memory>

class QObject;

namespace zel {

class WindowHost {
public:
    virtual ~WindowHost();

    // The id's window, loaded (hidden) on first use from the id's factory.
    // Handed out as its QObject, from which a
    // caller cross-casts to the interface it needs.
    virtual QObject* window(WindowId id) = 0;
    // The window if it is loaded, else nullptr; never loads.
    virtual QObject* loadedWindow(WindowId id) const = 0;
    // The main window, loaded (hidden) on first use.
    virtual QObject* mainWindow() = 0;
    virtual QObject* loadedMainWindow() const = 0;

    // Loads when needed, puts an MDI child into the work area and shows it.
    virtual void showWindow(WindowId id) = 0;
    // Hides a loaded window's frame; a window not loaded stays so.
    virtual void hideFrame(WindowId id) = 0;
    // Destroys the window when it is loaded.
    virtual void unloadWindow(WindowId id) = 0;
    // Destroys the main window when it is loaded.
    virtual void unloadMainWindow() = 0;
    // Gives the window (loaded on first use) the keyboard focus.
    virtual void focusWindow(WindowId id) = 0;
    // The freeze of one window around a modal editor; may throw when the
    // window refuses.
    virtual void setWindowEnabled(WindowId id, bool on) = 0;
    // The main window's eight top menus and its toolbar: all off, or back
    // on (the Cue menu only while the cue list is shown). Turning them on
    // reports nothing and goes on past a menu that fails.
    virtual void freezeMainMenus() = 0;
    virtual void releaseMainMenus() = 0;
    // The title-bar control, detached around every message box.
    virtual void detachTitleBar() = 0;
    virtual void attachTitleBar() = 0;
};

}  // namespace zel
