// The main window's show commands: New Show, New Cuelist, Open, the recent
// entries, Save, Save As, Close, opening a show from a path, the sound
// devices of a newly read show, the automatic backup and the window layout
// that travels with the show.

#include "core/declarations.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/fileoperations.h"
#include "core/keptcopy.h"
#include "core/lifecycle.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/twips.h"
#include "api/ivalidatemedia.h"
#include "api/icomments.h"
#include "api/idsmixer.h"
#include "api/idsplayer.h"
#include "api/iedit.h"
#include "api/imidicontrol.h"
#include "api/imidimapper.h"
#include "api/imsc.h"
#include "api/isoundengine.h"
#include "api/iwavplayer.h"
#include "api/ibussremap.h"
#include "api/iclocktrigger.h"
#include "api/idslist.h"
#include "api/iexttrig.h"
#include "api/ihotscene.h"
#include "api/imidiseq.h"
#include "api/imidiin.h"
#include "api/imidiout.h"
#include "api/inetwork.h"
#include "api/iserial.h"
#include "api/itimecode.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "api/iclist.h"
#include "api/iclistview.h"
#include "cues/engine/cuerows.h"
#include "cues/engine/goengine.h"
#include "platform/log.h"
#include "platform/media/mediacontrol.h"
#include "platform/platform.h"
#include "platform/sound/soundsystem.h"
#include "ui/sessionend.h"
#include "ui/startup.h"
#include "ui/zel.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <malloc.h>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace zel {

