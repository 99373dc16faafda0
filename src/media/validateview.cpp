/*
 * Walks the show's running order, checks the wave files and the media file each cue names, and
 * asks the operator about one that is missing or not a playable wave. The walk does not wait at a
 * prompt: it leaves its place in checkCue_ and checkPlayer_ and returns, and the button handlers
 * start checkFiles again from there. Walk and tree search pump events, so clicks and a close can
 * arrive in the middle; walking_, searching_ and closed_ keep these apart. A finished walk ends in
 * cleanEnd, showValidateErrors or failedWalk, and closeWindow emits closed(), which releases
 * showModal.
 */
#include "media/validateview.h"

#include "api/idsplayer.h"
#include "audio/engine/wavestream.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/fittext.h"
#include "core/lifecycle.h"
#include "core/mainwindowbase.h"
#include "core/show.h"
#include "core/showstrings.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "media/foldersearch.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace zel {

namespace {

const QString kPromptQuestion =
    QStringLiteral("Do you want to Search for the file manually, choose a Folder to search, Ignore or Remove this file?");
const QString kMissing = QStringLiteral("WARNING!! Zel cannot find the following files:");
const QString kCorrupt = QStringLiteral("WARNING!! The following file appears to be corrupt:");

// A negative mediaEvent casts to a huge index, so at() throws for it as for one past the end. The
// value 0 marks a cue without a media file and is not refused here; checkFiles tests for it before
// calling checkMedia.
MediaEvent& mediaOf(int16_t cue) {
    return zel::show().mediaEvents.at(static_cast<std::size_t>(cueAt(cue).mediaEvent));
}

// The cue's event of a player's; the row of a cue is checked as being one
// of the show's own before anything is read or changed.
int16_t waveRowOf(int16_t cue, int16_t player) {
    // Valid players and rows run from 1 to size - 1, so row 0, a cue without wave files, is
    // refused as well. Inside checkFiles the exception ends the walk through failedWalk.
    const Show& s = zel::show();
    const int16_t row = cueAt(cue).wavRow;
    if (player < 1 || player >= s.wavEvents.size1() || row < 1 || row >= s.wavEvents.size2())
        throw std::out_of_range("no wave event there");
    return row;
}
const WavEvent& waveOf(int16_t cue, int16_t player) { return zel::show().wavEvents(player, waveRowOf(cue, player)); }
// Writes go through edit() and reads through waveOf, so use this one just where the entry is to
// change.
WavEvent& editWaveOf(int16_t cue, int16_t player) { return zel::show().wavEvents.edit(player, waveRowOf(cue, player)); }

QLabel* label(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    auto* lab = named(new QLabel(text, parent), name);
    place(lab, l, t, w, h);
    return lab;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, const char* tip, int left) {
    auto* b = named(new QPushButton(QString::fromLatin1(text), parent), name, tip);
    place(b, left, 3600, 1095, 375);
    return b;
}

}  // namespace

