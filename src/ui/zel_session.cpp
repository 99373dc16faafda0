// The main window's part in the ends of the program that do not come through
// it: the end of the desktop session and the signals that end a process.
#include "ui/zel.h"

#include "api/inetwork.h"
#include "api/iseqedit.h"
#include "core/attempt.h"
#include "core/keptcopy.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/log.h"

#include <QDir>
#include <QSessionManager>

namespace zel {

bool Zel::commitSessionData(QSessionManager& manager) {
    if (closed_) return true;
    if (!manager.allowsInteraction()) {
        keepUnsavedEdits(QStringLiteral("the desktop session is ending and lets no program ask"));
        return true;
    }
    bool agreed = false;
    try {
        // The main window's question, then the sequence editor's own about
        // its changed sequence, as for Quit; Cancel in either keeps all.
        agreed = askExit() && sequenceEditorAgreesToClose();
    } catch (...) {
        logSkipped();
    }
    // The program runs on as before until the session manager tells it to
    // end: another program may still cancel the session's end.
    registry().appClosing = false;
    // Cancel ends the interaction with the session's end cancelled; an
    // answer that lets the session end frees the screen for the next program.
    if (agreed) manager.release();
    else manager.cancel();
    return agreed;
}

void Zel::endUnasked(const QString& why, bool showSettled, bool sequenceSettled) {
    if (closed_) return;
    keepUnsavedEdits(why, !showSettled, !sequenceSettled);
    endingUnasked_ = true;
    close();
    endingUnasked_ = false;
}

QByteArray Zel::showContent() {
    QByteArray content;
    attempt([&] {
        if (registry().componentCreated(WindowId::network)) content = win<Inetwork>().editedContent();
    });
    return content;
}

QByteArray Zel::sequenceContent() {
    QByteArray content;
    attempt([&] {
        if (registry().componentCreated(WindowId::SeqEdit)) content = win<ISeqEdit>().changedSequence();
    });
    return content;
}

void Zel::keepUnsavedEdits(const QString& why, bool ofShow, bool ofSequence) {
    if (closed_) return;
    // The sequence editor's changed sequence is part of the operator's work.
    attempt([&] {
        if (!ofSequence || !registry().componentCreated(WindowId::SeqEdit)) return;
        const QString path = win<ISeqEdit>().keepChangedSequence();
        if (!path.isEmpty())
            writeLog("zel.ui", LogLevel::Warning,
                     QStringLiteral("The sequence editor's unsaved sequence was kept in %1 (%2); its file was left as "
                                    "it was")
                         .arg(QDir::toNativeSeparators(path), why));
    });
    bool edited = false;
    attempt([&] { edited = ofShow && registry().componentCreated(WindowId::network) && win<Inetwork>().hasUnsavedEdits(); });
    if (!edited) return;
    attempt([&] { captureWorkspace(); });
    const QString path = keptCopy::keep(zel::show());
    if (!path.isEmpty())
        writeLog("zel.ui", LogLevel::Warning,
                 QStringLiteral("The show's unsaved edits were kept in %1 (%2); the show file was left as it was")
                     .arg(QDir::toNativeSeparators(path), why));
}

}  // namespace zel