namespace {

const QString kShowFilter = QStringLiteral("Zel Show Files (*.zel)");

// Puts the show back on its header cue and resets every run-time position.
void restartShow() { win<Iclist>().RestartShow(); }

// The show in memory is being replaced or closed: nothing of it may fire
// into the next one (a link countdown, its posted expiry, queued GOs, a
// pending standby, goto or trigger cue).
void abandonShowRun() {
    if (registry().componentCreated(WindowId::clist)) win<Iclist>().abandonShow();
}

// No GO runs while a show is being opened. Once a show has been read, its
// opening is announced as finished however it ends.
class OpeningShow {
public:
    OpeningShow() : before_(cuePositions().showOpening) { cuePositions().showOpening = true; }
    ~OpeningShow() {
        cuePositions().showOpening = before_;
        if (read_) attempt([] { emit showEvents().opened(); });
    }
    OpeningShow(const OpeningShow&) = delete;
    OpeningShow& operator=(const OpeningShow&) = delete;
    void showRead() { read_ = true; }

private:
    bool before_;
    bool read_ = false;
};

// The frame a tool window is placed by: its MDI frame once it is in the work
// area, else the window itself. A window that has not been in the work area
// yet is put there, hidden unless it is shown.
QWidget* frameOf(WindowId id) {
    ToolWindow* w = registry().window(id);
    if (!w->isMdiChild()) return w;
    const bool shown = registry().windowShown(id);
    QWidget* frame = registry().mainWindow()->addChild(w);
    if (!shown) frame->hide();
    return frame;
}

bool frameShown(WindowId id) {
    ToolWindow* w = registry().loadedWindow(id);
    if (!w) return false;
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    return sub ? !sub->isHidden() && !w->isHidden() : !w->isHidden();
}

// A measure in pixels stored as twips: rounded half to even into an
// Integer; a value that does not fit leaves the stored one as it was.
void storeTwips(int16_t& field, double pixels) {
    const double twips = std::nearbyint(pixels * kTwipsPerPixel);
    if (twips < std::numeric_limits<int16_t>::min() || twips > std::numeric_limits<int16_t>::max()) return;
    field = static_cast<int16_t>(twips);
}

// What one window contributes to the layout. Null members: not captured.
struct LayoutEntry {
    WindowId id;
    int16_t WorkspaceLayout::*left;
    int16_t WorkspaceLayout::*top;
    int16_t WorkspaceLayout::*width;
    int16_t WorkspaceLayout::*height;
    bool WorkspaceLayout::*shown;
};

using W = WorkspaceLayout;
// The persistent windows (the notepad's size is stored unrounded, apart).
const LayoutEntry kPersistent[] = {
    {WindowId::clist, &W::clistLeft, &W::clistTop, &W::clistWidth, &W::clistHeight, &W::clistShown},
    {WindowId::WavPlayer, &W::wavPlayerLeft, &W::wavPlayerTop, nullptr, nullptr, &W::wavPlayerShown},
    {WindowId::MIDIControl, &W::midiControlLeft, &W::midiControlTop, nullptr, nullptr, &W::midiControlShown},
    {WindowId::Comments, &W::commentsLeft, &W::commentsTop, nullptr, nullptr, &W::commentsShown},
    {WindowId::DSplayer, &W::dsPlayerLeft, &W::dsPlayerTop, nullptr, nullptr, &W::dsPlayerShown},
    {WindowId::MSC, &W::mscLeft, &W::mscTop, nullptr, nullptr, &W::mscShown},
    {WindowId::network, &W::networkLeft, &W::networkTop, &W::networkWidth, &W::networkHeight, &W::networkShown},
    {WindowId::timecode, &W::timecodeLeft, &W::timecodeTop, nullptr, nullptr, &W::timecodeShown},
    {WindowId::midiSeq, &W::midiSeqLeft, &W::midiSeqTop, nullptr, nullptr, &W::midiSeqShown},
    {WindowId::serial, &W::serialLeft, &W::serialTop, nullptr, nullptr, &W::serialShown},
    {WindowId::extTrig, &W::extTrigLeft, &W::extTrigTop, nullptr, &W::extTrigHeight, &W::extTrigShown},
};

const LayoutEntry& persistentEntry(WindowId id) {
    for (const LayoutEntry& e : kPersistent)
        if (e.id == id) return e;
    throw std::out_of_range("not a persistent window");
}

// The windows created on demand, in the order a capture visits them. The
// hot cues' size goes to hotLayout, apart.
const LayoutEntry kOnDemand[] = {
    {WindowId::clock, &W::clockLeft, &W::clockTop, nullptr, &W::clockHeight, &W::clockShown},
    {WindowId::clockTrigger, &W::clockTriggerLeft, &W::clockTriggerTop, nullptr, nullptr, &W::clockTriggerShown},
    {WindowId::transport, &W::transportLeft, &W::transportTop, nullptr, nullptr, &W::transportShown},
    {WindowId::hotscene, &W::hotsceneLeft, &W::hotsceneTop, nullptr, nullptr, &W::hotsceneShown},
    {WindowId::dslist, &W::dslistLeft, &W::dslistTop, &W::dslistWidth, &W::dslistHeight, &W::dslistShown},
    {WindowId::DSMixer, &W::dsMixerLeft, &W::dsMixerTop, &W::dsMixerWidth, nullptr, &W::dsMixerShown},
    {WindowId::CDplayer, &W::cdPlayerLeft, &W::cdPlayerTop, nullptr, nullptr, &W::cdPlayerShown},
    {WindowId::seqManager, &W::seqManagerLeft, &W::seqManagerTop, nullptr, nullptr, &W::seqManagerShown},
    {WindowId::toneGenerator, &W::toneGeneratorLeft, &W::toneGeneratorTop, nullptr, nullptr, &W::toneGeneratorShown},
    {WindowId::midiMonitor, &W::midiMonitorLeft, &W::midiMonitorTop, nullptr, nullptr, &W::midiMonitorShown},
    {WindowId::cueTriggerMap, &W::cueTriggerMapLeft, &W::cueTriggerMapTop, nullptr, nullptr, &W::cueTriggerMapShown},
    {WindowId::goButton, &W::goButtonLeft, &W::goButtonTop, nullptr, nullptr, &W::goButtonShown},
    {WindowId::machineControl, &W::machineControlLeft, &W::machineControlTop, nullptr, nullptr,
     &W::machineControlShown},
};

const LayoutEntry& onDemandEntry(WindowId id) {
    for (const LayoutEntry& e : kOnDemand)
        if (e.id == id) return e;
    throw std::out_of_range("not a window created on demand");
}

void captureEntry(const LayoutEntry& e, QWidget* frame, WorkspaceLayout& l) {
    attempt([&] { storeTwips(l.*e.left, frame->x()); });
    attempt([&] { storeTwips(l.*e.top, frame->y()); });
    if (e.width) attempt([&] { storeTwips(l.*e.width, frame->width()); });
    if (e.height) attempt([&] { storeTwips(l.*e.height, frame->height()); });
}

// Gives the frame a stored size unless it is below the window's least size
// (a layout saved before the window was ever shown may hold none): the
// window then keeps the size it has, its own laid-out size at first, and
// stays in sight.
void resizeAsStored(QWidget* frame, const QSize& stored) {
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    const QSize least = sub ? MainWindowBase::frameLimits(sub).least : frame->minimumSize();
    if (stored.width() >= least.width() && stored.height() >= least.height()) frame->resize(stored);
}

void placeEntry(const LayoutEntry& e, QWidget* frame, const WorkspaceLayout& l, bool size = true) {
    frame->move(px(l.*e.left), px(l.*e.top));
    if (!size) return;
    const int w = e.width ? px(l.*e.width) : frame->width();
    const int h = e.height ? px(l.*e.height) : frame->height();
    if (e.width || e.height) resizeAsStored(frame, QSize(w, h));
}

}  // namespace

