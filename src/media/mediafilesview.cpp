/*
 * Runs the Media Files In Show window on top of the functions in zel::media. fillMediaList builds
 * list_ from the show, and the files-only view, the copy and the folder load all work from that
 * list. Building and copying pump events, so clicks, and even the end of the window, can arrive in
 * the middle of them; the flags building_, copyInProgress_ and cancelRequested_ and the QPointer
 * guards deal with that. Closing goes through closeWindow, which waits for a running copy.
 * justCopy drives the same copy without the user pressing the button, and closes the window
 * afterwards.
 */
#include "media/mediafilesview.h"

#include "api/ivalidatemedia.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/fittext.h"
#include "core/lifecycle.h"
#include "core/showstrings.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/printing/printsink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace zel {

namespace {

// Starting widths in the order of the headers. Together they take 9395 of the list's 9735.
constexpr int kColumnTwips[4] = {800, 6525, 1050, 1020};

QPrinter& mediaPrinter() {
    // Made on first use and kept for the program's run, so the choices of one print dialog are
    // still there for the next.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// Gives back the widget's own type, so that creating, naming, placing and storing it fit in one
// statement.
template <class W>
W* at(W* w, const char* name, int l, int t, int wd, int h) {
    named(w, name);
    place(w, l, t, wd, h);
    return w;
}

}  // namespace

mediafiles::mediafiles() : ToolWindow(WindowId::mediafiles) {
    setWindowTitle(QStringLiteral("Media Files In Show"));
    setFixedSize(px(10020), px(5730));
    Label1 = at(new QLabel(QStringLiteral("Below is a list of all media files currently in use in this show:"), this),
                "Label1", 120, 120, 4815, 255);
    filesByCue = at(new QRadioButton(QStringLiteral("Show Files by Cue"), this), "filesByCue", 120, 480, 1695, 255);
    filesOnly = at(new QRadioButton(QStringLiteral("Show Files Only"), this), "filesOnly", 1920, 480, 1575, 255);
    filesByCue->setChecked(true);
    Command1 = at(new QPushButton(QStringLiteral("Print..."), this), "Command1", 7440, 240, 1095, 375);
    refresh = at(new QPushButton(QStringLiteral("Refresh"), this), "refresh", 8640, 240, 1095, 375);
    ListView1 = at(new QTreeWidget(this), "ListView1", 120, 960, 9735, 3735);
    ListView1->setRootIsDecorated(false);
    // Rows stay in the order they are added, which is the running order.
    ListView1->setSortingEnabled(false);
    ListView1->setHeaderLabels({QStringLiteral("Cue"), QStringLiteral("File Path"), QStringLiteral("File Size"),
                                QStringLiteral("Samp Rt")});
    for (int c = 0; c < 4; ++c) ListView1->setColumnWidth(c, px(kColumnTwips[c]));
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(false);
    filesinuse = at(new QLabel(QStringLiteral("Total Media Files in use:"), this), "filesinuse", 120, 4800, 3495, 255);
    storage = at(new QLabel(QStringLiteral("Total Media Storage Size:"), this), "storage", 120, 5040, 3495, 255);
    copyStatus = at(new QLabel(QStringLiteral("Copying:"), this), "copyStatus", 4200, 4800, 975, 255);
    copyProgress = at(new QProgressBar(this), "copyProgress", 5040, 4800, 4815, 255);
    copyStatus->hide();
    copyProgress->hide();
    LoadFolder = at(new QPushButton(QStringLiteral("Load from New Folder"), this), "LoadFolder", 4200, 5160, 1935, 375);
    CopyFolder = at(new QPushButton(QStringLiteral("Copy to New Folder"), this), "CopyFolder", 6360, 5160, 1935, 375);
    ok = at(new QPushButton(QStringLiteral("OK"), this), "ok", 8760, 5160, 1095, 375);
    QFont bold = ok->font();
    bold.setBold(true);
    ok->setFont(bold);

    connect(Command1, &QPushButton::clicked, this, [this] { print_Click(); });
    connect(refresh, &QPushButton::clicked, this, [this] { refresh_Click(); });
    // Uses clicked, not toggled: setChecked in refresh_Click then starts no build of its own, and
    // the list is built once.
    connect(filesByCue, &QRadioButton::clicked, this, [this] { fillMediaList(); });
    connect(filesOnly, &QRadioButton::clicked, this, [this] { showFilesOnly(); });
    connect(LoadFolder, &QPushButton::clicked, this, [this] { LoadFolder_Click(); });
    connect(CopyFolder, &QPushButton::clicked, this, [this] { CopyFolder_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { closeWindow(); });
    growToFitText(this);
}

mediafiles::~mediafiles() = default;

// Disables the other windows while this one is up; onUnload enables them again. The list is not
// built here but by refresh_Click or a click on the cue view.
void mediafiles::onLoad() {
    try {
        declarations::disableAllWindows();
        storage->setText(media::storageText(0));
        justCopyMode_ = false;
        copyInProgress_ = false;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("mediafiles form_load"), QStringLiteral("Unable to create default view"));
    }
}

void mediafiles::onUnload() {
    // Makes a copy that is still running stop at its next check.
    cancelRequested_ = true;
    attempt([] { registry().setWindowShown(WindowId::mediafiles, false); });
    declarations::enableAllWindows();
}

// ---- The list ---------------------------------------------------------------

void mediafiles::showRows(const std::vector<media::MediaRow>& rows) {
    // Clearing deletes the old items, which the tree owns, so no pointer to a row may be kept
    // across a fill.
    ListView1->clear();
    for (const media::MediaRow& r : rows) ListView1->addTopLevelItem(new QTreeWidgetItem({r.cue, r.path, r.size, r.rate}));
}

void mediafiles::refresh_Click() {
    filesByCue->setChecked(true);
    fillMediaList();
}

void mediafiles::fillMediaList() {
    // A build started while one runs (a click during its event pump) would
    // show two lists in one; the running build shows the current one.
    if (building_ || copyInProgress_) return;
    building_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{building_};
    ListView1->clear();
    // Puts back the heading that showFilesOnly blanks.
    ListView1->headerItem()->setText(0, QStringLiteral("Cue"));
    // The event pump below may destroy the window; this pointer then turns null.
    QPointer<mediafiles> self(this);
    try {
        // list_ is replaced only when the build returns. During the build, and after one that
        // throws, it still holds the list before.
        list_ = media::buildByCue(zel::show(), [&](const media::MediaList& soFar) {
            if (!self) return;
            // The callback runs after a row was added, so there is a last row to show.
            const media::MediaRow& r = soFar.rows.back();
            ListView1->addTopLevelItem(new QTreeWidgetItem({r.cue, r.path, r.size, r.rate}));
            storage->setText(media::storageText(soFar.totalBytes));
            QCoreApplication::processEvents();
        });
    } catch (...) {
        logSkipped();
    }
    if (!self) return;
    // Counts distinct readable files, not rows: a file used by five cues counts once.
    filesinuse->setText(media::filesInUseText(static_cast<int>(list_.usedFiles.size())));
}

// Shows the files of the last build without walking the cues again; only sizes and rates are read
// afresh. The first column now holds ordinals, so its heading is blanked.
void mediafiles::showFilesOnly() {
    if (copyInProgress_) return;
    ListView1->headerItem()->setText(0, QString());
    showRows(media::filesOnlyRows(list_.usedFiles));
}

// ---- Print ------------------------------------------------------------------

void mediafiles::PrintListView(PrintSink& sink) {
    media::MediaPrint p;
    p.showTitle = zel::show().showTitle;
    for (int c = 0; c < 4; ++c) {
        p.headers[static_cast<std::size_t>(c)] = ListView1->headerItem()->text(c);
        p.widthsTwips[static_cast<std::size_t>(c)] = twips(ListView1->columnWidth(c));
    }
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = ListView1->topLevelItem(i);
        p.rows.push_back({it->text(0), it->text(1), it->text(2), it->text(3)});
    }
    p.filesInUse = filesinuse->text();
    p.storage = storage->text();
    p.stamp = dateTimeText(QDateTime::currentDateTime());
    media::printMediaList(sink, p);
}

