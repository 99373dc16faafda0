// The main window's cue sheet commands: to the printer and to a text file.
#include "api/imidicontrol.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/lifecycle.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/textfile.h"
#include "core/win.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/printing/printsink.h"
#include "platform/prompter.h"
#include "ui/cuesheet.h"
#include "ui/oplogview.h"
#include "ui/zel.h"

#include <QFileInfo>
#include <QPrinter>

namespace zel {

namespace {

const QString kBoxTitle = QStringLiteral("Print Cuelist");

cuesheet::Context sheetContext() {
    cuesheet::Context c;
    c.showPath = show().showPath;
    c.cuePC0 = settings().cuePC0;
    attempt([&] { c.channelRows = win<IMIDIControl>().channelRows(); });
    c.now = QDateTime::currentDateTime();
    return c;
}

// The same file, also through another spelling of its path or a link.
QString fileIdentity(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The open show's file or its automatic backup: never replaced by a listing.
bool isOpenShowFile(const QString& path) {
    const QString showPath = show().showPath;
    if (showPath.isEmpty()) return false;
    const QString target = fileIdentity(path);
    return target == fileIdentity(showPath) || target == fileIdentity(backupPathOf(showPath));
}

}  // namespace

void Zel::mnuPrint_Click() {
    // A cancel, or a dialog or printer that fails, ends the command unseen.
    QPrinter& printer = programPrinter();
    printer.setPrintRange(QPrinter::AllPages);
    const bool chosen = declarations::underMsgBox(
        [&] { return platform().prompter().printDialog(printer, QStringLiteral("Print Zel Cuelist")); });
    if (!chosen) return;
    PrinterSink sink(printer);
    printCueSheet(sink);
}

void Zel::printCueSheet(PrintSink& sink) {
    sink.setFontName(QStringLiteral("MS Sans Serif"));
    sink.setFontSize(10);
    sink.setBold(false);
    try {
        cuesheet::print(sink, zel::show(), sheetContext());
        return;
    } catch (const std::exception& e) {
        writeLog("cuesheet", LogLevel::Warning, QStringLiteral("printing failed: ") + QString::fromUtf8(e.what()));
    }
    // The job is dropped before the box: no half sheet comes out later.
    attempt([&] { sink.abort(); });
    declarations::msgBox(
        QStringLiteral("There has been an error trying to print cuelist. Try to select a different print destination!"),
        MsgIcon::Critical, MsgButtons::OK, kBoxTitle);
}

void Zel::mnuPrintText_Click() { exportCueSheet(); }

void Zel::exportCueSheet() {
    FileDialogRequest request;
    request.title = QStringLiteral("Save Cuelist As...");
    request.filter = QStringLiteral("Text Files (*.txt)");
    request.fileName = QStringLiteral("cuelist");
    request.directory = fileDialogFolder();
    // A chosen file is replaced without a question: the operator picked it
    // for the sheet.
    request.confirmOverwrite = false;
    const std::optional<QString> chosen =
        declarations::underMsgBox([&] { return platform().prompter().saveFile(request); });
    if (!chosen || chosen->isEmpty()) return;
    const QString path = *chosen;
    if (isOpenShowFile(path)) {
        declarations::msgBox(QStringLiteral("The cue sheet cannot replace the open show file."), MsgIcon::Exclamation,
                             MsgButtons::OK, kBoxTitle);
        return;
    }
    bool written = false;
    try {
        // The whole sheet first, then one write that replaces the file only once complete.
        written = writeWindows1252File(path, cuesheet::text(zel::show(), sheetContext()));
    } catch (const std::exception& e) {
        writeLog("cuesheet", LogLevel::Warning, QStringLiteral("listing failed: ") + QString::fromUtf8(e.what()));
    }
    if (!written)
        declarations::msgBox(
            QStringLiteral("There has been an error trying to print cuelist. Try to select a different file location"),
            MsgIcon::Critical, MsgButtons::OK, kBoxTitle);
}

}  // namespace zel