// ---- Wiring ----------------------------------------------------------------

void Zel::installShowCommands() {
    setSaveShowHandler([this] { return saveShow(); });
    setAutoSaveHandler([this] { autoSaveTimer_Timer(); });
}

void Zel::setShowCaption() {
    setWindowTitle(zel::show().appTitle + QStringLiteral(" [") + zel::show().showPath + QStringLiteral("] "));
}

// ---- The save prompt -------------------------------------------------------

bool Zel::askSaveFirst() {
    if (zel::show().showTitle.isEmpty()) return true;
    // Cancel by default: a stray Space or Enter keeps the show open as it is.
    const MsgAnswer a = declarations::msgBox(
        QStringLiteral("Do you want to save ") + zel::show().showTitle + QStringLiteral("?"), MsgIcon::Question,
        MsgButtons::YesNoCancel, QStringLiteral("Close File"), MsgAnswer::Cancel);
    // The program ended while the question stood: its end has settled the
    // show, and the command has nothing left to work on.
    if (a == MsgAnswer::Cancel || SessionEnd::stopsAt("the command")) return false;
    if (a == MsgAnswer::No) return true;
    // Yes: the command goes on only once the show is in its file. A Save As
    // the operator cancels, a refused overwrite or a failed write (its box
    // has been shown) ends the command as Cancel does, so that the edits
    // stay open rather than being emptied away unsaved.
    bool saved = false;
    attempt([&] { saved = saveShow(); });
    return saved;
}

// ---- New Show and New Cuelist ----------------------------------------------

namespace {

// What New Show and New Cuelist do once the show is empty: the identity of
// a new show, the positions, the list rebuilt and shown.
void presentNewShow(Zel& z, bool placeList) {
    Show& s = zel::show();
    s.showPath = defaultShowPath();
    s.showTitle = QString::fromLatin1(kNewShowTitle);
    IclistView& list = win<IclistView>();
    list.showShowFile(s.showTitle, dateTimeText(QDateTime::currentDateTime()));
    z.setShowCaption();
    resetPositionsForNewShow(cuePositions());
    if (placeList) {
        list.resizeOuterTwips(7095, 8055);
        frameOf(WindowId::clist)->move(0, 0);
    }
    list.UpdateCuelist();
    list.showCueList();
    // The number in the current row after the rebuild (the header cue's).
    list.showCueNumber(list.rowCueNumber(cuePositions().currentRow));
}

}  // namespace