validatemedia::validatemedia() : ToolWindow(WindowId::validatemedia) {
    setWindowTitle(QStringLiteral("Validate Show Integrity..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(px(7230), px(4155));
    Label1 = label(this, "Label1",
                   QStringLiteral("Zel is now checking the validity of all Media Files used in the show..."), 120, 120,
                   5775, 255);
    checkedlist = named(new QListWidget(this), "checkedlist");
    place(checkedlist, 120, 360, 6975, 1230);
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    place(ProgressBar1, 120, 1680, 6975, 375);
    ProgressBar1->setTextVisible(false);
    Label2 = label(this, "Label2", QString(), 120, 2160, 5895, 255);
    // Bold is set before growToFitText runs below, so that the label already has its final font
    // when the texts are fitted.
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label3 = label(this, "Label3", QString(), 120, 2400, 6975, 495);
    Label3->setWordWrap(true);  // a long path takes its second line
    Label4 = label(this, "Label4", QString(), 120, 2880, 5895, 255);
    Label5 = label(this, "Label5", QString(), 120, 3120, 6975, 255);
    Cancel = button(this, "Cancel", "&Cancel", "Cancel Searching For Missing Files", 120);
    Remove = button(this, "Remove", "&Remove", "Remove this File from the Show", 2400);
    Ignore = button(this, "Ignore", "&Ignore", "Ignore This File from the Show", 3600);
    Folder = button(this, "Folder", "&Folder...", "Specifiy a folder to find the File in", 4800);
    Search = button(this, "Search", "&Search...", "Auto-Search the Computer for the File", 6000);
    // Sized for the longest texts the labels show, in the font at hand.
    Label4->setText(QStringLiteral("required by: Cue 000.00 [Media Player]"));
    Label5->setText(kPromptQuestion);
    Label2->setText(kCorrupt);
    growToFitText(this);
    // The sample texts have served their purpose; left in place, they would show before the walk
    // has found anything.
    for (QLabel* l : {Label2, Label4, Label5}) l->clear();
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    connect(Remove, &QPushButton::clicked, this, [this] { Remove_Click(); });
    connect(Ignore, &QPushButton::clicked, this, [this] { Ignore_Click(); });
    connect(Folder, &QPushButton::clicked, this, [this] { Folder_Click(); });
    connect(Search, &QPushButton::clicked, this, [this] { Search_Click(); });

    // A periodic timer used as a single shot: open() starts it, and its handler switches it off
    // before queuing the walk, so one opening starts one walk. The queued call has this window as
    // its context and is dropped if the window is destroyed first.
    timer1_ = platform().timers().createPeriodic();
    timer1_->setInterval(200);
    timer1_->setHandler([this] {
        timer1_->setEnabled(false);
        // The walk pumps events and may open boxes: it runs after the tick.
        QMetaObject::invokeMethod(this, [this] { checkFiles(startCue_, 1); }, Qt::QueuedConnection);
    });
    // Closes the window by itself after an end state that needs no answer. cleanEnd and failedWalk
    // start it, and the interval is the time their message can be read.
    timer2_ = platform().timers().createPeriodic();
    timer2_->setInterval(2000);
    timer2_->setHandler([this] {
        timer2_->setEnabled(false);
        QMetaObject::invokeMethod(this, [this] { closeWindow(); }, Qt::QueuedConnection);
    });
}

validatemedia::~validatemedia() = default;

// Resets what one validation gathers: the error flag, the finished flag and both remembered
// folders. closed_ is not reset here, so a window that has been closed does not walk again.
void validatemedia::onLoad() {
    try {
        attempt([] { declarations::attachTitleBar(); });
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            // Centred across the screen, with the lower edge at half its height. With 1000 pixels
            // available and a window 277 high, the top lies at (1000 - 554) / 2 = 223 and the
            // bottom at 500.
            move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - 2 * height()) / 2);
        }
        Label4->hide();
        Label5->hide();
        // Ignore and Folder stay enabled outside a prompt; their handlers return at once unless
        // promptPending() holds.
        Remove->setEnabled(false);
        Search->setEnabled(false);
        errorsFound_ = false;
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        finished_ = false;
        usePathFolder_.clear();
        searchFolder_.clear();
        // Slot 0 is the header cue, and its nextCue begins the running order. The start is kept
        // because the walk begins later, from the timer.
        const int16_t first = cueAt(0).nextCue;
        startCue_ = first;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("validatemedia form_load"), QStringLiteral("Unable to create default view"));
    }
}

// A walk or search still on the stack sees these flags at its next check and returns. No closed()
// is emitted here; the loop in showModal also listens for destroyed.
void validatemedia::onUnload() {
    timer1_->setEnabled(false);
    timer2_->setEnabled(false);
    stopSearch_ = true;
    closed_ = true;
    attempt([] { declarations::attachTitleBar(); });
}

void validatemedia::open() {
    // Modality has to be set before show(), since Qt does not apply a change to a window already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    registry().setWindowShown(WindowId::validatemedia, true);
    timer1_->setEnabled(true);
}

