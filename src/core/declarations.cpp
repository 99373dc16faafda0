#include "core/declarations.h"

#include "core/attempt.h"
#include "core/windowregistry.h"
#include "platform/platform.h"

#include <QToolBar>

namespace zel::declarations {

void showError(const QString& location, const QString& message, const QString& title) {
    const QString boxTitle = title.isEmpty() ? QStringLiteral("Zel Show Control") : title;
    const QString text = QStringLiteral("An error has occurred!") + QStringLiteral("\r\n") +
                         QStringLiteral("Module: ") + location + QStringLiteral("\r\n") +
                         QStringLiteral("Error: ") + message;
    beginMsgBox();
    platform().prompter().messageBox(boxTitle, text, MsgIcon::Critical, MsgButtons::OK);
    endMsgBox();
}

void beginMsgBox() { registry().mainWindow()->vbmod.detach(); }

void endMsgBox() {
    MainWindowBase* main = registry().mainWindow();
    main->vbmod.attach(main->hWnd());
}

void endMsgBoxLogged() { attempt(endMsgBox); }

MsgAnswer msgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) {
    beginMsgBox();
    MsgAnswer answer;
    try {
        answer = platform().prompter().messageBox(title, text, icon, buttons);
    } catch (...) {
        endMsgBox();
        throw;
    }
    endMsgBox();
    return answer;
}

void disableAllWindows() {
    WindowRegistry& reg = registry();
    for (WindowId id : frozenWindows()) {
        if (!reg.windowShown(id)) continue;  // never loads a window that is not there
        reg.window(id)->setWindowEnabled(false);
    }
    reg.modalOpen = true;
    MainWindowBase* main = reg.mainWindow();
    for (QMenu* menu : main->topMenus()) MainWindowBase::setMenuEnabled(menu, false);
    main->Toolbar1->setEnabled(false);
}

void enableAllWindows() {
    WindowRegistry& reg = registry();
    try {
        for (WindowId id : frozenWindows()) {
            if (!reg.windowShown(id)) continue;
            reg.window(id)->setWindowEnabled(true);
        }
    } catch (...) {
        logSkipped();
        // One window that cannot be enabled abandons the rest of the list;
        // the main window must still come back.
    }
    reg.modalOpen = false;
    MainWindowBase* main = nullptr;
    try {
        main = reg.mainWindow();
    } catch (...) {
        logSkipped();
        return;
    }
    attempt([&] { MainWindowBase::setMenuEnabled(main->mnuFile, true); });
    attempt([&] {
        if (reg.windowShown(WindowId::clist)) MainWindowBase::setMenuEnabled(main->mnuCue, true);
    });
    attempt([&] { MainWindowBase::setMenuEnabled(main->mnuView, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(main->mnuAudio, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(main->mnuMidi, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(main->mnuTools, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(main->mnuWindow, true); });
    attempt([&] { MainWindowBase::setMenuEnabled(main->mnuHlp, true); });
    attempt([&] { main->Toolbar1->setEnabled(true); });
}

}  // namespace zel::declarations
