#pragma once
// Windows and modules whose subsystem is not built yet. A placeholder
// implements only its own interface, does nothing and answers as one with
// nothing running would; it says once in the log that it is not built.

#include "api/component.h"
#include "api/windowid.h"
#include "core/toolwindow.h"

#include <memory>

namespace zel {

// A tool window not built yet: shows its caption.
class PlaceholderWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit PlaceholderWindow(WindowId id, QWidget* parent = nullptr);
    bool isMdiChild() const override;
};

// A module not built yet, for the ids that have no tool window.
class PlaceholderComponent : public Component {
public:
    explicit PlaceholderComponent(WindowId id);
};

// The placeholder window of the id (a plain PlaceholderWindow for a window
// without an interface of api/).
std::unique_ptr<ToolWindow> makePlaceholderWindow(WindowId id);
// The placeholder component of an id without a tool window.
std::shared_ptr<Component> makePlaceholderComponent(WindowId id);

// Every placeholder says again, once, that it is not built (a fresh process).
void forgetPlaceholderNotices();

}  // namespace zel