void Zel::mnuNew_Click() {
    try {
        // Before the question: a link that ran out while it is open would
        // fire a cue the operator has already left.
        abandonShowRun();
        if (!askSaveFirst()) return;
        closeShowWindows();
        {
            // The new show as the program sets it up (its devices opened,
            // its name given) has no edits yet.
            const OwnWrite setUp;
            startup::initNewShow(zel::show(), defaultShowPath(), QString::fromLatin1(kNewShowTitle));
            presentNewShow(*this, true);
        }
        win<IclistView>().updatecuestatus();
        win<IComments>().UpdateComments();
        win<IMIDIControl>().Device_Update();
        win<IextTrig>().refreshTrigList();
        setShowMenus();
        settings().recentOpen = true;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("Zel mnuNew_click"),
                                QStringLiteral("New show creation failed. Restart suggested"));
    }
}

void Zel::mnuNewCue_Click() {
    try {
        abandonShowRun();
        if (!askSaveFirst()) return;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("Zel mnuNewCue_click"),
                                QStringLiteral("Failed to create blank cuelist. Restart Suggested"));
        return;
    }
    createNewCues();
}

void Zel::createNewCues() {
    try {
        abandonShowRun();
        const bool noShow = zel::show().showTitle.isEmpty();
        startup::resetShowArrays();
        if (noShow) startup::initHotLayout();
        presentNewShow(*this, noShow);
        setShowMenus();
        WindowRegistry& reg = registry();
        win<IWavPlayer>().SelWave();
        win<IComments>().UpdateComments();
        win<IMIDIControl>().UpdateMIDI();
        win<IDSplayer>().updatedsplayer();
        win<IMSC>().updatemsc();
        win<ImidiSeq>().updateSeqView();
        win<IextTrig>().refreshTrigList();
        if (reg.windowShown(WindowId::dslist)) win<Idslist>().updatedslist();
        if (reg.windowShown(WindowId::DSMixer)) win<IDSMixer>().updateMixer();
        if (reg.windowShown(WindowId::hotscene)) win<Ihotscene>().updatebuttons();
        if (reg.windowShown(WindowId::clockTrigger)) win<IclockTrigger>().updateFromArray();
        settings().recentOpen = true;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("Zel createNewCues"),
                                QStringLiteral("Failed to create blank cuelist. Restart Suggested."));
    }
}

// ---- Open ------------------------------------------------------------------

void Zel::mnuOpen_Click() {
    try {
        if (!askSaveFirst()) return;
        FileDialogRequest request;
        request.title = QStringLiteral("Open Show...");
        request.filter = kShowFilter;
        request.directory = showDialogFolder(settings());
        const std::optional<QString> chosen = platform().prompter().openFile(request);
        if (!chosen || chosen->isEmpty()) return;
        openShowAt(*chosen, true);
    } catch (...) {
        logSkipped();
        // The steps report their own failures.
    }
}

