#pragma once
// Every message box, input box and common dialog of the program goes through
// the Prompter, so tests can script the operator's answers and read the exact
// text of every box.

#include <QColor>
#include <QFont>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <utility>

class QPrinter;

namespace zel {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

// The answer values keep the numbering operators' scripts and older code expect.
enum class MsgAnswer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct FileDialogRequest {
    QString title;
    QString filter;     // Qt filter text, e.g. "Zel Show Files (*.zel)"
    QString directory;  // folder the dialog starts in
    QString fileName;   // proposed file name (save dialogs)
    // Save dialogs: the dialog itself asks before choosing an existing file.
    // Off for callers that ask their own question.
    bool confirmOverwrite = true;
};

// Every call passes here first: inside a time-critical handler
// (platform/timecritical.h) a box or dialog is refused, logged as an error
// naming the handler, and answered as a dismissed one would be (its escape
// choice, no text, no file, no choice), without being shown. Otherwise the
// platform's own dialog (the show… functions) shows it.
class Prompter {
public:
    virtual ~Prompter();

    // `defaultButton`: the button Enter and Space press as the box opens (it
    // holds the focus); none given, the set's first. A question whose first
    // button would end the show names Cancel here.
    MsgAnswer messageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                         std::optional<MsgAnswer> defaultButton = std::nullopt);
    // nullopt when the operator cancels.
    std::optional<QString> inputBox(const QString& title, const QString& prompt, const QString& defaultText);
    std::optional<QString> openFile(const FileDialogRequest& request);
    std::optional<QString> saveFile(const FileDialogRequest& request);
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder);
    // `title` empty: the platform's own title for the dialog.
    std::optional<QColor> chooseColour(const QColor& initial, const QString& title = QString());
    std::optional<QFont> chooseFont(const QFont& initial);
    // true when the operator accepted the print dialog; the printer then holds the choice.
    // `title` empty: the platform's own title for the dialog.
    bool printDialog(QPrinter& printer, const QString& title = QString());

    // A box whose news may be overtaken before the operator has answered it
    // (a device it says is missing comes): shown as messageBox shows it, and
    // while it stands withdrawBox(key) takes it down, the box then answering
    // what a dismissed one answers. One stands per key: asked for again
    // meanwhile, none is added and the dismissed answer comes at once.
    MsgAnswer withdrawableBox(const QString& key, const QString& title, const QString& text, MsgIcon icon,
                              MsgButtons buttons);
    // What the box of `key` said is over: it is taken down, when it stands.
    void withdrawBox(const QString& key);
    bool boxStanding(const QString& key) const { return boxes_.count(key) > 0; }

    // A notice beside the show, for what the operator should see but need
    // not answer (a device that went away). Unlike a box it runs no loop of
    // its own, holds nothing up and takes neither the keyboard nor the
    // focus, so the show's keys (Space, Backspace, Escape, F12) go on
    // reaching the show. One notice stands per `key` until the operator has
    // seen it (dismissed it) or it is withdrawn: raised again meanwhile it
    // adds nothing, so a device that comes and goes stacks nothing; raised
    // with another text, the standing notice says that text instead. True
    // when it was put up.
    bool notice(const QString& key, const QString& title, const QString& text);
    // What the notice of `key` told is over (a device that is back): it is
    // taken down, when it stands.
    void withdrawNotice(const QString& key);
    // The operator dismissed the notice of `key`: raised again, it shows again.
    void noticeSeen(const QString& key);
    bool noticeStanding(const QString& key) const { return standing_.count(key) > 0; }

protected:
    virtual MsgAnswer showMessageBox(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons,
                                     MsgAnswer defaultButton) = 0;
    virtual std::optional<QString> showInputBox(const QString& title, const QString& prompt,
                                                const QString& defaultText) = 0;
    virtual std::optional<QString> showOpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> showSaveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> showChooseFolder(const QString& title, const QString& startFolder) = 0;
    virtual std::optional<QColor> showChooseColour(const QColor& initial, const QString& title) = 0;
    virtual std::optional<QFont> showChooseFont(const QFont& initial) = 0;
    virtual bool showPrintDialog(QPrinter& printer, const QString& title) = 0;
    // Puts the notice up; the platform calls noticeSeen(key) once the
    // operator has dismissed it.
    virtual void showNotice(const QString& key, const QString& title, const QString& text) = 0;
    // The standing notice of `key` says `text` from now on, where it stands.
    virtual void changeNotice(const QString& key, const QString& title, const QString& text) = 0;
    // Takes the standing notice of `key` down; the operator has nothing left
    // to dismiss.
    virtual void hideNotice(const QString& key) = 0;
    // The key of the box showMessageBox is about to show, for a box that may
    // be withdrawn (empty for any other); read once, as the box opens.
    QString takeBoxKey() { return std::exchange(openingBoxKey_, QString()); }
    // Takes the box shown for `key` down, answering as a dismissed box does.
    virtual void closeBox(const QString& key) = 0;

private:
    QString openingBoxKey_;
    // The keys of the withdrawable boxes standing.
    std::set<QString> boxes_;
    // Each standing notice's text, by key.
    std::map<QString, QString> standing_;
};

// The first button of a set: what a box answers when nobody chooses.
MsgAnswer defaultAnswer(MsgButtons buttons);
// What a box answers when it is closed without a choice (Escape or the
// title bar): Cancel where the set has it, else No, Abort or OK.
MsgAnswer dismissedAnswer(MsgButtons buttons);
QString toString(MsgIcon icon);
QString toString(MsgButtons buttons);
QString toString(MsgAnswer answer);

}  // namespace zel
