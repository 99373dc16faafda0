#pragma once
#include "api/windowid.h"

#include <QWidget>

namespace zel {

// Base of every window the registry holds. A window is created hidden; the
// registry runs onLoad() once it holds the window, so a load handler may
// call other windows (and itself) through the registry.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolWindow(WindowId id, QWidget* parent = nullptr);
    ~ToolWindow() override;

    WindowId windowId() const { return id_; }

    virtual void onLoad() {}
    virtual void onUnload() {}
    // Freezing goes through here so a window can refuse (and tests can make it fail).
    virtual void setWindowEnabled(bool on) { setEnabled(on); }
    virtual bool windowEnabled() const { return isEnabled(); }
    // MDI children live in the main window's work area; dialogs are top-level.
    virtual bool isMdiChild() const { return true; }
    // A frame the operator cannot resize, without minimise and maximise buttons.
    virtual bool fixedBorder() const { return false; }

private:
    WindowId id_;
};

}  // namespace zel
