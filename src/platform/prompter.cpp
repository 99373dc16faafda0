/*
 * Stands between the program and the platform's dialogs. A box or dialog call first asks
 * refused(), which inside a time-critical handler logs it and makes the call return its dismissed
 * answer; otherwise the matching show function runs. Withdrawable boxes and notices are tracked by
 * key, so that a repeated request does not stack and a later withdrawal finds its target. Notices
 * skip the refusal check, as they wait for no answer.
 */
#include "platform/prompter.h"

#include "platform/log.h"
#include "platform/timecritical.h"

namespace zel {

namespace {

// Inside a time-critical handler: logs the box as refused and says so.
bool refused(const char* kind, const QString& title, const QString& text, const QString& answer) {
    // Depth 0 means no time-critical handler is running, and the caller goes on to show its
    // dialog.
    if (TimeCriticalScope::depth() == 0) return false;
    logRefusedBox(RefusedBox{TimeCriticalScope::chain(), kind, title, text, answer});
    return true;
}

}  // namespace

Prompter::~Prompter() = default;

MsgAnswer Prompter::messageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                               std::optional<MsgAnswer> defaultButton) {
    // Worked out up front because the log entry and the returned value must name the same answer.
    const MsgAnswer dismissed = dismissedAnswer(buttons);
    if (refused("message box", title, text, toString(dismissed))) return dismissed;
    // Drops a key that an earlier withdrawable box may have left unread; otherwise this box would
    // be opened under that key and could be taken down by its withdrawal.
    openingBoxKey_.clear();
    return showMessageBox(title, text, icon, buttons, defaultButton.value_or(defaultAnswer(buttons)));
}

std::optional<QString> Prompter::inputBox(const QString& title, const QString& prompt, const QString& defaultText) {
    if (refused("input box", title, prompt, QStringLiteral("Cancel"))) return std::nullopt;
    return showInputBox(title, prompt, defaultText);
}

std::optional<QString> Prompter::openFile(const FileDialogRequest& request) {
    if (refused("open dialog", request.title, QString(), QStringLiteral("no file"))) return std::nullopt;
    return showOpenFile(request);
}

std::optional<QString> Prompter::saveFile(const FileDialogRequest& request) {
    if (refused("save dialog", request.title, QString(), QStringLiteral("no file"))) return std::nullopt;
    return showSaveFile(request);
}

std::optional<QString> Prompter::chooseFolder(const QString& title, const QString& startFolder) {
    if (refused("folder dialog", title, QString(), QStringLiteral("no folder"))) return std::nullopt;
    return showChooseFolder(title, startFolder);
}

std::optional<QColor> Prompter::chooseColour(const QColor& initial, const QString& title) {
    if (refused("colour dialog", title, QString(), QStringLiteral("Cancel"))) return std::nullopt;
    return showChooseColour(initial, title);
}

std::optional<QFont> Prompter::chooseFont(const QFont& initial) {
    if (refused("font dialog", QString(), QString(), QStringLiteral("Cancel"))) return std::nullopt;
    return showChooseFont(initial);
}

// A refusal returns before the printer is handed to the dialog, so its settings stay as they were.
bool Prompter::printDialog(QPrinter& printer, const QString& title) {
    if (refused("print dialog", title, QString(), QStringLiteral("Cancel"))) return false;
    return showPrintDialog(printer, title);
}

MsgAnswer Prompter::withdrawableBox(const QString& key, const QString& title, const QString& text, MsgIcon icon,
                                    MsgButtons buttons) {
    const MsgAnswer dismissed = dismissedAnswer(buttons);
    if (refused("message box", title, text, toString(dismissed))) return dismissed;
    // Never two of one key: a box asked for again inside the first's own loop
    // would stack on it.
    if (!boxes_.insert(key).second) return dismissed;
    // Removes the key however the function is left, by return or by exception. A key left behind
    // would make each later box of that key answer as dismissed without being shown.
    struct Standing {
        std::set<QString>& boxes;
        const QString& key;
        ~Standing() { boxes.erase(key); }
    } standing{boxes_, key};
    // Set only after the refusal and duplicate checks, so a box that is not shown leaves no key
    // for the next one to pick up.
    openingBoxKey_ = key;
    return showMessageBox(title, text, icon, buttons, defaultAnswer(buttons));
}

