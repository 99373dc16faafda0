/*
 * Runs the show's sequence library for the manager window: it turns the directory into list rows,
 * loads, reloads and removes files, and links a sequence to one player of a cue. Both ways of
 * showing the window end in open, which freezes the other windows; windowClosed is its counterpart
 * and must run at the end of a showing, or they stay frozen. assignMode_ decides whether a double
 * click assigns or edits. What passes between the methods is a library position, not a row number,
 * with 0 meaning that nothing is chosen.
 */
#include "sequences/seqmanager.h"

#include "api/imidiseq.h"
#include "api/iseqedit.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/keptcopy.h"
#include "core/lifecycle.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/showstrings.h"
#include "core/win.h"
#include "platform/platform.h"
#include "sequences/library.h"
#include "sequences/seqplayerwindow.h"
#include "sequences/sequencefile.h"

#include <QFileInfo>

namespace zel::sequences {

namespace {

const QString kManagerTitle = QStringLiteral("Sequence Manager");
const QString kRemoveTitle = QStringLiteral("Remove Sequence");
const QString kDuplicateText = QStringLiteral("A Sequence with that name is already loaded into memory!");
const QString kInUseText = QStringLiteral(
    "This sequence is used in the current show. Cannot remove from memory until all references to this are removed!");

MsgAnswer ask(const QString& text, const QString& title) {
    return declarations::msgBox(text, MsgIcon::Question, MsgButtons::YesNo, title);
}

// Returns null for a position that isSequence refuses, so callers test the result instead of the
// range. The pointer leads into the show's own directory and must not be kept across a change to
// the library.
const SeqDirEntry* entry(int k) {
    const Show& s = show();
    if (!isSequence(s, k)) return nullptr;
    return &s.seqDirectory[static_cast<std::size_t>(k)];
}

}  // namespace

SeqManager::SeqManager() {
    // A window left loaded across a show change offers the new library's positions only.
    connect(&showEvents(), &ShowEvents::replaced, this, [this] { updateSeqList(); });
}

// ---- opening ------------------------------------------------------------------

void SeqManager::open(int heightTwips, bool focus) {
    WindowRegistry& reg = registry();
    // Stored before the window is shown, because the view's constructor takes its first size from
    // heightTwips().
    height_ = heightTwips;
    // Rebuilt on every opening: the library may belong to another show since the last.
    updateSeqList();
    reg.showWindow(WindowId::seqManager);
    // Read after showWindow, since window_ is set by the view's constructor. A view that already
    // exists gets the height of the new mode here.
    if (window_) window_->placeForMode(heightTwips);
    reg.setWindowShown(WindowId::seqManager, true);
    if (focus) attempt([&] { reg.focusWindow(WindowId::seqManager); });
    // Freezes the manager too, since it is shown now; it alone comes back.
    attempt([] { declarations::disableAllWindows(); });
    // Has an attempt of its own, so that a failure while freezing the others does not also leave
    // the manager disabled.
    attempt([&] { reg.setWindowEnabled(WindowId::seqManager, true); });
}

void SeqManager::showGeneral() { open(kLibraryHeightTwips, false); }

// The mode is set here and not in showcue, which fills in the assignment but leaves double clicks
// as they were.
void SeqManager::addSeqToCue(int16_t player, int16_t cue) {
    assignMode_ = 1;
    showcue(player, cue);
}

void SeqManager::showcue(int16_t player, int16_t cue) {
    assignPlayer_ = player;
    // Reset first, so that a cue without a sequence, or one that fails to read, shows the dashes
    // and not the title from the previous cue.
    curSeq_ = kNoCurrentSequence;
    // A cue or row that cannot be read still opens the window with what could.
    try {
        const Show& s = show();
        const CueRecord& c = cueAt(s, cue);
        assignCueNumber_ = c.cueNumber;
        // Row 0 means the cue has no player assignments, so there is no cell to read and curSeq_
        // keeps its dashes.
        if (c.seqRow != 0) {
            const int16_t k = static_cast<int16_t>(s.cueSeqPlayers(player, c.seqRow).sequence);
            if (k != 0)
                if (const SeqDirEntry* e = entry(k)) curSeq_ = e->title;
        }
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqManager showcue"),
                                QStringLiteral("A parameter linked to this cue is unable to display correctly. The "
                                               "remaining details will attempt to display."),
                                QStringLiteral("MIDI Sequence"));
    }
    // Sent before open so that an existing view redraws its labels; a view created later reads the
    // same fields when it loads.
    emit assignChanged();
    open(kAssignHeightTwips, true);
}

// Showing and recording are attempted separately: if the manager cannot be shown, the recording is
// still started.
void SeqManager::quickRecord() {
    attempt([this] { showGeneral(); });
    registry().setWindowShown(WindowId::seqManager, true);
    attempt([] { win<ISeqEdit>().quickRecord(); });
}

// ---- the list -------------------------------------------------------------------

void SeqManager::updateSeqList() {
    // The rows are rebuilt whole in libraryOrder, and each carries its directory position k, so a
    // row's place in the list need not equal the index handed to the operations.
    rows_.clear();
    const Show& s = show();
    for (int16_t k : libraryOrder(s)) {
        const SeqDirEntry& e = s.seqDirectory[static_cast<std::size_t>(k)];
        rows_.push_back({e.title, QString::number(e.tempo), QString::number(e.fileSize), e.fileDate, k});
    }
    // The tempo column gives up width for the scroll bar: 14 rows keep 1200 twips, 15 rows get
    // 980.
    tempoWidth_ = rows_.size() < static_cast<std::size_t>(kRowsBeforeScroll) ? kTempoWidthNoScroll : kTempoWidthScroll;
    emit listChanged();
}

