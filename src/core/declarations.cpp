/*
 * Puts up message boxes with the main window's title-bar control detached while they stand, and
 * freezes or releases the windows around an editor that acts modally. The box functions hold a
 * MsgBoxStanding for as long as the prompter call runs, so opening and closing are announced in
 * pairs. Freezing and releasing share the registry's modalOpen flag, which focusCueList also reads
 * before it moves the keys.
 */
#include "core/declarations.h"

#include "api/iclistview.h"
#include "core/attempt.h"
#include "core/showevents.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"

namespace zel::declarations {

void showError(const QString& location, const QString& message, const QString& title) {
    const QString boxTitle = title.isEmpty() ? QStringLiteral("Zel Show Control") : title;
    const QString text = QStringLiteral("An error has occurred!") + QStringLiteral("\r\n") +
                         QStringLiteral("Module: ") + location + QStringLiteral("\r\n") + QStringLiteral("Error: ") +
                         message;
    const MsgBoxStanding box;
    platform().prompter().messageBox(boxTitle, text, MsgIcon::Critical, MsgButtons::OK);
}

void beginMsgBox() {
    announceBoxOpens();
    registry().windowHost().detachTitleBar();
}

void endMsgBox() {
    announceBoxCloses();
    registry().windowHost().attachTitleBar();
}

void endMsgBoxLogged() { attempt(endMsgBox); }

// Destructors are noexcept by default, so an exception from endMsgBox escaping here would end the
// program; hence the logged form.
MsgBoxStanding::~MsgBoxStanding() { endMsgBoxLogged(); }

void attachTitleBar() { registry().windowHost().attachTitleBar(); }

MsgAnswer msgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title,
                 std::optional<MsgAnswer> defaultButton) {
    const MsgBoxStanding box;
    // The answer is obtained before `box` is destroyed, so the title bar returns only after the
    // prompter has finished.
    return platform().prompter().messageBox(title, text, icon, buttons, defaultButton);
}

MsgAnswer withdrawableMsgBox(const QString& key, const QString& text, MsgIcon icon, MsgButtons buttons,
                             const QString& title) {
    return underMsgBox([&] { return platform().prompter().withdrawableBox(key, title, text, icon, buttons); });
}

void disableAllWindows() {
    WindowRegistry& reg = registry();
    for (WindowId id : frozenWindows()) {
        if (!reg.windowShown(id)) continue;  // never loads a window that is not there
        reg.setWindowEnabled(id, false);
    }
    // Reached only when no window above threw; after a failure the flag and the menus stay as they
    // were.
    reg.modalOpen = true;
    reg.windowHost().freezeMainMenus();
}

void enableAllWindows() {
    WindowRegistry& reg = registry();
    try {
        for (WindowId id : frozenWindows()) {
            if (!reg.windowShown(id)) continue;
            reg.setWindowEnabled(id, true);
        }
    } catch (...) {
        logSkipped();
        // One window that cannot be enabled abandons the rest of the list;
        // the main window must still come back.
    }
    // Stands outside both try blocks, so a failure in either cannot leave the flag set.
    reg.modalOpen = false;
    try {
        reg.windowHost().releaseMainMenus();
    } catch (...) {
        logSkipped();
    }
}

void focusCueList() {
    if (!registry().modalOpen && registry().windowShown(WindowId::clist)) win<IclistView>().focusList();
}

}  // namespace zel::declarations