void Zel::mnuRecentFile_Click(int index) {
    try {
        if (!askSaveFirst()) return;
    } catch (...) {
        logSkipped();
        return;
    }
    try {
        QString path = action(kRecentFiles.at(static_cast<std::size_t>(index - 1)))->text().mid(3);
        path.replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (QFileInfo(path).isFile()) {
            openShowAt(path, true);
        } else {
            declarations::msgBox(QStringLiteral("File not found: ") + path, MsgIcon::Critical, MsgButtons::OK,
                                 QStringLiteral("Open Show"));
        }
    } catch (...) {
        logSkipped();
        declarations::msgBox(QStringLiteral("File I/O Error. Check File Source."), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Zel File Error"));
    }
}

bool Zel::OpenShow(bool validate) { return openShowAt(zel::show().showPath, validate); }

bool Zel::openShowAt(const QString& path, bool validate) {
    if (SessionEnd::stopsAt("the opening of a show")) return false;
    OpeningShow opening;
    bool read = false;
    try {
        // The show keeps its own path and name until the file has been read
        // whole: a box of the read runs events in which the show may be
        // saved, backed up, kept or asked about.
        read = fileOperations::openShowFile(path);
    } catch (...) {
        logSkipped();
        read = false;
    }
    // The reader has said why; the show and its identity are as before.
    if (!read) return false;
    opening.showRead();
    // A kept copy the operator opens is no news at the next start.
    attempt([] { keptCopy::opened(zel::show().showPath); });
    // The old show's positions mean nothing in the one just read.
    attempt([] { abandonShowRun(); });
    WindowRegistry& reg = registry();
    // A show with media files has the media player's decoder and output
    // set up while it opens (mostly while its files are checked), not at
    // its first GO; the opening waits for it at its end.
    const bool usesMedia = std::any_of(zel::show().cueList.begin(), zel::show().cueList.end(),
                                       [](const CueRecord& c) { return c.mediaEvent != 0; });
    if (usesMedia) attempt([] { platform().media().prepare(); });
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"overview menus", [] { Startup::checkViewMenus(); }},
        {"recent list",
         [this] {
             addRecentFile();
             win<IclistView>().showShowFile(zel::show().showTitle, fileTimeText(zel::show().showPath));
         }},
        {"show validation",
         [&] {
             if (!validate) return;
             // The opening waits here until the window has closed; it is
             // created for each check. No cue fires meanwhile (OpeningShow).
             win<Ivalidatemedia>().showModal();
             reg.unloadWindow(WindowId::validatemedia);
         }},
        {"show menus and cue list",
         [this] {
             setShowMenus();
             win<IclistView>().showCueList();
         }},
        {"sound devices", [this] { reInitDS(); }},
        {"serial ports", [&] { win<Iserial>().openSerial(); }},
        {"act names", [&] { win<IEdit>().buildActNames(); }},
        {"timecode triggers",
         [&] {
             // The table the triggers and the editor's check use; the
             // timecode window keeps only its display.
             cues::buildTimecodeTable(zel::show());
             win<Itimecode>().buildTCTable();
         }},
        {"MIDI channel names", [&] { win<IMIDIMapper>().UpdateMIDINames(); }},
        {"window layout",
         [this] {
             if (settings().optionsLoadSpace) workspace();
         }},
        {"cue list",
         [] {
             zel::show().showSaved = false;
             resetPositionsForOpenedShow(cuePositions());
             win<IclistView>().UpdateCuelist();
         }},
        {"MIDI ports",
         [&] {
             win<Imidiout>().OpenMIDI();
             win<Imidiin>().MIDIINOpen();
             win<IMIDIControl>().Device_Update();
         }},
        {"hot cues and clock triggers",
         [&] {
             if (reg.windowShown(WindowId::hotscene)) win<Ihotscene>().updatebuttons();
             if (reg.windowShown(WindowId::clockTrigger)) win<IclockTrigger>().updateFromArray();
         }},
        {"top of show", [] { restartShow(); }},
        {"media player",
         [usesMedia] {
             constexpr std::chrono::seconds kLongest{10};
             if (usesMedia && !platform().media().awaitPrepared(kLongest))
                 writeLog("zel.ui", LogLevel::Warning,
                          QStringLiteral("The media player was not ready %1 s after the show opened: its first "
                                         "file may start late")
                              .arg(kLongest.count()));
         }},
    };
    // The caption names the show once the opening has finished: that is
    // what tells the operator the show is ready, and a GO pressed then must
    // find the devices and ports open, not wait behind them. It is set when
    // a step failed too, since the show in memory is the one read.
    for (const auto& [name, run] : steps) {
        // A step's box or window may have let the program's end in.
        if (SessionEnd::stopsAt("the opening of the show")) return false;
        try {
            run();
        } catch (...) {
            logSkipped();
            attempt([this] { setShowCaption(); });
            // A show read but only partly set up would look fine and
            // misbehave later: say where the opening stopped.
            declarations::showError(QStringLiteral("Zel OpenShow"),
                                    QStringLiteral("Opening the show stopped at: ") + QString::fromLatin1(name),
                                    QStringLiteral("Open Show"));
            return false;
        }
    }
    // Reading and setting up the show freed what the old show and the
    // staging copy held, largely in the helper threads' malloc arenas, which
    // keep freed pages: give them back, before the show is ready (only
    // free pages go; nothing a GO needs is touched).
    malloc_trim(0);
    setShowCaption();
    return true;
}

