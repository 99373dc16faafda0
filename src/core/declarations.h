#pragma once
// The shared helpers every window uses: the standard error box, the pair
// that surrounds every message box, and the freeze of all windows around an
// editor that must behave modally inside the main window.

#include "core/attempt.h"
#include "platform/prompter.h"

#include <QString>

namespace zel::declarations {

// The standard error box: error icon, OK, the title (empty gives
// "Zel Show Control") and three lines: "An error has occurred!",
// "Module: " + location, "Error: " + message.
void showError(const QString& location, const QString& message, const QString& title = QString());

// Around every message box once the main window exists: detach and
// re-attach the main window's title-bar control.
void beginMsgBox();
void endMsgBox();

// One box standing while it lives: beginMsgBox, and endMsgBox however the
// scope is left (a failing endMsgBox is logged, not thrown), so the boxes
// counted as standing are those that stand.
class MsgBoxStanding {
public:
    MsgBoxStanding() { beginMsgBox(); }
    ~MsgBoxStanding();
    MsgBoxStanding(const MsgBoxStanding&) = delete;
    MsgBoxStanding& operator=(const MsgBoxStanding&) = delete;
};

// Re-attaches the main window's title-bar control as endMsgBox does, for a
// window that wants it as it loads or goes (the main window, Go To Cue, the
// file check, Settings): no box was opened for it, so none is answered.
void attachTitleBar();

// One message box between beginMsgBox and endMsgBox (endMsgBox also runs
// when the box fails). `defaultButton`: as Prompter::messageBox.
MsgAnswer msgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title,
                 std::optional<MsgAnswer> defaultButton = std::nullopt);

// The same for a box the program may take down itself once its news is
// over (Prompter::withdrawableBox).
MsgAnswer withdrawableMsgBox(const QString& key, const QString& text, MsgIcon icon, MsgButtons buttons,
                             const QString& title);

// A dialog (open-file, folder, print) between beginMsgBox and endMsgBox;
// endMsgBox runs even when the dialog fails, and a failing endMsgBox is
// logged, not thrown.
void endMsgBoxLogged();
template <class F>
auto underMsgBox(F&& dialog) {
    const MsgBoxStanding box;
    return dialog();
}

// Freezes every shown tool window, the eight top menus and the toolbar and
// sets modalOpen. A window that cannot be disabled stops the routine and the
// failure goes to the caller.
void disableAllWindows();
// Releases them; always leaves the main window usable and reports nothing.
void enableAllWindows();

// After a window or dialog that held the keys goes: the cue list takes them
// back (IclistView::focusList), so the next Space is a GO, when no modal
// editor is open and the list is shown.
void focusCueList();

}  // namespace zel::declarations