void mediafiles::print_Click() {
    QPrinter& printer = mediaPrinter();
    bool chosen = false;
    try {
        chosen = declarations::underMsgBox([&] { return platform().prompter().printDialog(printer); });
    } catch (...) {
        logSkipped();
        return;
    }
    // A cancelled dialog ends here, before a print job is begun.
    if (!chosen) return;
    // The list is wide: landscape from the first page on.
    printer.setPageOrientation(QPageLayout::Landscape);
    PrinterSink sink(printer);
    try {
        PrintListView(sink);
    } catch (...) {
        logSkipped();
        // The document was not ended, so the job is aborted before the error is shown.
        attempt([&] { sink.abort(); });
        declarations::showError(QStringLiteral("mediafile PrintListView"),
                                QStringLiteral("Print Cue list unable to complete successfully"));
    }
}

// ---- Copy -------------------------------------------------------------------

QString mediafiles::chooseFolder(const QString& title) {
    try {
        const std::optional<QString> folder =
            declarations::underMsgBox([&] { return platform().prompter().chooseFolder(title, fileDialogFolder()); });
        return folder.value_or(QString());
    } catch (...) {
        logSkipped();
        return {};
    }
}

// Locks the controls that would start other work or close the window. CopyFolder stays enabled,
// because during a copy it is the cancel button.
void mediafiles::setBusy(bool copying) {
    copyInProgress_ = copying;
    for (QWidget* w : std::initializer_list<QWidget*>{Command1, refresh, LoadFolder, ok, filesByCue, filesOnly})
        w->setEnabled(!copying);
    copyProgress->setVisible(copying);
    copyStatus->setVisible(copying);
    CopyFolder->setText(copying ? QStringLiteral("Cancel Copy") : QStringLiteral("Copy To Folder"));
}

