/*
 * Shows the operations log in a modal window and lets the operator switch logging, clear, print
 * and save. The engine owns the entries: the box is filled from them on load and then follows the
 * engine's appended and cleared signals. Printing and saving pass the engine the lines as the box
 * wraps them, collected by boxLines. Opening disables the program's other windows and closing
 * enables them again, so openOperationsLog and closeEvent must stay a pair.
 */
#include "ui/oplogview.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/lifecycle.h"
#include "core/processvalues.h"
#include "core/show.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/prompter.h"
#include "platform/printing/printsink.h"
#include "ui/oplog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>

namespace zel {

namespace {
constexpr int kWidth = 8925;
constexpr int kHeight = 8070;
// The controls above end at 120 + 375 = 495 twips, which leaves a gap of 105 before the box.
constexpr int kBoxTop = 600;

}  // namespace

// One printer for the whole run, made at the first call, so choices made in the print dialog are
// still there the next time. QPrinter needs the application object to exist by then.
QPrinter& programPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

operationsLogWindow::operationsLogWindow(OperationsLog* engine) : ToolWindow(WindowId::operationsLog), engine_(engine) {
    setWindowTitle(QStringLiteral("Operations Log"));
    Check1 = named(new QCheckBox(QStringLiteral("Log Show Operations using System Clock Time"), this), "Check1");
    clearLog = named(new QPushButton(QStringLiteral("Clear Log"), this), "clearLog");
    printLog = named(new QPushButton(QStringLiteral("Print..."), this), "printLog");
    saveLog = named(new QPushButton(QStringLiteral("Save Log..."), this), "saveLog");
    opLog = named(new QPlainTextEdit(this), "opLog");
    opLog->setReadOnly(true);
    // The caption takes the small dialog face and the gap before Clear Log,
    // or the fallback font cuts its last word.
    place(Check1, 120, 120, 4290, 375);
    QFont small = Check1->font();
    small.setPointSize(8);
    Check1->setFont(small);
    place(clearLog, 4440, 120, 1335, 375);
    place(printLog, 5880, 120, 1335, 375);
    place(saveLog, 7320, 120, 1335, 375);
    setFixedSize(px(kWidth), px(kHeight));
    // Needs the fixed size set just before, since it reads width() and height(): the box gets 8070
    // - 600 = 7470 twips of height.
    opLog->setGeometry(0, px(kBoxTop), width(), height() - px(kBoxTop));
    setWindowModality(Qt::ApplicationModal);

    // clicked comes from the operator alone, so the setChecked in onLoad does not write the
    // setting back.
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(clearLog, &QPushButton::clicked, this, [this] { attempt([this] { clearLog_Click(); }); });
    connect(printLog, &QPushButton::clicked, this, [this] { attempt([this] { printLog_Click(); }); });
    connect(saveLog, &QPushButton::clicked, this, [this] { attempt([this] { saveLog_Click(); }); });
    // The connection outlasts a close that merely hides the window, so the box goes on following
    // the log while off screen.
    connect(engine_, &OperationsLog::appended, this, [this](const QString& line) { opLog->appendPlainText(line); });
    connect(engine_, &OperationsLog::cleared, this, [this] { opLog->clear(); });
}

void operationsLogWindow::onLoad() {
    Check1->setChecked(processValues().opLogOn);
    refill();
    attempt([this] { centreOnMainWindow(*this); });
}

// Clears first, because entries that arrived by signal since the constructor may already be in the
// box and would appear twice.
void operationsLogWindow::refill() {
    opLog->clear();
    for (const QString& line : engine_->entries()) opLog->appendPlainText(line);
}

void operationsLogWindow::Check1_Click() { processValues().opLogOn = Check1->isChecked(); }

// The box is not touched here; it empties when the engine's cleared signal arrives.
void operationsLogWindow::clearLog_Click() { engine_->clear(); }

// Splits each entry where the box wraps it: an entry of 100 characters wrapped after 60 gives two
// lines, characters 0 to 59 and 60 to 99.
QStringList operationsLogWindow::boxLines() const {
    QStringList out;
    const QTextDocument* doc = opLog->document();
    // An empty document still holds one empty block; without this test an empty log would give two
    // empty lines instead of one.
    if (!doc->isEmpty()) {
        auto* layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // The box lays out its blocks lazily, so one that has not been on screen may have no
            // lines yet.
            if (layout) layout->ensureBlockLayout(b);
            const QTextLayout* lines = b.layout();
            // Without a usable layout the entry goes out unwrapped rather than being lost.
            if (!lines || lines->lineCount() == 0) {
                out << b.text();
                continue;
            }
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                out << b.text().mid(line.textStart(), line.textLength());
            }
        }
    }
    // Every entry ends with a line end: the last line is the empty one after it.
    out << QString();
    return out;
}

void operationsLogWindow::printLog_Click() {
    QPrinter& printer = programPrinter();
    // The dialog offers the selection when there is one; the whole log is
    // printed either way.
    printer.setPrintRange(opLog->textCursor().hasSelection() ? QPrinter::Selection : QPrinter::AllPages);
    // A cancelled dialog returns before the sink exists, so there is no job to drop.
    if (!declarations::underMsgBox([&] { return platform().prompter().printDialog(printer); })) return;
    PrinterSink sink(printer);
    try {
        engine_->print(sink, zel::show().showPath, boxLines());
    } catch (const PrintError& e) {
        // The job is dropped; the operator sees that nothing came out.
        sink.abort();
        writeLog("oplog", LogLevel::Warning, QStringLiteral("printing failed: ") + QString::fromUtf8(e.what()));
    }
}

void operationsLogWindow::saveLog_Click() {
    FileDialogRequest request;
    request.title = QStringLiteral("Save Operations Log");
    request.filter = QStringLiteral("Text Files (*.txt)");
    request.directory = fileDialogFolder();
    // The question is asked below in the program's own box; left on, the dialog would ask as well.
    request.confirmOverwrite = false;
    const std::optional<QString> chosen = declarations::underMsgBox([&] { return platform().prompter().saveFile(request); });
    // No value and an empty name both count as cancelled.
    if (!chosen || chosen->isEmpty()) return;
    if (QFileInfo::exists(*chosen) &&
        declarations::msgBox(QStringLiteral("File exists! Do you wish to overwrite?"), MsgIcon::Question,
                             MsgButtons::YesNo, QStringLiteral("Overwite?")) != MsgAnswer::Yes)
        return;
    if (!engine_->writeLogFile(*chosen, zel::show().showPath, boxLines()))
        declarations::msgBox(QStringLiteral("Unable to save Operations Log: File may inaccessible!"), MsgIcon::Critical,
                             MsgButtons::OK, QStringLiteral("Save Error!"));
}

// At program exit the close is accepted. Otherwise the event is ignored and the window hidden, so
// it survives with its text for the next opening.
void operationsLogWindow::closeEvent(QCloseEvent* event) {
    // Comes before the branch, so both ways out give the other windows back.
    attempt([] { declarations::enableAllWindows(); });
    if (registry().appClosing) {
        event->accept();
        return;
    }
    attempt([] { registry().hideWindow(WindowId::operationsLog); });
    registry().setWindowShown(WindowId::operationsLog, false);
    event->ignore();
}

void openOperationsLog() {
    declarations::disableAllWindows();
    try {
        registry().showWindow(WindowId::operationsLog);
    } catch (...) {
        // When the window fails to show, no closeEvent will follow to enable the others, so it is
        // done here before the error goes on to the caller.
        declarations::enableAllWindows();
        throw;
    }
}

}  // namespace zel