// ---- Save and Save As ------------------------------------------------------

bool Zel::saveShow() {
    Show& s = zel::show();
    if (s.showTitle.isEmpty()) return false;
    if (s.showTitle == QString::fromLatin1(kNewShowTitle)) return mnuSaveas_Click();
    return saveShowTo(s.showPath);
}

bool Zel::saveShowTo(const QString& path) {
    Show& s = zel::show();
    captureWorkspace();
    // Written under the name the show has: the box of a failed write stands
    // with the show as it was, its path and name those of its own file.
    if (!fileOperations::saveShowFile(path)) return false;
    if (path != s.showPath) {
        // Saved as: the show is the file just written from now on.
        s.showPath = path;
        s.showTitle = titleOfPath(path);
        announceShowSaved(s, path);
    }
    attempt([this] { addRecentFile(); });
    attempt([this] { setShowCaption(); });
    attempt([] { win<IclistView>().showShowFile(zel::show().showTitle, fileTimeText(zel::show().showPath)); });
    attempt([] {
        if (settings().netmaster) win<Inetwork>().mastersendupdate();
    });
    s.showSaved = true;
    return true;
}

bool Zel::mnuSaveas_Click() { return saveAsChosen(zel::show().showTitle); }

bool Zel::saveAsChosen(const QString& offeredName) {
    try {
        Show& s = zel::show();
        if (s.showTitle.isEmpty()) return false;
        FileDialogRequest request;
        request.title = QStringLiteral("Save Show As...");
        request.filter = kShowFilter;
        request.fileName = offeredName;
        request.directory = showDialogFolder(settings());
        request.confirmOverwrite = false;  // asked below, in the program's own words
        const std::optional<QString> chosen = platform().prompter().saveFile(request);
        if (!chosen || chosen->isEmpty()) return false;
        const QString name = titleOfPath(*chosen);
        if (QFileInfo::exists(*chosen)) {
            const MsgAnswer a =
                declarations::msgBox(QStringLiteral("File ") + name + QStringLiteral(" already exists. Overwrite?"),
                                     MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Confirm File Overwrite"));
            if (a != MsgAnswer::Yes) return false;
        }
        // The new show's name is no file of its own: Save As once more.
        if (name == QString::fromLatin1(kNewShowTitle)) return saveAsChosen(name);
        // Nothing written there: the show keeps the name and file it had,
        // which the caption still shows.
        return saveShowTo(*chosen);
    } catch (...) {
        logSkipped();
        return false;
    }
}

// ---- Close -----------------------------------------------------------------

void Zel::mnuClose_Click() {
    attempt([] { abandonShowRun(); });
    try {
        if (!askSaveFirst()) return;
    } catch (...) {
        logSkipped();
        return;
    }
    attempt([this] { setWindowTitle(zel::show().appTitle); });
    attempt([this] { closeShowWindows(); });
    {
        // The emptied show as the program leaves it has no edits.
        const OwnWrite setUp;
        attempt([] { startup::initNewShow(zel::show(), QString(), QString()); });
        attempt([] {
            zel::show().showPath.clear();
            zel::show().showTitle.clear();
        });
    }
    attempt([this] { setNoShowMenus(); });
}

// ---- Recent files ----------------------------------------------------------

void Zel::addRecentFile() {
    attempt([] {
        if (zel::show().showTitle.isEmpty()) settings().recentOpen = false;
        else pushRecentFile(settings(), zel::show().showPath);
    });
    recentlistupdate();
}

void Zel::recentlistupdate() {
    const QStringList paths = recentFiles(settings());
    for (int n = 0; n < 4; ++n) {
        attempt([&] {
            QAction* a = action(kRecentFiles[static_cast<std::size_t>(n)]);
            QString shown = paths[n];
            a->setText(QStringLiteral("&%1 ").arg(n + 1) + shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
            a->setVisible(!paths[n].isEmpty());
        });
    }
    attempt([&] {
        // The separator stands just above the first entry.
        const QList<QAction*> actions = mnuFile->actions();
        const auto at = actions.indexOf(action(kRecentFiles[0]));
        if (at > 0 && actions[at - 1]->isSeparator()) actions[at - 1]->setVisible(!paths[0].isEmpty());
    });
    attempt([] { registrycontrols::saveGeneralSettings(); });
}

// ---- Automatic backup ------------------------------------------------------

void Zel::autoSaveTimer_Timer() {
    if (++backupTicks < 5) return;
    backupTicks = 0;
    autoSaveBackup();
}

void Zel::autoSaveBackup() {
    if (!zel::show().showSaved || !settings().allowBackup) return;
    try {
        captureWorkspace();
        fileOperations::saveShowFile(backupPathOf(zel::show().showPath));
    } catch (...) {
        logSkipped();
        // The writer shows its own box; nothing else of a backup is reported.
    }
}

// ---- Sound devices of a newly read show ------------------------------------

void Zel::reInitDS() {
    try {
        ISoundEngine& engine = win<ISoundEngine>();
        // A server that has not answered yet lists nothing, and one that
        // answers lists its sinks a moment later: that is no missing device.
        // The engine waits for it (saying so while it lists none), and comes
        // back here once its devices have settled.
        if (engine.countMissingDevices() != -1 && engine.devicesSettled()) {
            const declarations::MsgBoxStanding box;
            platform().prompter().messageBox(
                QStringLiteral("Device Configuration"),
                QStringLiteral("The hardware configuration saved within this Show cannot be re-defined on this "
                               "machine.") +
                    QStringLiteral("\r\n") +
                    QStringLiteral("Zel will now launch the buss re-mapper to enable this to be fixed."),
                MsgIcon::Exclamation, MsgButtons::OK);
            win<IbussRemap>().mapTest();
            win<IbussRemap>().showModal();
        }
        // What the set-up writes into the busses (each one's device found by
        // name, its number and identifier, and the busses it leaves in use)
        // is the program's, marked so where it is written: the re-mapper's
        // choices above stay edits.
        const int16_t result = engine.reInitSoundDevices();
        Show& s = zel::show();
        const auto keepNewBusses = [&s] { writeBussesAsProgram(s, [&s] { s.bussTable = s.newBussTable; }); };
        if (result == -1) {
            keepNewBusses();
            return;
        }
        if (!engine.devicesSettled()) {
            // Not a device that failed: the server has not answered yet, or
            // not listed its devices for long. The show keeps its busses;
            // their devices open when it has.
            keepNewBusses();
            return;
        }
        if (result == 0 && platform().sound().enumerate().empty()) {
            // No sound device on this machine: the show keeps its busses as
            // saved and opens with the wave players unavailable.
            keepNewBusses();
            return;
        }
        QString device = result >= 0 && static_cast<std::size_t>(result) < s.newBussTable.size()
                             ? s.newBussTable[static_cast<std::size_t>(result)].deviceName
                             : QString();
        // Without a sound device (result 0) or a device name there is
        // nothing to name but the buss; the engine starts on buss 1.
        if (device.isEmpty()) device = QStringLiteral("Buss %1").arg(std::max<int>(result, 1));
        declarations::msgBox(QStringLiteral("Failure in DS Initialisation: ") + device +
                                 QStringLiteral(". Please review device capabilities and re-map."),
                             MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Zel DirectSound"));
    } catch (...) {
        logSkipped();
        declarations::msgBox(QStringLiteral("Critical Error in DirectSound Device Initialisation"), MsgIcon::Critical,
                             MsgButtons::OK, QStringLiteral("Zel DirectSound"));
    }
}

// ---- Window layout ---------------------------------------------------------

void Zel::captureWorkspace() {
    WindowRegistry& reg = registry();
    WorkspaceLayout& l = zel::show().workspaceLayout;
    for (const LayoutEntry& e : kPersistent) {
        attempt([&] {
            // A window whose size the layout keeps is loaded (hidden) when
            // it never was, so that the layout stores a place and size it
            // can be seen at when the show opens again.
            const bool sized = e.width || e.height || e.id == WindowId::Comments;
            if (!reg.windowLoaded(e.id) && !sized) {
                l.*e.shown = false;
                return;
            }
            QWidget* frame = frameOf(e.id);
            if (e.id == WindowId::Comments) {
                l.commentsWidth = static_cast<float>(frame->width() * kTwipsPerPixel);
                l.commentsHeight = static_cast<float>(frame->height() * kTwipsPerPixel);
            }
            captureEntry(e, frame, l);
            l.*e.shown = frameShown(e.id);
        });
    }
    for (const LayoutEntry& e : kOnDemand) {
        attempt([&] {
            if (!reg.windowShown(e.id)) {
                l.*e.shown = false;
                return;
            }
            QWidget* frame = frameOf(e.id);
            captureEntry(e, frame, l);
            if (e.id == WindowId::hotscene) {
                storeTwips(zel::show().hotLayout.windowHeight, frame->height());
                storeTwips(zel::show().hotLayout.windowWidth, frame->width());
            }
            l.*e.shown = true;
        });
    }
}

void Zel::workspace() {
    WindowRegistry& reg = registry();
    const WorkspaceLayout& l = zel::show().workspaceLayout;
    // The rooms tick the items of their windows as the layout has them.
    const auto announce = [](WindowId id, bool on) { emit showEvents().layoutApplied(id, on); };
    // 1. Places and sizes of the persistent windows.
    for (const LayoutEntry& e : kPersistent) {
        attempt([&] {
            QWidget* frame = frameOf(e.id);
            placeEntry(e, frame, l);
            if (e.id == WindowId::Comments) resizeAsStored(frame, QSize(px(l.commentsWidth), px(l.commentsHeight)));
        });
    }
    // 2. Their shown state.
    for (WindowId id : {WindowId::DSplayer, WindowId::WavPlayer, WindowId::MIDIControl, WindowId::clist, WindowId::MSC,
                        WindowId::network, WindowId::Comments, WindowId::timecode, WindowId::midiSeq, WindowId::serial,
                        WindowId::extTrig}) {
        attempt([&] {
            const LayoutEntry& e = persistentEntry(id);
            const bool on = l.*e.shown;
            if (id == WindowId::clist) {
                // The list itself stays up: the restart at the end of the
                // opening shows it again.
                if (on) reg.showWindow(id);
                else reg.setWindowShown(id, false);
                setMenuEnabled(mnuCue, on);
            } else if (on) {
                reg.showWindow(id);
            } else {
                reg.hideWindow(id);
            }
            announce(id, on);
        });
    }
    // 3. The windows created on demand.
    for (WindowId id :
         {WindowId::dslist, WindowId::hotscene, WindowId::transport, WindowId::timecode, WindowId::clock,
          WindowId::CDplayer, WindowId::seqManager, WindowId::clockTrigger, WindowId::DSMixer, WindowId::toneGenerator,
          WindowId::midiMonitor, WindowId::cueTriggerMap, WindowId::goButton, WindowId::machineControl}) {
        attempt([&] {
            const bool persistent = id == WindowId::timecode;
            const LayoutEntry& e = persistent ? persistentEntry(id) : onDemandEntry(id);
            if (!(l.*e.shown)) {
                if (persistent) return;  // placed and hidden above
                if (reg.windowShown(id)) reg.unloadWindow(id);
                announce(id, false);
                return;
            }
            QWidget* frame = frameOf(id);
            if (id == WindowId::dslist) {
                frame->move(px(l.dslistLeft), px(l.dslistTop));
                frame->resize(px(l.dslistWidth), frame->height());
                win<Idslist>().redrawDSlist();
            } else if (id == WindowId::hotscene) {
                frame->move(px(l.hotsceneLeft), px(l.hotsceneTop));
            } else {
                placeEntry(e, frame, l, id != WindowId::DSMixer);
            }
            reg.showWindow(id);
            if (id == WindowId::hotscene)
                frame->resize(px(zel::show().hotLayout.windowWidth), px(zel::show().hotLayout.windowHeight));
            announce(id, true);
        });
    }
}

}  // namespace zel
