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

private:
    WindowId id_;
};

// Dialog-like windows. Centres the window on the main window (its left is
// the main window's left + half its inner width - half the window's width;
// the top likewise); nothing when no main window is loaded.
void centreOnMainWindow(QWidget& w);
// Hides the dialog, clears its shown flag and unloads it once the running
// event is over. Queued on the dialog itself: once it is gone, a dialog of
// the same id opened after it is not unloaded by its stale request.
void closeDialogWindow(ToolWindow& w);

}  // namespace zel