// ---- files ---------------------------------------------------------------------------

void SeqManager::opensequenceBut() {
    FileDialogRequest r;
    r.title = QStringLiteral("Open Zel MIDI Sequence");
    r.filter = QStringLiteral("Zel MIDI Sequence (*.zms)");
    r.directory = fileDialogFolder();
    std::optional<QString> path;
    try {
        path = declarations::underMsgBox([&] { return platform().prompter().openFile(r); });
    } catch (...) {
        logSkipped();  // the dialog's failure ends the load as its Cancel does
        return;
    }
    if (!path || path->isEmpty()) return;
    // The title is the file name with its extension, so a file intro.zms is listed as "intro.zms"
    // whatever folder it came from.
    openSequence(*path, QFileInfo(*path).fileName());
}

// Returns true only when the sequence was added. A duplicate title is reported here; the other
// refusals by addSequence return false without a message from this method.
bool SeqManager::openSequence(const QString& path, const QString& title) {
    if (!showCanHoldPath(path, kManagerTitle)) return false;
    // The library compares titles exactly: titles that differ in case are two sequences.
    const AddResult added = addSequence(show(), title, path, readSequenceFile);
    if (added == AddResult::DuplicateTitle)
        declarations::msgBox(kDuplicateText, MsgIcon::Critical, MsgButtons::OK, kManagerTitle);
    if (added != AddResult::Added) return false;
    // A kept copy the operator opens is no news at the next start.
    attempt([&] { keptCopy::opened(path); });
    updateSeqList();
    return true;
}

bool SeqManager::reloadSeq(int16_t index, const QString& path) {
    if (!isSequence(show(), index)) return false;
    if (!showCanHoldPath(path, kManagerTitle)) return false;
    // The file is read completely before the show is touched, so an unreadable file leaves the
    // loaded sequence as it was.
    std::optional<SequenceRead> read = readSequenceFile(path);
    if (!read) return false;
    reloadSequence(show(), index, path, std::move(*read));
    updateSeqList();
    // The players' rows show titles and lengths from the library, so they are redrawn too. A
    // failure there does not undo the reload, which still counts as done.
    attempt([] { win<ImidiSeq>().updateSeqView(); });
    return true;
}

// ---- removing -------------------------------------------------------------------------

void SeqManager::deleteSequence(int16_t index) {
    const SeqDirEntry* e = entry(index);
    if (!e) return;
    if (ask(QStringLiteral("Are you sure you wish to remove ") + e->title + QLatin1Char('?'), kRemoveTitle) !=
        MsgAnswer::Yes)
        return;
    // Cue assignments store library positions, so a sequence still in use has to stay. The check
    // comes after the operator's Yes and directly before the removal.
    if (sequenceAssigned(show(), index)) {
        declarations::msgBox(kInUseText, MsgIcon::Critical, MsgButtons::OK, kRemoveTitle);
        return;
    }
    removeSequence(show(), index);
    updateSeqList();
}

// ---- the editor --------------------------------------------------------------------------

void SeqManager::editSeqBut(int16_t index) {
    if (index <= 0 || rows_.empty()) return;
    attempt([index] { win<ISeqEdit>().editMIDI(index); });
}

void SeqManager::recordNew() {
    attempt([] { win<ISeqEdit>().recMIDI(); });
}

void SeqManager::listDblClick(int16_t index) {
    if (index <= 0) return;
    if (assignMode_ == 1) addToSeq(index);
    else editSeqBut(index);
}

// ---- assigning -------------------------------------------------------------------------------

void SeqManager::addToSeq(int16_t index) {
    if (index <= 0 || assignPlayer_ == 0) return;
    try {
        // The panel supplies the cue, action and port itself. It throws when no cue is selected,
        // which ends in the message below with the mode and the window unchanged.
        playerPanel().addSeqToPlyr(assignPlayer_, index);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("SeqManager addToSeq"), QStringLiteral("Unable to link to cue successfully"),
                                kManagerTitle);
        return;  // the window stays open
    }
    assignMode_ = 0;
    close();
}

void SeqManager::remSeq() {
    // The dashes stand for no current sequence, so there is nothing to ask about or remove.
    if (assignPlayer_ == 0 || curSeq_ == kNoCurrentSequence) return;
    if (ask(QStringLiteral("Are you sure you wish to remove sequence ") + curSeq_ + QStringLiteral(" from Cue ") +
                assignCueNumber_ + QLatin1Char('?'),
            kRemoveTitle) != MsgAnswer::Yes)
        return;
    attempt([this] { win<ImidiSeq>().removeSeq(assignPlayer_); });
    assignMode_ = 0;
    close();
}

// ---- closing ------------------------------------------------------------------------------------

void SeqManager::cancel() { close(); }

// Calls windowClosed itself, because closeWindow marks the view as closing and its closeEvent then
// skips that call.
void SeqManager::close() {
    if (window_) window_->closeWindow();
    windowClosed();
}

// Undoes what open set up. Clearing the mode matters for the next showing: with 1 left over, a
// double click in the library would assign instead of edit.
void SeqManager::windowClosed() {
    attempt([] { commands().setTicked(Cmd::mnuSeqMan, false); });
    assignMode_ = 0;
    registry().setWindowShown(WindowId::seqManager, false);
    declarations::enableAllWindows();
}

}  // namespace zel::sequences
