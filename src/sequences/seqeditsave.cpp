// Saving the editor's sequence and handing it to the library on close.
//
// Saving and closing keep the operator's work and the show's sequences in step:
// - a save that fails or is cancelled inside a close refuses the close: the
//   editor stays open with its list, which would otherwise be lost;
// - a sequence saved with Save and then closed with no further change is
//   still handed over, so the show never goes on playing the old events:
//   every close after a save since opening reloads the entry (or adds the
//   file as a further entry when it was saved under another name).
#include "api/iseqmanager.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/keptcopy.h"
#include "core/lifecycle.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "sequences/seqedit.h"
#include "sequences/sequencefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace zel::sequences {

namespace {

const QString kListEditorTitle = QStringLiteral("Zel MIDI List Editor");
const QString kNothingToSave = QStringLiteral("Nothing to Save!");

FileDialogRequest saveRequest(const QString& fileName) {
    FileDialogRequest r;
    r.title = QStringLiteral("Save MIDI Sequence");
    r.filter = QStringLiteral("Zel Sequence Files (*.zms)");
    r.fileName = fileName;
    r.directory = fileDialogFolder();
    // The save dialog itself never asks before replacing a file.
    r.confirmOverwrite = false;
    return r;
}

// The save dialog, proposing `fileName`; nothing when the list is empty
// (after its box) or the operator cancels.
std::optional<QString> askSavePath(const SeqRows& rows, const QString& fileName) {
    if (rows.empty()) {
        declarations::msgBox(kNothingToSave, MsgIcon::Exclamation, MsgButtons::OK, kSaveFailedTitle);
        return std::nullopt;
    }
    std::optional<QString> path =
        declarations::underMsgBox([&] { return platform().prompter().saveFile(saveRequest(fileName)); });
    if (path && path->isEmpty()) return std::nullopt;
    // A name typed without an extension gets the sequence files' own, or
    // the manager's Open dialog would never list it.
    if (path && QFileInfo(*path).suffix().isEmpty()) *path += QStringLiteral(".zms");
    return path;
}

MsgAnswer askYesNoCancel(const QString& text) {
    return declarations::msgBox(text, MsgIcon::Question, MsgButtons::YesNoCancel, kListEditorTitle);
}

}  // namespace

// ---- saving ----------------------------------------------------------------------------

bool SeqEdit::saveToFile(const QString& name, const QString& path) {
    convertList();
    if (!sequences::saveToFile(name, path, seqSaveArray_)) return false;  // its box said so
    setTitle(name);
    state_.seqPath = path;
    state_.seqChanged = false;
    ++state_.savedCount;
    return true;
}

void SeqEdit::saveSeq() {
    const std::optional<QString> path = askSavePath(state_.rows, QString());
    if (!path) return;
    saveToFile(QFileInfo(*path).fileName(), *path);
}

void SeqEdit::saveMissingSeq(const QString& name) {
    const std::optional<QString> path = askSavePath(state_.rows, name);
    if (!path) return;
    if (QFileInfo::exists(*path) &&
        declarations::msgBox(QStringLiteral("File already exisits. Overwrite?"), MsgIcon::Question, MsgButtons::YesNo,
                             QStringLiteral("Confirm Replace")) != MsgAnswer::Yes)
        return;
    saveToFile(QFileInfo(*path).fileName(), *path);
}

bool SeqEdit::ZMSfilemissing(const QString& path) {
    // A look-up that fails (an empty path, a folder gone) counts as missing.
    const QFileInfo info(path);
    return path.isEmpty() || !info.exists() || !info.isFile();
}

// ---- handing over -------------------------------------------------------------------------

void SeqEdit::loadToSeqMan() {
    if (state_.seqTitle.isEmpty() || state_.seqPath.isEmpty()) return;
    // A title already in the library is refused with the manager's own box: no failure here.
    attempt([&] { win<IseqManager>().openSequence(state_.seqPath, state_.seqTitle); },
            [] {
                declarations::showError(QStringLiteral("SeqEdit loadToSeqMan"),
                                        QStringLiteral("Unable to load into Sequence Memory Space. Check destination "
                                                       "Media."),
                                        kEditTitle);
            });
}

void SeqEdit::reloadSeqMan() {
    bool read = true;
    attempt([&] { read = win<IseqManager>().reloadSeq(state_.editSlot, state_.seqPath); }, [&] { read = false; });
    if (read) return;
    declarations::showError(QStringLiteral("SeqEdit reloadSeqMan"),
                            QStringLiteral("Unable to reload into Sequence Memory Space. Check destination Media."),
                            kEditTitle);
}