void validatemedia::showModal() {
    QPointer<validatemedia> self(this);
    open();
    // If the window has already closed, its closed() signal has passed, and a loop started now
    // would have nothing left to end it.
    if (!self || closed_) return;
    QEventLoop loop;
    connect(this, &validatemedia::closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The caller (the opening of a show) waits here; timers and input go on.
    loop.exec();
}

// ---- The walk --------------------------------------------------------------

bool validatemedia::pump() {
    // Handling events can close or even destroy the window, hence the guarded pointer. On false
    // the caller must return without going on with the walk.
    QPointer<validatemedia> self(this);
    QCoreApplication::processEvents();
    return self && !closed_;
}

// True also when the window closed while events were pumped, so callers look at closed_ before
// they act on the answer. An empty path and a folder count as missing.
bool validatemedia::diskfilemissing(const QString& path) {
    if (!pump()) return true;
    try {
        return path.isEmpty() || !QFileInfo(path).isFile();
    } catch (...) {
        logSkipped();
        return true;
    }
}

QString validatemedia::mapToUsePath(const QString& path) const {
    // Keeps the file name and swaps the folder: with D:/Audio agreed, C:/Old/rain.wav becomes
    // rain.wav in D:/Audio. Without an agreed folder the path comes back unchanged, and the
    // caller's second look fails like the first.
    if (usePathFolder_.isEmpty()) return path;
    return media::joinPath(usePathFolder_, media::nameOfPath(path));
}

QString validatemedia::cueNumberOf(int16_t cue) const { return cueAt(cue).cueNumber; }

void validatemedia::logLine(const QString& line, bool toTop) {
    checkedlist->addItem(line);
    if (toTop) checkedlist->scrollToItem(checkedlist->item(checkedlist->count() - 1), QAbstractItemView::PositionAtTop);
}

// Checks from the given cue and player to the end of the running order, or up to the first file
// that needs an answer. Events pumped inside can lead back here, so a call during a walk returns
// at once; Done clears walking_ on each way out, exceptions included, or no button could resume.
void validatemedia::checkFiles(int16_t cue, int16_t firstPlayer) {
    if (walking_ || closed_) return;
    walking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{walking_};
    const Show& s = zel::show();
    try {
        // Resuming after the last player lands on the media file: with 8 players, a prompt for
        // player 8 resumes with 9, which becomes kMediaEntry and skips the wave loop.
        if (firstPlayer > s.playerCount) firstPlayer = kMediaEntry;
        promptKind_ = NoPrompt;
        attempt([&] {
            Label4->hide();
            Label5->hide();
            Remove->setEnabled(false);
            Search->setEnabled(false);
        });
        const int inUse = static_cast<int>(s.cueList.size()) - static_cast<int>(s.freeCues.size());
        if (inUse <= 0) {
            // Nothing but the header cue: nothing to check.
            failedWalk();
            return;
        }
        // The maximum is set again on each resume but the value is kept, so the bar goes on from
        // where the prompt stopped it.
        ProgressBar1->setMaximum(inUse);
        int guard = 0;
        while (cue != kEndOfChain) {
            // A chain without a loop cannot have more links than there are slots. More steps mean
            // that a nextCue points back, and the walk would otherwise never end.
            if (++guard > kMaxSlot + 1) throw std::runtime_error("the running order comes back on itself");
            if (!pump()) return;
            Label2->setText(QStringLiteral("Checking cue ") + cueNumberOf(cue));
            Label3->clear();
            // Row 0 means that the cue has no wave files. It is read afresh on each resume,
            // because a removal at the prompt may have changed the cue.
            if (firstPlayer != kMediaEntry && cueAt(cue).wavRow != 0) {
                for (int16_t p = firstPlayer; p <= zel::show().playerCount; ++p) {
                    if (waveOf(cue, p).title.isEmpty()) continue;
                    // False means that a prompt now stands or the window closed. In both cases the
                    // walk ends here without an end state.
                    if (!checkWave(cue, p)) return;
                }
            }
            // Set before the media check because autoLocate, Ignore_Click and the resume calls
            // tell a media file from a wave by this value.
            checkPlayer_ = kMediaEntry;
            if (!pump()) return;
            if (cueAt(cue).mediaEvent != 0 && !checkMedia(cue)) return;
            if (!pump()) return;
            if (ProgressBar1->value() < ProgressBar1->maximum()) ProgressBar1->setValue(ProgressBar1->value() + 1);
            cue = cueAt(cue).nextCue;
            // From here the place is the first player of the next cue, and firstPlayer goes back
            // to 1 because a resumed start applies to the first cue alone.
            checkCue_ = cue;
            checkPlayer_ = 1;
            firstPlayer = 1;
        }
    } catch (...) {
        logSkipped();
        failedWalk();
        return;
    }
    // errorsFound_ stays set once a prompt has shown, even if the file was then found, so such a
    // show ends with the log left on screen instead of closing by itself.
    if (errorsFound_) showValidateErrors();
    else cleanEnd();
}

bool validatemedia::checkWave(int16_t cue, int16_t player) {
    QString path = waveOf(cue, player).path;
    Label3->setText(path);
    // The place must be stored before askPrompt or autoLocate runs, since both read the entry
    // through checkCue_ and checkPlayer_.
    const auto stopAt = [&] {
        checkCue_ = cue;
        checkPlayer_ = player;
    };
    if (!diskfilemissing(path)) {
        if (closed_) return false;
        if (ZelDSound::isPlayableWave(path)) {
            logLine(path + QStringLiteral("[OK]"), true);
            return true;
        }
        stopAt();
        askPrompt(CorruptWave);
        return false;
    }
    if (closed_) return false;
    const QString candidate = mapToUsePath(path);
    if (diskfilemissing(candidate)) {
        if (closed_) return false;
        stopAt();
        if (searchFolder_.isEmpty()) {
            askPrompt(MissingWave);
            return false;
        }
        // A folder chosen at an earlier prompt is searched for later missing waves too, without
        // asking, until a search fails.
        if (autoLocate()) return true;
        if (closed_) return false;
        // Nothing found: the search folder is forgotten and the prompt shows.
        askPrompt(MissingWave);
        return false;
    }
    if (closed_) return false;
    // Stored before the file is tested, so a corrupt prompt that follows names the replacement and
    // not the old path.
    editWaveOf(cue, player).path = candidate;
    if (ZelDSound::isPlayableWave(candidate)) {
        logLine(candidate + QStringLiteral("[FIXED]"), true);
        return true;
    }
    stopAt();
    askPrompt(CorruptWave);
    return false;
}

// Presence is all that is tested for a media file; there is no playability check as for waves. A
// missing one goes to the prompt without a search through searchFolder_.
bool validatemedia::checkMedia(int16_t cue) {
    const QString path = mediaOf(cue).path;
    Label3->setText(path);
    if (!diskfilemissing(path)) {
        if (closed_) return false;
        logLine(path + QStringLiteral(" [OK]"), true);
        return true;
    }
    if (closed_) return false;
    const QString candidate = mapToUsePath(path);
    if (diskfilemissing(candidate)) {
        if (closed_) return false;
        checkCue_ = cue;
        askPrompt(MissingMedia);
        return false;
    }
    if (closed_) return false;
    mediaOf(cue).path = candidate;
    return true;
}

// Shows the question and returns; it does not wait for the answer. The buttons take effect once
// the walk has unwound and walking_ is false again.
void validatemedia::askPrompt(PromptKind kind) {
    const bool media = kind == MissingMedia;
    attempt([&] {
        Label3->setText(media ? mediaOf(checkCue_).path : waveOf(checkCue_, checkPlayer_).path);
    });
    Label5->setText(kPromptQuestion);
    Label2->setText(kind == CorruptWave ? kCorrupt : kMissing);
    attempt([&] {
        Label4->setText(QStringLiteral("required by: Cue ") + cueNumberOf(checkCue_) +
                        (media ? QStringLiteral(" [Media Player]") : QStringLiteral(" [WavPlayer]")));
    });
    for (QLabel* l : {Label2, Label3, Label4, Label5}) l->show();
    Remove->setEnabled(true);
    Search->setEnabled(true);
    promptKind_ = kind;
    errorsFound_ = true;
}

// A prompt can be answered when it stands and neither a walk nor a tree search is still running
// below the click.
bool validatemedia::promptPending() const { return promptKind_ != NoPrompt && !walking_ && !searching_ && !closed_; }

void validatemedia::resumeNextPlayer() { checkFiles(checkCue_, static_cast<int16_t>(checkPlayer_ + 1)); }

void validatemedia::resumeNextCue() {
    // If the cue cannot be read, next stays kEndOfChain, and the walk goes straight to its end
    // state.
    int16_t next = kEndOfChain;
    attempt([&] { next = cueAt(checkCue_).nextCue; });
    checkFiles(next, 1);
}

// Checks the same entry once more. If its file is still missing and no search folder is set, this
// brings the prompt back.
void validatemedia::testAgain() { checkFiles(checkCue_, checkPlayer_); }

// ---- The buttons -------------------------------------------------------------

void validatemedia::Ignore_Click() {
    // Only a pending prompt is ignored: during the walk there is nothing to
    // act on, and resuming from here would start a second walk.
    if (!promptPending()) return;
    // Cleared before the log and the resume, so that a second click finds nothing pending.
    // checkPlayer_ still tells which sort of entry was asked about.
    promptKind_ = NoPrompt;
    if (checkPlayer_ == kMediaEntry) {
        attempt([&] {
            logLine(QStringLiteral("!! Cue ") + cueNumberOf(checkCue_) + QStringLiteral(": ") + mediaOf(checkCue_).path +
                        QStringLiteral(" [MISSING]"),
                    true);
        });
        resumeNextCue();
    } else {
        attempt([&] {
            logLine(QStringLiteral("!! Cue ") + cueNumberOf(checkCue_) + QStringLiteral(": ") +
                        waveOf(checkCue_, checkPlayer_).path + QStringLiteral("[MISSING]"),
                    true);
        });
        resumeNextPlayer();
    }
}

void validatemedia::Remove_Click() {
    if (!promptPending()) return;
    // The kind is copied because the prompt is withdrawn first: a click arriving while the message
    // box is open must not remove a second time.
    const int kind = promptKind_;
    promptKind_ = NoPrompt;
    const QString cue = cueNumberOf(checkCue_);
    if (kind == MissingMedia) {
        // Logged before the removal, which empties the path that the line shows.
        attempt([&] {
            logLine(QStringLiteral("!! Cue ") + cue + QStringLiteral(": ") + mediaOf(checkCue_).path +
                        QStringLiteral(" [REMOVED]"),
                    false);
        });
        attempt([&] {
            Show& s = zel::show();
            CueRecord& c = cueAt(checkCue_);
            MediaEvent& m = mediaOf(checkCue_);
            m.title.clear();
            m.path.clear();
            m.lengthMs = 0;
            // The slot number goes to the free list before the cue forgets it. In the other order,
            // 0 would be handed over and the slot lost.
            freeSlot(s.freeMediaEvents, c.mediaEvent);
            c.mediaEvent = 0;
        });
        declarations::msgBox(QStringLiteral("File removed from Show!"), MsgIcon::Information, MsgButtons::OK,
                             QStringLiteral("Missing Files"));
        resumeNextCue();
        return;
    }
    attempt([&] {
        logLine(QStringLiteral("!! Cue ") + cue + QStringLiteral(": ") + waveOf(checkCue_, checkPlayer_).path +
                    QStringLiteral("[REMOVED]"),
                true);
    });
    attempt([&] { win<IDSplayer>().ClearDS(checkPlayer_, checkCue_, false); });
    declarations::msgBox(QStringLiteral("File removed from Show!"), MsgIcon::Information, MsgButtons::OK,
                         QStringLiteral("Missing Files"));
    resumeNextPlayer();
}

void validatemedia::Search_Click() {
    // After a walk with errors this button reads OK and no prompt is pending, so finished_ has to
    // be tested first.
    if (finished_) {
        closeWindow();
        return;
    }
    if (!promptPending()) return;
    findFile();
}

// Asks for the file until one fits or the dialog is cancelled. A refused choice loops back to the
// dialog with the entry unchanged.
void validatemedia::findFile() {
    const bool media = promptKind_ == MissingMedia;
    const QString title = media ? mediaOf(checkCue_).title : waveOf(checkCue_, checkPlayer_).title;
    for (;;) {
        FileDialogRequest request;
        request.title = QStringLiteral("Find: ") + title;
        request.filter = media ? QStringLiteral("Wave Files (*.wav);;MP3 Files (*.mp3);;MIDI Files (*.mid)")
                               : QStringLiteral("Wave Files (*.wav)");
        request.directory = fileDialogFolder();
        std::optional<QString> chosen;
        try {
            chosen = declarations::underMsgBox([&] { return platform().prompter().openFile(request); });
        } catch (...) {
            // A failed dialog leaves chosen empty and is then treated like a cancel.
            logSkipped();
        }
        if (closed_) return;
        if (!chosen || chosen->isEmpty()) {
            // The same prompt returns.
            checkFiles(checkCue_, media ? kMediaEntry : checkPlayer_);
            return;
        }
        // The name must equal the entry's title exactly, letter case included: Rain.wav is refused
        // for rain.wav.
        if (media::nameOfPath(*chosen) != title || !QFileInfo(*chosen).isFile()) {
            declarations::msgBox(QStringLiteral("This is not the missing File! Search again or Cancel."),
                                 MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Missing File"));
            continue;
        }
        if (!media && !ZelDSound::isPlayableWave(*chosen)) {
            declarations::msgBox(
                QStringLiteral("This file is either corrupt or not in the original format. Search again or Cancel."),
                MsgIcon::Critical, MsgButtons::OK, QStringLiteral("File Corrupt"));
            continue;
        }
        if (!showCanHoldPath(*chosen, QStringLiteral("Missing File"))) continue;
        (media ? mediaOf(checkCue_).path : editWaveOf(checkCue_, checkPlayer_).path) = *chosen;
        logLine(*chosen + QStringLiteral(" [FIXED]"), true);
        // Asked before the walk resumes, so the answer already counts for the next missing file.
        askUsePath(*chosen);
        if (media) resumeNextCue();
        else resumeNextPlayer();
        return;
    }
}

void validatemedia::askUsePath(const QString& path) {
    const QString folder = media::folderOfPath(path);
    const MsgAnswer a = declarations::msgBox(QStringLiteral("Use path ") + folder +
                                                 QStringLiteral(" for all following missing files?"),
                                             MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Validate Files"));
    // Answering No also forgets a folder agreed to earlier.
    usePathFolder_ = a == MsgAnswer::Yes ? folder : QString();
}

void validatemedia::Folder_Click() {
    if (!promptPending()) return;
    std::optional<QString> chosen;
    try {
        chosen = declarations::underMsgBox([] {
            return platform().prompter().chooseFolder(
                QStringLiteral("Choose Folder to Auto-Search including Subdirectories..."), fileDialogFolder());
        });
    } catch (...) {
        logSkipped();
    }
    // A cancelled choice returns before promptKind_ changes, so the prompt on screen stays
    // answerable.
    if (closed_ || !chosen || chosen->isEmpty()) return;
    searchFolder_ = *chosen;
    const int kind = promptKind_;
    promptKind_ = NoPrompt;
    if (autoLocate()) {
        if (kind == MissingMedia) resumeNextCue();
        else resumeNextPlayer();
    } else if (!closed_) {
        // The failed search has cleared searchFolder_, so this second check ends in the prompt
        // instead of searching the same tree again.
        if (kind == MissingMedia) checkFiles(checkCue_, kMediaEntry);
        else testAgain();
    }
}

// Searches searchFolder_ and its subfolders for the title of the entry at checkCue_ and
// checkPlayer_, and stores the path found. On failure the folder is forgotten, except where the
// window closed first. Callers must have set all three beforehand.
bool validatemedia::autoLocate() {
    const bool media = checkPlayer_ == kMediaEntry;
    QString title;
    try {
        title = media ? mediaOf(checkCue_).title : waveOf(checkCue_, checkPlayer_).title;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("validatemdedia autoLocate"), QStringLiteral("Autolocate failed"));
        searchFolder_.clear();
        return false;
    }
    Label5->setText(QStringLiteral("Searching ") + searchFolder_ + QStringLiteral("    Please Wait..."));
    // A long search shows that it runs: the bar turns busy, the folder
    // being listed shows, and the main window wears the hourglass.
    const int value = ProgressBar1->value();
    const int maximum = ProgressBar1->maximum();
    ProgressBar1->setRange(0, 0);
    MainWindowBase* main = registry().mainWindow();
    if (main) main->setCursor(Qt::WaitCursor);
    searching_ = true;
    // An earlier Cancel answered with No leaves this set, and it would stop the new search at its
    // first folder.
    stopSearch_ = false;
    QPointer<validatemedia> self(this);
    const media::TreeSearchResult r = media::searchFolderTree(searchFolder_, title, [&](const QString& folder) {
        if (self) Label3->setText(folder);
        QCoreApplication::processEvents();
        return self && !stopSearch_ && !closed_;
    });
    // The window may be gone after the events handled during the search, so this comes before any
    // member is touched.
    if (!self) return false;
    searching_ = false;
    if (main) main->unsetCursor();
    // The range comes back before the value, because QProgressBar ignores a value outside its
    // range.
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(value);
    if (closed_) return false;
    // A wave that cannot be played or a path the show cannot hold counts as not found.
    if (r.found.isEmpty() || (!media && !ZelDSound::isPlayableWave(r.found)) ||
        !showCanHoldPath(r.found, QStringLiteral("Validate Files"))) {
        searchFolder_.clear();
        return false;
    }
    if (media) mediaOf(checkCue_).path = r.found;
    else editWaveOf(checkCue_, checkPlayer_).path = r.found;
    logLine(r.found + QStringLiteral(" [FIXED]"), true);
    // Taken over without asking, unlike in findFile. After a hit in D:/Audio/fx, the next missing
    // file is looked for there before any tree search.
    usePathFolder_ = media::folderOfPath(r.found);
    return true;
}

void validatemedia::Cancel_Click() {
    if (closed_) return;
    // A running tree search stops before anything is asked.
    stopSearch_ = true;
    // Answering No keeps the window open, but a search that was running has already been told to
    // stop and returns to the prompt if it found nothing.
    if (declarations::msgBox(QStringLiteral("Quit searching for Files? (not recommended)"), MsgIcon::Question,
                             MsgButtons::YesNo, QStringLiteral("Validating Files")) != MsgAnswer::Yes)
        return;
    declarations::msgBox(QStringLiteral("The show may still contain errors!"), MsgIcon::Exclamation, MsgButtons::OK,
                         QStringLiteral("Zel"));
    closeWindow();
}

// ---- End states ------------------------------------------------------------

void validatemedia::cleanEnd() {
    // Cancel stays enabled, so the window can still be left before the timer closes it.
    for (QPushButton* b : {Ignore, Remove, Folder, Search}) b->setEnabled(false);
    Label2->clear();
    Label3->setText(QStringLiteral("All Wave File entries present and seem valid!"));
    Label3->show();
    timer2_->setEnabled(true);
}

// Turns the window into a plain report: Search becomes the OK button, and finished_ makes its
// click close the window. No timer is started, so the log stays until then.
void validatemedia::showValidateErrors() {
    for (QPushButton* b : {Folder, Ignore, Cancel, Remove}) b->hide();
    Search->setText(QStringLiteral("OK"));
    Search->setEnabled(true);
    Label2->setText(QStringLiteral("WARNING!! Zel has detected file errors in this show."));
    Label3->setText(QStringLiteral("Please review error log above."));
    Label2->show();
    Label3->show();
    finished_ = true;
}

void validatemedia::failedWalk() {
    Label3->setText(QStringLiteral("Show Contains no searchable media or an error has occurred!"));
    Label3->show();
    // As after a clean end, the message stands for one interval and the window then closes without
    // a click.
    timer2_->setEnabled(true);
}

void validatemedia::closeWindow() {
    if (closed_) return;
    // Set first, so a later call returns at the top and closed() is emitted once. The window is
    // hidden, not destroyed; unloading it is left to the caller, as the mnuValidate command does
    // after showModal.
    closed_ = true;
    stopSearch_ = true;
    timer1_->setEnabled(false);
    timer2_->setEnabled(false);
    hide();
    registry().setWindowShown(WindowId::validatemedia, false);
    emit closed();
}

}  // namespace zel
