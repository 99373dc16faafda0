#pragma once
// Windows and modules whose subsystem is not built yet. A placeholder
// implements only its own interface, does nothing and answers as one with
// nothing running would; it says once in the log that it is not built.
// Only the ids that no subsystem registers have one: a built window that is
// not registered is a wiring fault, and the registry says so.

#include "api/component.h"
#include "api/windowid.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"  // hasPlaceholder

#include <memory>

namespace zel {

// A tool window not built yet: shows its caption.
class PlaceholderWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit PlaceholderWindow(WindowId id, QWidget* parent = nullptr);
};

// A module not built yet, for the ids that have no tool window.
class PlaceholderComponent : public Component {
public:
    explicit PlaceholderComponent(WindowId id);
};


// The placeholder window of an id with a tool window (a plain
// PlaceholderWindow for a window without an interface of api/). Throws
// std::logic_error for an id without a placeholder.
std::unique_ptr<ToolWindow> makePlaceholderWindow(WindowId id);
// The placeholder component of an id without a tool window; throws
// std::logic_error for an id without a placeholder or with a tool window.
std::shared_ptr<Component> makePlaceholderComponent(WindowId id);

// Every placeholder says again, once, that it is not built (a fresh process).
void forgetPlaceholderNotices();

}  // namespace zel