// ---- kept at an end with no one to ask ------------------------------------------------------

bool SeqEdit::holdsChangeToKeep() const {
    if (!loaded_ || state_.editorMode == kEditorNone || !state_.seqChanged) return false;
    // An empty new recording is not kept, as its close saves nothing.
    return !(state_.editorMode == kEditorRecord && state_.rows.empty());
}

QByteArray SeqEdit::changedSequence() {
    if (!holdsChangeToKeep()) return {};
    QByteArray bytes;
    attempt([&] {
        convertList();
        bytes = encodeSequenceFile(seqSaveArray_);
    });
    return bytes;
}

QString SeqEdit::keepChangedSequence() {
    if (!holdsChangeToKeep()) return {};
    QString path;
    attempt([&] {
        convertList();
        std::vector<SeqEvent> records = seqSaveArray_;
        const QString name = state_.seqTitle.isEmpty() ? QStringLiteral("new sequence") : state_.seqTitle;
        stampHeader(records, name, QDateTime::currentDateTime());
        const QFileInfo file(state_.seqPath);
        const bool ownFile = !state_.seqPath.isEmpty();
        path = keptCopy::keepBytes(ownFile ? file.absolutePath() : programFolder(),
                                   ownFile ? file.completeBaseName() : QStringLiteral("new sequence"),
                                   QStringLiteral("zms"), encodeSequenceFile(records),
                                   QStringLiteral("The sequence editor's unsaved sequence"));
    });
    return path;
}

// ---- the closes ------------------------------------------------------------------------------

void SeqEdit::closeRecordNew() {
    if (state_.rows.empty()) {
        closeNow();
        return;
    }
    if (state_.seqTitle.isEmpty()) {
        switch (askYesNoCancel(QStringLiteral("Do you wish to Save New Sequence?"))) {
        case MsgAnswer::No: closeNow(); return;  // the recording is discarded
        case MsgAnswer::Yes: {
            const int saves = state_.savedCount;
            saveSeq();
            if (state_.savedCount == saves) {
                refuseClose();  // not saved: the list stays
                return;
            }
            break;
        }
        default: refuseClose(); return;
        }
    }
    if (state_.seqChanged) {
        const QString shown = state_.seqTitle.isEmpty() ? kUntitled : state_.seqTitle;
        switch (askYesNoCancel(QStringLiteral("Save Changes to ") + shown + QLatin1Char('?'))) {
        case MsgAnswer::No: closeNow(); return;  // nothing goes to the library
        case MsgAnswer::Yes: {
            const int saves = state_.savedCount;
            if (ZMSfilemissing(state_.seqPath)) {
                // A plain box of the program's own: its name as the title, no icon.
                platform().prompter().messageBox(QCoreApplication::applicationName(), QStringLiteral("File missing"),
                                                 MsgIcon::None, MsgButtons::OK);
                saveSeq();
            } else {
                saveToFile(state_.seqTitle, state_.seqPath);
            }
            if (state_.savedCount == saves) {
                refuseClose();
                return;
            }
            break;
        }
        default: refuseClose(); return;
        }
    }
    attempt([this] { loadToSeqMan(); });
    closeNow();
}

void SeqEdit::closeEditSeq() {
    try {
        if (state_.seqChanged) {
            switch (askYesNoCancel(QStringLiteral("Save changes to sequence?"))) {
            case MsgAnswer::Yes: {
                const int saves = state_.savedCount;
                if (ZMSfilemissing(state_.seqPath)) {
                    declarations::msgBox(QStringLiteral("Original File missing...Resave before continuing!"),
                                         MsgIcon::Exclamation, MsgButtons::OK, QStringLiteral("Sequence Missing"));
                    saveMissingSeq(state_.seqTitle);
                } else {
                    saveToFile(state_.seqTitle, state_.seqPath);
                }
                if (state_.savedCount == saves) {
                    refuseClose();  // not saved: the changes stay in the list
                    return;
                }
                break;
            }
            case MsgAnswer::No: break;  // the changes go; a save made before them is still handed over
            default: refuseClose(); return;
            }
        }
        if (state_.savedCount > 0) {
            if (state_.seqTitle != state_.loadedTitle) loadToSeqMan();  // a further entry; the edited one stays
            else reloadSeqMan();
        }
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqEdit closeEditSeq"),
                                QStringLiteral("Unable to resave sequence. Location is possibly unavailable. "),
                                QStringLiteral("Save Sequence"));
        if (!state_.closeAllowed) return;
    }
    closeNow();
}

}  // namespace zel::sequences
