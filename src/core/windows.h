#pragma once
// The windows themselves: the host the registry reaches them through
// (core/windowhost.h). It holds the single instance of every tool window
// and of the main window, made by the factories registered with the
// registry (placeholders for the others).

#include "core/windowhost.h"

#include <QEvent>
#include <QPointer>
#include <array>

class QApplication;
class QWidget;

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

    // True when the freeze keeps this input from `w`: a tool window that is
    // frozen, its frame included, and while the main menus are frozen the
    // main window's own bars (menu bar, toolbar, notices) and the main
    // window itself, which takes only the keys that reach it from the
    // window the freeze lets through.
    bool keepsOut(const QWidget* w, QEvent::Type input) const;
    // A press the freeze let through: its window in the work area comes in front.
    void pressedIn(QWidget* w);

private:
    ToolWindow* toolWindow(WindowId id);
    MainWindowBase* main();

    std::array<QPointer<ToolWindow>, kWindowCount> windows_{};
    QPointer<MainWindowBase> main_;
    // From freezeMainMenus until releaseMainMenus.
    bool barsFrozen_ = false;
};

// The process's windows.
Windows& windows();
// Makes them the registry's host and puts the freeze's gate on the
// application's input (one gate, however often it is called). main() and
// the test mains call it before anything reaches a window; it needs the
// application, which must exist first.
void installWindows(QApplication& app);

}  // namespace zel