void mediafiles::CopyFolder_Click() {
    if (copyInProgress_) {
        // Only asks for the cancel. The click arrives inside the event pump of copyFiles, which
        // sees the flag at its next check.
        cancelRequested_ = true;
        copyStatus->setText(QStringLiteral("Cancelling..."));
        return;
    }
    justCopyMode_ = false;
    copyFiles();
}

// Runs the whole copy: choose a folder, plan, ask about replacing, copy, then offer to re-point
// the show. In justCopyMode_ the window was opened for this alone, so the ways out that give up
// early close it too.
void mediafiles::copyFiles() {
    if (list_.usedFiles.isEmpty()) return;
    const QString folder = chooseFolder(QStringLiteral("Choose Folder to Copy Files to..."));
    if (folder.isEmpty()) {
        if (justCopyMode_) closeWindow();
        return;
    }
    media::CopyPlan plan = media::planCopy(list_.usedFiles, folder);
    if (!plan.clashFirst.isEmpty()) {
        // Two files of one name would overwrite each other in the folder.
        declarations::msgBox(QStringLiteral("Two files of the same name cannot be copied into one folder:\n") +
                                 plan.clashFirst + QLatin1Char('\n') + plan.clashSecond +
                                 QStringLiteral("\nNothing was copied."),
                             MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Copy to Folder"));
        if (justCopyMode_) closeWindow();
        return;
    }
    if (!plan.replaces.isEmpty()) {
        const MsgAnswer a = declarations::msgBox(
            QStringLiteral("These files already exist in ") + folder + QStringLiteral(" with other contents:\n") +
                plan.replaces.join(QLatin1Char('\n')) + QStringLiteral("\nReplace them?"),
            MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Copy to Folder"));
        // "No" drops only the jobs that would replace a file; the others are still copied.
        if (a != MsgAnswer::Yes)
            std::erase_if(plan.jobs, [&](const media::CopyJob& j) { return plan.replaces.contains(j.target); });
    }

    // An earlier cancel leaves this set, and the new copy would stop before its first file.
    cancelRequested_ = false;
    setBusy(true);
    copyStatus->setText(QStringLiteral("Copying..."));
    // Progress counts files, not bytes, so one large file holds the bar still until it is done.
    copyProgress->setRange(0, static_cast<int>(plan.jobs.size()));
    copyProgress->setValue(0);
    QStringList failed;
    QPointer<mediafiles> self(this);
    for (const media::CopyJob& job : plan.jobs) {
        QCoreApplication::processEvents();
        // Tested before any member is read, since the events just run may have destroyed the
        // window.
        if (!self) return;
        if (cancelRequested_) break;
        const media::CopyOutcome outcome = media::copyInChunks(job, [&] {
            QCoreApplication::processEvents();
            // The order matters: with the window gone the first test already gives false, and the
            // member is not touched. The copy then ends as cancelled and the check below leaves
            // the method.
            return self && !cancelRequested_;
        });
        if (!self) return;
        // A failed file is noted for the message at the end and the loop goes on; it still moves
        // the progress bar.
        if (outcome == media::CopyOutcome::Failed) failed << job.source;
        if (outcome == media::CopyOutcome::Cancelled) break;
        copyProgress->setValue(copyProgress->value() + 1);
    }
    // Comes before the close below, because closeWindow only notes the wish while copyInProgress_
    // is set.
    setBusy(false);
    // Set by closeWindow during the copy. The window then goes without the failure list or the
    // remap question.
    if (closeAfterCopy_) {
        closeWindow();
        return;
    }
    if (!failed.isEmpty())
        declarations::msgBox(QStringLiteral("These files could not be copied:\n") + failed.join(QLatin1Char('\n')),
                             MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Copy to Folder"));
    // Also asked after a cancel or a failure. remapFiles changes only entries whose file is in the
    // folder, so the others keep their old path.
    const MsgAnswer remap =
        declarations::msgBox(QStringLiteral("Remap show audio files to new folder location?"), MsgIcon::Question,
                             MsgButtons::YesNo, QStringLiteral("Remap File Locations"));
    // The files were copied; repointing the show at a folder whose path it
    // cannot hold would lose them.
    if (remap == MsgAnswer::Yes && showCanHoldPath(folder, QStringLiteral("Remap File Locations"))) {
        try {
            media::remapFiles(zel::show(), folder);
        } catch (...) {
            logSkipped();
            declarations::showError(QStringLiteral("mediafiles copyFiles"),
                                    QStringLiteral("An error has occurred during the copy process"));
            return;
        }
        // Staying open, the window builds its list again to show the new paths.
        if (justCopyMode_) closeWindow();
        else fillMediaList();
        return;
    }
    if (justCopyMode_) closeWindow();
}

// The list is built first, because an empty one means there is nothing to copy and the window need
// not be shown.
void mediafiles::justCopy() {
    refresh_Click();
    if (list_.usedFiles.isEmpty()) {
        closeWindow();
        return;
    }
    registry().showWindow(WindowId::mediafiles);
    // Set after the window is shown: onLoad clears the flag, and a load during showing would undo
    // an earlier setting.
    justCopyMode_ = true;
    copyFiles();
}

// Copies nothing: it points the show at files already in the chosen folder and then has the
// validation window check the result.
void mediafiles::LoadFolder_Click() {
    if (list_.usedFiles.isEmpty()) return;
    const QString folder = chooseFolder(QStringLiteral("Choose Folder to Load Media Files from..."));
    if (folder.isEmpty()) return;
    // Asked before any path is changed, so a refusal leaves the show as it was.
    if (!showCanHoldPath(folder, QStringLiteral("Load from Folder"))) return;
    try {
        media::remapFiles(zel::show(), folder);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("mediafiles LoadFolder_click"),
                                QStringLiteral("An error has occurred remapping files. Save this file under a "
                                               "different filename!"),
                                QStringLiteral("Load from Folder"));
    }
    declarations::msgBox(QStringLiteral("The Show will now be checked for integrity in the new folder specified."),
                         MsgIcon::Information, MsgButtons::OK, QStringLiteral("Check New Folder"));
    // This window goes; the validation checks the paths as they now stand.
    hide();
    registry().setWindowShown(WindowId::mediafiles, false);
    attempt([] {
        win<Ivalidatemedia>().showModal();
        // Reached once the modal validation has ended; its window is then unloaded rather than
        // kept.
        registry().unloadWindow(WindowId::validatemedia);
    });
    closeWindow();
}

// The common way out for the OK button, the copy, the folder load and the window's own close
// button.
void mediafiles::closeWindow() {
    if (copyInProgress_) {
        // The copy ends first (its file is dropped, not left half written).
        cancelRequested_ = true;
        // copyFiles looks at this after its loop and calls closeWindow again, this time with no
        // copy running.
        closeAfterCopy_ = true;
        return;
    }
    closeDialogWindow(*this);
}

void mediafiles::closeEvent(QCloseEvent* ev) {
    // When the program itself is closing, the event is accepted at once, so this window cannot
    // hold the shutdown up.
    if (registry().appClosing) {
        ev->accept();
        return;
    }
    // Qt must not close the window by itself here: closeWindow decides, and may put the close off
    // until a copy has ended.
    ev->ignore();
    closeWindow();
}

}  // namespace zel
