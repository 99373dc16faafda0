#pragma once
#include "core/commands.h"
#include "core/titlebar.h"

#include <QMainWindow>
#include <array>
#include <cstdint>

class QMdiArea;
class QMenu;
class QToolBar;

namespace zel {

class ToolWindow;

// The frame of the main window that the shared helpers need: the eight top
// menus in their order, the toolbar, the MDI work area and the title-bar
// control. The full main window (ui/) derives from it.
class MainWindowBase : public QMainWindow {
    Q_OBJECT
public:
    MainWindowBase();
    ~MainWindowBase() override;

    // Runs once the registry holds the window (the window's load).
    virtual void onLoad() {}

    QMenu* mnuFile = nullptr;
    QMenu* mnuCue = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuAudio = nullptr;
    QMenu* mnuMidi = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuWindow = nullptr;
    QMenu* mnuHlp = nullptr;
    QToolBar* Toolbar1 = nullptr;
    vbalTitleBarModifier vbmod;

    std::array<QMenu*, 8> topMenus() const;
    static void setMenuEnabled(QMenu* menu, bool on);
    static bool menuEnabled(const QMenu* menu);

    // The pop-up menus of the full main window. This bare frame has none:
    // it throws, so a caller never takes a window without the menu for one
    // that has it. (Items are switched in the command table, which the full
    // main window mirrors.)
    virtual QMenu* popupMenu(Popup menu);

    QMdiArea* mdiArea() const { return mdi_; }
    // Puts a tool window into the work area (once) and returns its frame.
    QWidget* addChild(ToolWindow* window);
    // Puts a shown child's frame in front of the other children and, while
    // the work area is on screen, moves it inside the area's visible part
    // (its top-left corner first where the frame is larger than the area).
    // A maximised or minimised frame keeps its place.
    void bringIntoView(QWidget* frame);
    // The window handle the title-bar control attaches to.
    std::uintptr_t hWnd();

private:
    QMdiArea* mdi_ = nullptr;
};

}  // namespace zel