// A key is in boxes_ only while its withdrawableBox call is running, so withdrawing a box already
// answered does nothing.
void Prompter::withdrawBox(const QString& key) {
    if (boxes_.count(key)) closeBox(key);
}

bool Prompter::notice(const QString& key, const QString& title, const QString& text) {
    // The loss itself is logged where it is found, every time; the notice
    // is only what the operator has yet to see.
    if (const auto it = standing_.find(key); it != standing_.end()) {
        // Only the text is compared: a new title with the same text changes nothing.
        if (it->second == text) return false;
        changeNotice(key, title, text);
        // Stored after the change succeeded. If changeNotice throws, the old text remains on
        // record and the next raise tries again.
        it->second = text;
        return false;
    }
    // Entered before the notice is shown, so that a noticeSeen() arriving during showNotice finds
    // the key and clears it.
    standing_.emplace(key, text);
    try {
        showNotice(key, title, text);
    } catch (...) {
        // Without this, a notice that failed to appear would count as standing, and raising it
        // again would not show it.
        standing_.erase(key);
        throw;
    }
    return true;
}

void Prompter::withdrawNotice(const QString& key) {
    // Nothing stood under this key, or the operator has already dismissed it, so there is nothing
    // to hide.
    if (standing_.erase(key) == 0) return;
    hideNotice(key);
}

// Only forgets the key. hideNotice is not called, because the dismissal has already taken the
// notice off the screen.
void Prompter::noticeSeen(const QString& key) { standing_.erase(key); }

MsgAnswer defaultAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel: return MsgAnswer::OK;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo: return MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return MsgAnswer::OK;
}

// Differs from defaultAnswer where dismissing must not count as agreeing: YesNo gives No here and
// Yes there, OKCancel gives Cancel here and OK there.
MsgAnswer dismissedAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK: return MsgAnswer::OK;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel: return MsgAnswer::Cancel;
    }
    return MsgAnswer::Cancel;
}

QString toString(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::None: return QStringLiteral("none");
    case MsgIcon::Critical: return QStringLiteral("critical");
    case MsgIcon::Question: return QStringLiteral("question");
    case MsgIcon::Exclamation: return QStringLiteral("exclamation");
    case MsgIcon::Information: return QStringLiteral("information");
    }
    // A value outside the enumerators gives a null string; the two overloads below do the same.
    return {};
}

QString toString(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK: return QStringLiteral("OK");
    case MsgButtons::OKCancel: return QStringLiteral("OKCancel");
    case MsgButtons::AbortRetryIgnore: return QStringLiteral("AbortRetryIgnore");
    case MsgButtons::YesNoCancel: return QStringLiteral("YesNoCancel");
    case MsgButtons::YesNo: return QStringLiteral("YesNo");
    case MsgButtons::RetryCancel: return QStringLiteral("RetryCancel");
    }
    return {};
}

// These names also reach the log, as the answer recorded for a refused message box.
QString toString(MsgAnswer answer) {
    switch (answer) {
    case MsgAnswer::OK: return QStringLiteral("OK");
    case MsgAnswer::Cancel: return QStringLiteral("Cancel");
    case MsgAnswer::Abort: return QStringLiteral("Abort");
    case MsgAnswer::Retry: return QStringLiteral("Retry");
    case MsgAnswer::Ignore: return QStringLiteral("Ignore");
    case MsgAnswer::Yes: return QStringLiteral("Yes");
    case MsgAnswer::No: return QStringLiteral("No");
    }
    return {};
}

}  // namespace zel
