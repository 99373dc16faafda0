#include "ui/zel.h"
#include "core/attempt.h"

#include "audio/engine/zeldsound.h"
#include "core/declarations.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "api/dsplayer.h"
#include "api/midiout.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/clist.h"
#include "platform/platform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>

namespace zel {

namespace {

const char* const kUnavailable = "zelUnavailable";
constexpr int kTwipsPerPixel = 15;
constexpr double kFadeAllSeconds = 12.0;

// A simple generated picture: a rounded square in a colour of its own with
// the key's first letters, for keys that have no standard picture.
QIcon generatedIcon(const QString& key, const QString& label) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int hue = static_cast<int>(qHash(key) % 360u);
    p.setBrush(QColor::fromHsv(hue, 150, 190));
    p.setPen(QColor::fromHsv(hue, 200, 110));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(label.size() > 1 ? 8 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, label);
    }
    return QIcon(pm);
}

QStyle::StandardPixmap standardPictureFor(const QString& key) {
    static const QHash<QString, QStyle::StandardPixmap> map = {
        {"NEW2", QStyle::SP_FileIcon},
        {"OPEN2", QStyle::SP_DialogOpenButton},
        {"SAVE2", QStyle::SP_DialogSaveButton},
        {"CLOSE2", QStyle::SP_DialogCloseButton},
        {"EXIT", QStyle::SP_DialogCancelButton},
        {"DELETE2", QStyle::SP_TrashIcon},
        {"GO2", QStyle::SP_MediaPlay},
        {"GOCURRENT", QStyle::SP_MediaSeekForward},
        {"RESTART2", QStyle::SP_MediaSkipBackward},
        {"STOP", QStyle::SP_MediaStop},
        {"STOPALL", QStyle::SP_MediaStop},
        {"STOPALL2", QStyle::SP_MediaStop},
        {"STOPALLWAV", QStyle::SP_MediaStop},
        {"PAUSE", QStyle::SP_MediaPause},
        {"PAUSEALLWAV", QStyle::SP_MediaPause},
        {"PAUSEALL3", QStyle::SP_MediaPause},
        {"RESUMEALLWAV", QStyle::SP_MediaPlay},
        {"RESUMEALL", QStyle::SP_MediaPlay},
        {"RWNALL", QStyle::SP_MediaSeekBackward},
        {"FWDALL", QStyle::SP_MediaSeekForward},
        {"MUTEOFF", QStyle::SP_MediaVolume},
        {"MUTEON", QStyle::SP_MediaVolumeMuted},
        {"REFRESH", QStyle::SP_BrowserReload},
        {"ABOUT", QStyle::SP_MessageBoxInformation},
        {"WARN2", QStyle::SP_MessageBoxWarning},
        {"SETTINGS2", QStyle::SP_FileDialogDetailedView},
        {"CASCADE", QStyle::SP_TitleBarNormalButton},
        {"CLOSEALL", QStyle::SP_TitleBarCloseButton},
    };
    return map.value(key, QStyle::SP_CustomBase);
}

// The menu items that carry a picture, with the key of their picture.
struct ItemPicture {
    const char* item;
    const char* key;
};
constexpr ItemPicture kMenuPictures[] = {
    {"mnuNewChoose", "NEW2"}, {"mnuNew", "NEW2"}, {"mnuNewCue", "NEWCUELIST"}, {"mnuOpen", "OPEN2"},
    {"mnuSave", "SAVE2"}, {"mnuSaveas", "SAVEAS"}, {"mnuCopyAudio", "COPYAUDIO"}, {"mnuValidate", "VALIDATE"},
    {"mnuPrint", "PRINT"}, {"mnuPrintText", "SAVE2"}, {"mnuClose", "CLOSE2"}, {"mnuQuit", "EXIT"},
    {"mnuAdd", "PLUS2"}, {"mnuEditCue", "EDITCUE"}, {"mnuInsert", "INSERT2"}, {"mnuDelete", "DELETE2"},
    {"mnuRearrange", "REARRANGE"}, {"mnuRenumber", "NUMBER"}, {"mnuSendcue", "GO2"},
    {"mnuGoThisCue", "GOCURRENT"}, {"mnuStandby", "WARN2"}, {"mnuGotoCue", "GOTO2"},
    {"mnuRestart", "RESTART2"},
    {"mnuMediaFiles", "SHOWMEDIA2"}, {"mnuSnapshots", "CAMERA"}, {"mnuDSMixer", "MIXER"},
    {"mnuToneGen", "SINEWAVE"}, {"mnuWavMapper", "WAVMAPPER"}, {"mnuPauseWav", "PAUSEALLWAV"},
    {"mnuResumeWav", "RESUMEALLWAV"}, {"mnuStopDS", "STOPALLWAV"}, {"mnuCompFades", "COMPFADES"},
    {"mnuFadeAll", "FADEALL"},
    {"mnuSeqMan", "SEQMANAGER"}, {"mnuCueTrigTable", "MIDICUEMAP"}, {"mnuMap", "MAPPER"},
    {"mnuMidiMonitor", "MONITOR"}, {"mnuMIDIReset", "RESET"}, {"mnuMIDInotesoff", "NOTESOFF2"},
    {"mnuStopCurrent", "STOPALL"}, {"mnuForceUpdate", "NETWORK2"}, {"mnuSysLevel", "BUSSREMAP"},
    {"mnuOpLog", "OPLOG"}, {"mnuSettings", "SETTINGS2"},
    {"mnuTilevert", "TILEVERT"}, {"mnuTilehor", "TILEHOR"}, {"mnuCascade", "CASCADE"},
    {"mnuClosewin", "CLOSEALL"},
    {"mnuAbout", "ABOUT"},
    {"mnuQadd", "PLUS2"}, {"mnuQinsert", "INSERT2"}, {"mnuQstandby", "WARN2"}, {"mnuQsendCue", "GOCURRENT"},
    {"mnuQsendNext", "GO2"}, {"mnuQdelete", "DELETE2"}, {"mnuRefreshList", "REFRESH"},
    {"mnuQEdelete", "DELETE2"},
    {"mnuHotAssign", "HOTASSIGN"}, {"mnuHotClear", "DELETE2"}, {"mnuPageUp", "PLUS2"}, {"mnuPageDown", "MINUS"},
    {"mnuNumPlayers", "NUMPLAYERS"}, {"mnuListFont", "FONTSIZE"}, {"mnuStopOver", "STOP"},
    {"mnuPauseOver", "PAUSE"}, {"mnuFadeOver", "FADEALL"},
    {"mnuWDStart", "WAVESTART"}, {"mnuWDend", "WAVEEND"}, {"mnuWDcursorStart", "CURSORSTART"},
    {"mnuWDcursorEnd", "CURSOREND"}, {"mnuWDjump", "CURSORJUMP"}, {"mnuWDzoomSample", "MONITOR"},
};

// The workspace background and the toolbar texture.
QPixmap patternPicture(const QColor& base, const QColor& line, int size) {
    QPixmap pm(size, size);
    pm.fill(base);
    {
        QPainter p(&pm);
        p.setPen(line);
        p.drawLine(0, size - 1, size - 1, 0);
    }
    return pm;
}

}  // namespace

Zel::Zel() {
    setWindowTitle(QStringLiteral("Zel Show Control"));
    resize(1024, 720);
    // Created maximised and hidden; the start-up shows it (and holds it
    // disabled while its splash runs).
    setWindowState(Qt::WindowMaximized);
    mdiArea()->setBackground(QBrush(patternPicture(palette().color(QPalette::Dark),
                                                   palette().color(QPalette::Dark).darker(110), 24)));
    buildMenus();
    buildPopups();
    buildToolbar();
    autoSaveTimer_ = platform().timers().createPeriodic();
    autoSaveTimer_->setInterval(60000);
    autoSaveTimer_->setHandler([this] {
        if (autoSave_) autoSave_();
    });
    installShowCommands();
}

Zel::~Zel() = default;

// ---- Items -----------------------------------------------------------------

QAction* Zel::item(const QString& name) const { return items_.value(name, nullptr); }

void Zel::setItemEnabled(QAction* a, bool on) { a->setEnabled(on && itemAvailable(a)); }

void Zel::setItemAvailable(QAction* a, bool available) {
    a->setProperty(kUnavailable, !available);
    a->setEnabled(available);
}

bool Zel::itemAvailable(const QAction* a) const { return !a->property(kUnavailable).toBool(); }

void Zel::setTick(QAction* a, bool on) { a->setChecked(on); }

QAction* Zel::toolbarButton(int index) const {
    if (index < 1 || index >= static_cast<int>(toolbarButtons_.size())) return nullptr;
    return toolbarButtons_[index];
}

QAction* Zel::add(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                  void (Zel::*handler)(), bool checkable) {
    auto* a = new QAction(QString::fromLatin1(caption), menu);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(shortcut);
    a->setCheckable(checkable);
    menu->addAction(a);
    items_.insert(a->objectName(), a);
    if (handler) {
        // A command reports nothing itself; a failure inside it stops there.
        connect(a, &QAction::triggered, this, [this, handler] { attempt([&] { (this->*handler)(); }); });
    } else {
        setItemAvailable(a, false);
    }
    return a;
}

QMenu* Zel::addSubmenu(QMenu* menu, const char* name, const char* caption) {
    QMenu* sub = menu->addMenu(QString::fromLatin1(caption));
    sub->setObjectName(QString::fromLatin1(name));
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    items_.insert(sub->objectName(), sub->menuAction());
    return sub;
}

QMenu* Zel::addPopup(const char* name, const char* title) {
    auto* m = new QMenu(QString::fromLatin1(title), this);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

void Zel::buildMenus() {
    using K = QKeySequence;
    const auto ctrl = [](Qt::Key k) { return K(Qt::CTRL | k); };
    const auto shift = [](Qt::Key k) { return K(Qt::SHIFT | k); };

    // File
    QMenu* m = mnuFile;
    QMenu* sub = addSubmenu(m, "mnuNewChoose", "New");
    add(sub, "mnuNew", "S&how", ctrl(Qt::Key_N));
    add(sub, "mnuNewCue", "C&uelist");
    add(m, "mnuOpen", "&Open Show...", ctrl(Qt::Key_O));
    m->addSeparator();
    add(m, "mnuSave", "&Save Show", ctrl(Qt::Key_S));
    add(m, "mnuSaveas", "Save Show &As...");
    mnuAutoSave = add(m, "mnuAutoSave", "Allow Auto-Save Backup", {}, &Zel::mnuAutoSave_Click, true);
    m->addSeparator();
    add(m, "mnuCopyAudio", "Copy Audio to New &Folder");
    add(m, "mnuValidate", "&Validate Show Integrity");
    m->addSeparator();
    sub = addSubmenu(m, "mnuPrintCue", "&Print Cue Sheet");
    add(sub, "mnuPrint", "Printer", ctrl(Qt::Key_P));
    add(sub, "mnuPrintText", "Text File");
    m->addSeparator();
    add(m, "mnuClose", "&Close Show", ctrl(Qt::Key_F11));
    QAction* recentSeparator = m->addSeparator();
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "mnuRecentFile(" + QByteArray::number(i + 1) + ")";
        mnuRecentFile[static_cast<std::size_t>(i)] = add(m, name.constData(), "");
        mnuRecentFile[static_cast<std::size_t>(i)]->setVisible(false);
    }
    recentSeparator->setVisible(false);
    m->addSeparator();
    add(m, "mnuQuit", "&Quit", ctrl(Qt::Key_F12), &Zel::mnuQuit_Click);

    // Cue
    m = mnuCue;
    add(m, "mnuAdd", "&Add Cue", ctrl(Qt::Key_A));
    add(m, "mnuEditCue", "&Edit Cue", ctrl(Qt::Key_E));
    add(m, "mnuInsert", "&Insert Cue", ctrl(Qt::Key_I));
    add(m, "mnuDelete", "&Delete Cue", {}, &Zel::mnuDelete_Click);
    m->addSeparator();
    add(m, "mnuRearrange", "Cue Management", {}, &Zel::mnuRearrange_Click);
    sub = addSubmenu(m, "mnuCuelistOps", "Cuelist Operations");
    add(sub, "mnuRenumber", "Ren&umber Cues", {}, &Zel::mnuRenumber_Click);
    add(sub, "mnuReplicatePC", "Replicate MIDI Mixer PC");
    add(sub, "mnuOffsetPC", "Offset MIDI Mixer PC");
    m->addSeparator();
    add(m, "mnuSendcue", "&GO! Next Cue", K(Qt::Key_F12));
    add(m, "mnuSendPrev", "Se&nd Prev Cue", K(Qt::Key_F11));
    add(m, "mnuGoThisCue", "G&O! Selected Cue", K(Qt::Key_F4));
    add(m, "mnuSendCur", "Send &Current Cue", K(Qt::Key_F3));
    add(m, "mnuNextAct", "GO! Next Act", K(Qt::Key_F6));
    add(m, "mnuStandby", "&Standby Cue", K(Qt::Key_F8));
    add(m, "mnuGotoCue", "Go&to Cue...", K(Qt::Key_F9));
    add(m, "mnuRestart", "To&p of Show", K(Qt::Key_F5));

    // View
    m = mnuView;
    mnuCuelist = add(m, "mnuCuelist", "&Cue List", shift(Qt::Key_F1), &Zel::mnuCuelist_Click, true);
    add(m, "mnuComments", "&Notepad", shift(Qt::Key_F2), &Zel::mnuComments_Click, true);
    add(m, "mnuHotScene", "&Hot Cues", {}, &Zel::mnuHotScene_Click, true);
    add(m, "mnuSerial", "&Serial Control", {}, &Zel::mnuSerial_Click, true);
    add(m, "mnuExtTrig", "E&xternal Triggers", {}, &Zel::mnuExtTrig_Click, true);
    add(m, "mnuCD", "CD &Player", shift(Qt::Key_F3), &Zel::mnuCD_Click, true);
    add(m, "mnuClock", "Clock &Display", {}, &Zel::mnuClock_Click, true);
    add(m, "mnuClockTriggers", "Clock Tri&ggers", {}, &Zel::mnuClockTriggers_Click, true);
    mnuMessaging = add(m, "mnuMessaging", "&Messaging", shift(Qt::Key_F4), &Zel::mnuMessaging_Click, true);
    add(m, "mnuTransport", "&Transport", {}, &Zel::mnuTransport_Click, true);
    add(m, "mnuGoButton", "Simple GO! &Button", {}, &Zel::mnuGoButton_Click, true);
    m->addSeparator();
    sub = addSubmenu(m, "mnuCColumns", "Cuelist Columns");
    mnuColNum = add(sub, "mnuColNum", "Cue Number", {}, nullptr, true);
    mnuColLink = add(sub, "mnuColLink", "Link To", {}, nullptr, true);
    mnuColTime = add(sub, "mnuColTime", "Time", {}, nullptr, true);
    mnuColPage = add(sub, "mnuColPage", "Page Number", {}, nullptr, true);
    mnuColMem = add(sub, "mnuColMem", "Memory State", {}, nullptr, true);
    mnuQExpand = add(m, "mnuQExpand", "&Expanded Cue List View", {}, nullptr, true);

    // Audio
    m = mnuAudio;
    add(m, "mnuWave", "&Media Player", shift(Qt::Key_F5), &Zel::mnuWave_Click, true);
    add(m, "mnuDsplayer", "&WavPlayer", shift(Qt::Key_F6), &Zel::mnuDsplayer_Click, true);
    add(m, "mnuDslist", "WavPlayer &Files", shift(Qt::Key_F7), &Zel::mnuDslist_Click, true);
    add(m, "mnuMediaFiles", "&Show Media Files");
    add(m, "mnuSnapshots", "WavPlayer Snapshots", {}, &Zel::mnuSnapshots_Click);
    add(m, "mnuDSMixer", "WavPlayer Live Mi&xer", shift(Qt::Key_F8), &Zel::mnuDSMixer_Click);
    add(m, "mnuToneGen", "&Tone Generator", {}, &Zel::mnuToneGen_Click);
    add(m, "mnuWavMapper", "Player Name Setup", {}, &Zel::mnuWavMapper_Click);
    m->addSeparator();
    add(m, "mnuPauseWav", "&Pause All WavPlayers");
    add(m, "mnuResumeWav", "&Resume All WavPlayers");
    add(m, "mnuStopDS", "Stop all Wave &Playback", {}, &Zel::mnuStopDS_Click);
    add(m, "mnuCompFades", "&Complete Active Fades", {}, &Zel::mnuCompFades_Click);
    add(m, "mnuFadeAll", "Fade and Stop All Audio", {}, &Zel::mnuFadeAll_Click);

    // MIDI
    m = mnuMidi;
    add(m, "mnuControl", "MIDI &Command", shift(Qt::Key_F9), &Zel::mnuControl_Click, true);
    add(m, "mnuShowControl", "MIDI &Show Control", shift(Qt::Key_F11), &Zel::mnuShowControl_Click, true);
    add(m, "mnuMidiSeq", "MIDI Se&quence", {}, &Zel::mnuMidiSeq_Click, true);
    add(m, "mnuSeqMan", "Sequence &Manager", shift(Qt::Key_F12), nullptr, true);
    add(m, "mnuCueTrigTable", "Cue &Trigger Map", {}, &Zel::mnuCueTrigTable_Click);
    add(m, "mnuMap", "MIDI Ch&annel Setup", {}, &Zel::mnuMap_Click);
    add(m, "mnuKeyzone", "&Keyzone Explorer", {}, &Zel::mnuKeyzone_Click);
    add(m, "mnuMidiMonitor", "&Input Monitor", {}, &Zel::mnuMidiMonitor_Click);
    add(m, "mnuTimecode", "Timeco&de Clock", {}, &Zel::mnuTimecode_Click, true);
    add(m, "mnuMachineControl", "Machine Control", {}, &Zel::mnuMachineControl_Click, true);
    m->addSeparator();
    add(m, "mnuFullNotesOff", "&Full Note Off Cycle");
    add(m, "mnuMIDIReset", "&Reset Controllers");
    add(m, "mnuMIDInotesoff", "&All Notes Off", {}, &Zel::mnuMIDInotesoff_Click);

    // Tools
    m = mnuTools;
    add(m, "mnuStopCurrent", "Stop &Current Action");
    add(m, "mnuForceUpdate", "&Force Network File Update");
    add(m, "mnuSysLevel", "System Audio Level");
    add(m, "mnuOpLog", "Operations Log");
    m->addSeparator();
    add(m, "mnuSettings", "&Settings...");

    // Window, ending with the list of open child windows.
    m = mnuWindow;
    add(m, "mnuTilevert", "Tile &Vertically", {}, &Zel::mnuTilevert_Click);
    add(m, "mnuTilehor", "Tile &Horizontally", {}, &Zel::mnuTilehor_Click);
    add(m, "mnuCascade", "&Cascade", {}, &Zel::mnuCascade_Click);
    add(m, "mnuClosewin", "Close &All", {}, &Zel::mnuClosewin_Click);
    connect(mnuWindow, &QMenu::aboutToShow, this, &Zel::rebuildWindowList);

    // Help
    add(mnuHlp, "mnuAbout", "&About Zel Show Control...", {}, &Zel::mnuAbout_Click);
}

void Zel::buildPopups() {
    QMenu* m = mnuQ = addPopup("mnuQ", "Cuelist");
    add(m, "mnuQadd", "Add Cue              Ctrl+A");
    add(m, "mnuQinsert", "Insert Cue           Ctrl+I");
    m->addSeparator();
    add(m, "mnuQstandby", "Standby Cue       F8");
    add(m, "mnuQsendthis", "Send This Cue     F3");
    add(m, "mnuQsendCue", "GO! This Cue       F4");
    add(m, "mnuQsendNext", "GO! Next Cue     F12");
    add(m, "mnuQNextAct", "GO! Next Act      F6");
    m->addSeparator();
    add(m, "mnuQdelete", "Delete Cue");
    m->addSeparator();
    add(m, "mnuRefreshList", "Refresh List");

    m = mnuQE = addPopup("mnuQE", "Cuelist-Events");
    add(m, "mnuQEdelete", "Delete Event");

    m = mnuHot = addPopup("mnuHot", "Hot Scenes");
    add(m, "mnuHotAssign", "Assign Button...");
    add(m, "mnuHotClear", "Clear Assignment");
    m->addSeparator();
    add(m, "mnuPageUp", "Page +");
    add(m, "mnuPageDown", "Page -");

    m = mnuWavoverview = addPopup("mnuWavoverview", "WavOverview");
    QMenu* sub = addSubmenu(m, "mnuNumPlayers", "Number of Players");
    add(sub, "mnuWav4", "4 Players", {}, nullptr, true);
    add(sub, "mnuWav8", "8 Players", {}, nullptr, true);
    add(sub, "mnuWav12", "12 Players", {}, nullptr, true);
    add(sub, "mnuWav16", "16 Players", {}, nullptr, true);
    sub = addSubmenu(m, "mnuListFont", "Window Font Size");
    add(sub, "mnuList8", "8pt", {}, nullptr, true);
    add(sub, "mnuList10", "10pt", {}, nullptr, true);
    add(sub, "mnuList12", "12pt", {}, nullptr, true);
    add(sub, "mnuList14", "14pt", {}, nullptr, true);
    add(sub, "mnulist18", "18pt", {}, nullptr, true);
    m->addSeparator();
    add(m, "mnuWavFadeProgress", "Progress Shows Fade", {}, nullptr, true);

    m = mnuWavoverview2 = addPopup("mnuWavoverview2", "wavOverview2");
    add(m, "mnuStopOver", "Stop Player");
    add(m, "mnuPauseOver", "Pause/Resume Player");
    m->addSeparator();
    add(m, "mnuFadeOver", "Fade Out Player");
    add(m, "mnuCancelFadeOver", "Cancel Fade");

    // The waveform viewer's items have no command here: the viewer works
    // from its own keys S, E and Z.
    m = mnuWavDisplay = addPopup("mnuWavDisplay", "WavDisplay");
    const auto noAction = [&](const char* name, const char* caption) {
        auto* a = m->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        items_.insert(a->objectName(), a);
    };
    noAction("mnuWDStart", "Set as Start Point               S");
    noAction("mnuWDend", "Set as End Point                 E");
    m->addSeparator();
    noAction("mnuWDcursorStart", "Cursor to Start");
    noAction("mnuWDcursorEnd", "Cursor to End");
    noAction("mnuWDjump", "Jump to Cursor");
    m->addSeparator();
    noAction("mnuWDzoomSample", "Zoom to Sample Level        Z");
}

void Zel::buildToolbar() {
    struct Button {
        int picture;  // 0: separator
        const char* key;
        const char* pictureKey;
        const char* tooltip;
        void (Zel::*handler)();
    };
    static const Button kButtons[] = {
        {0, nullptr, nullptr, nullptr, nullptr},
        {1, nullptr, "NEW2", "New Show", nullptr},
        {2, nullptr, "OPEN2", "Open a Saved Show", nullptr},
        {3, nullptr, "SAVE2", "Save Current Show", nullptr},
        {0, nullptr, nullptr, nullptr, nullptr},
        {4, nullptr, "PRINT", "Print Cue Sheet", nullptr},
        {0, nullptr, nullptr, nullptr, nullptr},
        {5, nullptr, "CUELIST", "Show Cuelist", &Zel::mnuCuelist_Click},
        {33, nullptr, "MIDICONTROL2", "Show MIDI Command", &Zel::mnuControl_Click},
        {7, nullptr, "NOTEPAD", "Show Notepad", &Zel::mnuComments_Click},
        {8, nullptr, "MEDIAPLAYER", "Show Media Player", &Zel::mnuWave_Click},
        {9, nullptr, "WAVPLAYER", "Show WavPlayer", &Zel::mnuDsplayer_Click},
        {10, "NETWORK", "NETWORK2", "Show Network Messaging", &Zel::networkButton_Click},
        {11, nullptr, "CDPLAYER", "Show CD Player", &Zel::mnuCD_Click},
        {20, nullptr, "MIXER", "Show WavMixer", &Zel::mnuDSMixer_Click},
        {0, nullptr, nullptr, nullptr, nullptr},
        {13, nullptr, "SETTINGS2", "Configure Settings", nullptr},
        {0, nullptr, nullptr, nullptr, nullptr},
        {29, "RECORDSEQ", "RECORD", "Record New MIDI Sequence", nullptr},
        {0, nullptr, nullptr, nullptr, nullptr},
        {27, nullptr, "PAUSEALL3", "Pause all Playing WavPlayers", nullptr},
        {24, nullptr, "RESUMEALL", "Resume all Paused WavPlayers", nullptr},
        {28, nullptr, "STOPALL2", "Stop all WavPlayers", &Zel::mnuStopDS_Click},
        {32, nullptr, "COMFADES2", "Complete All Active Fades", nullptr},
        {38, nullptr, "RWNALL", "Rewind All Players", nullptr},
        {39, nullptr, "FWDALL", "Forward All Players", nullptr},
        {40, nullptr, "CAMERA", "Players State Snapshot", nullptr},
        {41, nullptr, "FADEALL", "Fade and Stop All Players", &Zel::mnuFadeAll_Click},
        {0, nullptr, nullptr, nullptr, nullptr},
        {21, nullptr, "RESTART2", "Top of Show", nullptr},
        {14, nullptr, "GOCURRENT", "Send Current Cue", nullptr},
        {15, nullptr, "GO2", "GO! Next Cue", nullptr},
        {0, nullptr, nullptr, nullptr, nullptr},
        {17, nullptr, "STOPALL", "Stop Current Action", nullptr},
        {23, nullptr, "NOTESOFF2", "All Notes Off", &Zel::mnuMIDInotesoff_Click},
        {35, "DISTRIG", "ENTRIGGERS", "Disable Incoming MIDI Triggers", nullptr},
        {37, "MUTEOUT", "MUTEOFF", "Mute System Audio", nullptr},
        {0, nullptr, nullptr, nullptr, nullptr},
    };
    static_assert(std::size(kButtons) == 38);
    Toolbar1->setIconSize(QSize(16, 16));
    int index = 1;
    for (const Button& b : kButtons) {
        QAction* a = nullptr;
        if (b.picture == 0) {
            a = Toolbar1->addSeparator();
        } else {
            a = Toolbar1->addAction(menuIcon(QString::fromLatin1(b.pictureKey)), QString::fromLatin1(b.tooltip));
            a->setToolTip(QString::fromLatin1(b.tooltip));
            if (b.key) a->setObjectName(QString::fromLatin1(b.key));
            if (b.handler) {
                auto handler = b.handler;
                connect(a, &QAction::triggered, this, [this, handler] { attempt([&] { (this->*handler)(); }); });
            } else {
                setItemAvailable(a, false);
            }
        }
        toolbarButtons_[static_cast<std::size_t>(index++)] = a;
    }
}

// ---- Pictures --------------------------------------------------------------

QIcon Zel::menuIcon(const QString& key) const {
    auto it = menuicons_.constFind(key);
    if (it != menuicons_.constEnd()) return *it;
    QIcon icon;
    QStyle::StandardPixmap sp = standardPictureFor(key);
    if (sp != QStyle::SP_CustomBase) icon = style()->standardIcon(sp);
    if (icon.isNull()) {
        QString label = key;
        label.remove(QRegularExpression(QStringLiteral("[0-9]")));
        icon = generatedIcon(key, label.left(label.size() > 6 ? 2 : 1));
    }
    const_cast<Zel*>(this)->menuicons_.insert(key, icon);
    return icon;
}

void Zel::installMenuIcons() {
    for (const ItemPicture& p : kMenuPictures) {
        QAction* a = item(QString::fromLatin1(p.item));
        if (!a) throw std::runtime_error(std::string("no menu item ") + p.item);
        a->setIcon(menuIcon(QString::fromLatin1(p.key)));
    }
}

void Zel::skinToolbar() {
    // The toolbar's texture; every window is then asked to repaint.
    QPalette pal = Toolbar1->palette();
    const QColor base = pal.color(QPalette::Window);
    // The brush keeps the base colour too: styles shade the panel from it.
    pal.setBrush(QPalette::Window, QBrush(base, patternPicture(base, base.darker(106), 6)));
    Toolbar1->setPalette(pal);
    Toolbar1->setAutoFillBackground(true);
    for (QWidget* w : QApplication::topLevelWidgets()) w->update();
}

// ---- Load ------------------------------------------------------------------

void Zel::onLoad() {
    try {
        setTick(mnuCuelist, true);
        const RegistrySettings& st = settings();
        setTick(mnuAutoSave, st.allowBackup);
        autoSaveTimer_->setEnabled(st.allowBackup);
        // These settings hold 1 or 0; anything else leaves the column unticked.
        setTick(mnuColNum, st.colCue == 1);
        setTick(mnuColLink, st.colLink == 1);
        setTick(mnuColTime, st.colTime == 1);
        setTick(mnuColPage, st.colPage == 1);
        setTick(mnuColMem, st.colMem == 1);
        setWindowTitle(zel::show().appTitle + QStringLiteral(" [") + zel::show().showPath + QStringLiteral("] "));
        // Attaches the title-bar control, through the same helper that
        // re-attaches it after every message box.
        declarations::endMsgBox();
        installMenuIcons();
        skinToolbar();
    } catch (...) {
        attempt([] {
            declarations::msgBox(QStringLiteral("Unable to create default layout!"), MsgIcon::Critical,
                                 MsgButtons::OK, QStringLiteral("Zel Show Control"));
        });
    }
}

// ---- Menu states -----------------------------------------------------------

void Zel::setShowMenus() {
    attempt([&] { mnuView->menuAction()->setVisible(true); });
    attempt([&] { mnuCue->menuAction()->setVisible(true); });
    attempt([&] { setMenuEnabled(mnuCue, true); });
    attempt([&] { mnuWindow->menuAction()->setVisible(true); });
    attempt([&] { mnuAudio->menuAction()->setVisible(true); });
    attempt([&] { mnuMidi->menuAction()->setVisible(true); });
    for (const char* name : {"mnuSave", "mnuSaveas", "mnuCopyAudio", "mnuValidate", "mnuClose", "mnuPrint"})
        attempt([&] { setItemEnabled(item(QString::fromLatin1(name)), true); });
    attempt([&] { Toolbar1->setEnabled(true); });
}

void Zel::setNoShowMenus() {
    attempt([&] { mnuView->menuAction()->setVisible(false); });
    attempt([&] { mnuCue->menuAction()->setVisible(false); });
    attempt([&] { setMenuEnabled(mnuCue, false); });
    attempt([&] { mnuWindow->menuAction()->setVisible(false); });
    attempt([&] { mnuAudio->menuAction()->setVisible(false); });
    attempt([&] { mnuMidi->menuAction()->setVisible(false); });
    for (const char* name : {"mnuSave", "mnuSaveas", "mnuCopyAudio", "mnuValidate", "mnuClose", "mnuPrint"})
        attempt([&] { setItemEnabled(item(QString::fromLatin1(name)), false); });
    attempt([&] { Toolbar1->setEnabled(false); });
}

// ---- Show windows ----------------------------------------------------------

void Zel::closeShowWindows() {
    WindowRegistry& reg = registry();
    // The show's main windows stay loaded with their contents; only hidden.
    static constexpr WindowId kKept[] = {WindowId::DSplayer, WindowId::WavPlayer, WindowId::MIDIControl,
                                         WindowId::MSC,      WindowId::network,   WindowId::Comments,
                                         WindowId::timecode, WindowId::midiSeq,   WindowId::clist,
                                         WindowId::serial,   WindowId::extTrig};
    for (WindowId id : kKept) attempt([&] { reg.hideFrame(id); });
    for (const char* name : {"mnuWave", "mnuComments", "mnuControl", "mnuDsplayer", "mnuMessaging", "mnuMidiSeq",
                             "mnuTimecode", "mnuShowControl", "mnuCuelist"})
        attempt([&] { setTick(item(QString::fromLatin1(name)), false); });
    attempt([&] { setMenuEnabled(mnuCue, false); });
    attempt([&] { setTick(item(QStringLiteral("mnuSerial")), false); });
    attempt([&] { setTick(item(QStringLiteral("mnuExtTrig")), false); });
    for (WindowId id : kKept) attempt([&] { reg.setWindowShown(id, false); });

    // The others are destroyed and made afresh when next opened.
    static constexpr WindowId kDestroyed[] = {
        WindowId::clock,      WindowId::clockTrigger, WindowId::transport,  WindowId::hotscene,
        WindowId::toneGenerator, WindowId::dslist,    WindowId::DSMixer,    WindowId::CDplayer,
        WindowId::seqManager, WindowId::mediafiles,   WindowId::MIDIMapper, WindowId::midiMonitor,
        WindowId::cueTriggerMap};
    for (WindowId id : kDestroyed)
        attempt([&] {
            if (reg.windowLoaded(id)) reg.unloadWindow(id);
        });
    for (const char* name : {"mnuClock", "mnuClockTriggers", "mnuTransport", "mnuHotScene", "mnuDslist", "mnuCD",
                             "mnuSeqMan", "mnuMidiMonitor"})
        attempt([&] { setTick(item(QString::fromLatin1(name)), false); });
}

void Zel::setStaticWindows() {
    const RegistrySettings& st = settings();
    if (!st.showSysLevel) return;
    WindowRegistry& reg = registry();
    if (st.sysLevelLeft != 0 && st.sysLevelTop != 0) {
        ToolWindow* w = reg.window(WindowId::systemLevel);
        QWidget* frame = w->isMdiChild() ? addChild(w) : w;
        frame->move(st.sysLevelLeft / kTwipsPerPixel, st.sysLevelTop / kTwipsPerPixel);
    }
    reg.showWindow(WindowId::systemLevel);
}

void Zel::openToolWindow(WindowId id, QAction* menuItem, OpenRule rule) {
    WindowRegistry& reg = registry();
    if (rule.tick && rule.tickFirst) attempt([&] { setTick(menuItem, true); });
    attempt([&] { reg.showWindow(id); });
    attempt([&] { reg.setWindowShown(id, rule.setShown); });
    if (rule.reenable) attempt([&] { reg.window(id)->setWindowEnabled(true); });
    if (rule.tick && !rule.tickFirst) attempt([&] { setTick(menuItem, true); });
    if (rule.focus)
        attempt([&] {
            ToolWindow* w = reg.window(id);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) mdiArea()->setActiveSubWindow(sub);
            w->setFocus();
        });
}

// Windows shown without the pattern keep no shown flag.
void Zel::showPlain(WindowId id) {
    WindowRegistry& reg = registry();
    reg.showWindow(id);
    reg.setWindowShown(id, false);
}

void Zel::mnuCuelist_Click() {
    openToolWindow(WindowId::clist, mnuCuelist, {});
    attempt([&] { setMenuEnabled(mnuCue, true); });
}
void Zel::mnuDelete_Click() { cueList()->DeleteCue_Click(); }
void Zel::mnuRearrange_Click() { registry().showWindow(WindowId::actArrange); }
void Zel::mnuRenumber_Click() { registry().showWindow(WindowId::renumber); }
void Zel::mnuComments_Click() { openToolWindow(WindowId::Comments, item("mnuComments"), {}); }
void Zel::mnuHotScene_Click() { openToolWindow(WindowId::hotscene, item("mnuHotScene"), {}); }
void Zel::mnuSerial_Click() { openToolWindow(WindowId::serial, item("mnuSerial"), {}); }
void Zel::mnuExtTrig_Click() { openToolWindow(WindowId::extTrig, item("mnuExtTrig"), {.focus = false}); }
void Zel::mnuCD_Click() { openToolWindow(WindowId::CDplayer, item("mnuCD"), {}); }
void Zel::mnuClock_Click() { openToolWindow(WindowId::clock, item("mnuClock"), {.focus = false}); }
void Zel::mnuClockTriggers_Click() {
    openToolWindow(WindowId::clockTrigger, item("mnuClockTriggers"), {.focus = false});
}
void Zel::mnuMessaging_Click() { openToolWindow(WindowId::network, mnuMessaging, {}); }
void Zel::mnuTransport_Click() { openToolWindow(WindowId::transport, item("mnuTransport"), {}); }
void Zel::mnuGoButton_Click() { openToolWindow(WindowId::goButton, item("mnuGoButton"), {}); }
void Zel::mnuWave_Click() { openToolWindow(WindowId::WavPlayer, item("mnuWave"), {.tickFirst = true}); }
void Zel::mnuDsplayer_Click() { openToolWindow(WindowId::DSplayer, item("mnuDsplayer"), {.tickFirst = true}); }
void Zel::mnuDslist_Click() { openToolWindow(WindowId::dslist, item("mnuDslist"), {}); }
void Zel::mnuSnapshots_Click() { showPlain(WindowId::snapshot); }
void Zel::mnuDSMixer_Click() { openToolWindow(WindowId::DSMixer, item("mnuDSMixer"), {.tick = false}); }
void Zel::mnuToneGen_Click() {
    openToolWindow(WindowId::toneGenerator, item("mnuToneGen"), {.tick = false, .focus = false});
}
void Zel::mnuWavMapper_Click() { showPlain(WindowId::waveMapper); }
void Zel::mnuControl_Click() { openToolWindow(WindowId::MIDIControl, item("mnuControl"), {}); }
void Zel::mnuShowControl_Click() { openToolWindow(WindowId::MSC, item("mnuShowControl"), {}); }
void Zel::mnuMidiSeq_Click() { openToolWindow(WindowId::midiSeq, item("mnuMidiSeq"), {}); }
void Zel::mnuCueTrigTable_Click() {
    openToolWindow(WindowId::cueTriggerMap, item("mnuCueTrigTable"), {.tick = false, .focus = false});
}
void Zel::mnuMap_Click() {
    openToolWindow(WindowId::MIDIMapper, item("mnuMap"), {.setShown = false, .tick = false, .focus = false});
}
void Zel::mnuKeyzone_Click() {
    openToolWindow(WindowId::zoneExplorer, item("mnuKeyzone"), {.tick = false, .focus = false});
}
void Zel::mnuMidiMonitor_Click() {
    openToolWindow(WindowId::midiMonitor, item("mnuMidiMonitor"), {.tick = false, .reenable = true});
}
void Zel::mnuTimecode_Click() { openToolWindow(WindowId::timecode, item("mnuTimecode"), {}); }
void Zel::mnuMachineControl_Click() { openToolWindow(WindowId::machineControl, item("mnuMachineControl"), {}); }
void Zel::mnuAbout_Click() { showPlain(WindowId::frmAbout); }

// The toolbar's messaging button does nothing while networking is off.
void Zel::networkButton_Click() {
    if (!settings().nonet) mnuMessaging_Click();
}

// ---- Commands to every player and port -------------------------------------

void Zel::mnuAutoSave_Click() {
    RegistrySettings& st = settings();
    st.allowBackup = !st.allowBackup;
    backupTicks = 0;
    setTick(mnuAutoSave, st.allowBackup);
    autoSaveTimer_->setEnabled(st.allowBackup);
}

void Zel::mnuStopDS_Click() { win<IDSplayer>().stopallplayers(); }
void Zel::mnuCompFades_Click() { win<IDSplayer>().completeFades(); }
void Zel::mnuFadeAll_Click() { win<IDSplayer>().fadeAllAudio(kFadeAllSeconds); }
void Zel::mnuMIDInotesoff_Click() { win<Imidiout>().ALLNOTESOFF(); }

// ---- Window menu -----------------------------------------------------------

void Zel::tile(bool sideBySide) {
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdiArea()->subWindowList())
        if (s->isVisible() && !s->isMinimized()) subs << s;
    if (subs.isEmpty()) return;
    const QSize area = mdiArea()->viewport()->size();
    const int n = static_cast<int>(subs.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = subs[i];
        if (s->isMaximized()) s->showNormal();
        if (sideBySide) {
            const int w = area.width() / n;
            s->setGeometry(i * w, 0, w, area.height());
        } else {
            const int h = area.height() / n;
            s->setGeometry(0, i * h, area.width(), h);
        }
    }
}

void Zel::mnuTilevert_Click() { tile(true); }
void Zel::mnuTilehor_Click() { tile(false); }
void Zel::mnuCascade_Click() { mdiArea()->cascadeSubWindows(); }
void Zel::mnuClosewin_Click() { closeShowWindows(); }

void Zel::rebuildWindowList() {
    for (QAction* a : windowList_) {
        mnuWindow->removeAction(a);
        delete a;
    }
    windowList_.clear();
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdiArea()->subWindowList())
        if (s->isVisible()) subs << s;
    if (subs.isEmpty()) return;
    windowList_ << mnuWindow->addSeparator();
    int n = 1;
    for (QMdiSubWindow* s : subs) {
        QAction* a = mnuWindow->addAction(QStringLiteral("&%1 %2").arg(n++).arg(s->windowTitle()));
        a->setCheckable(true);
        a->setChecked(s == mdiArea()->activeSubWindow());
        QPointer<QMdiSubWindow> target = s;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) mdiArea()->setActiveSubWindow(target);
        });
        windowList_ << a;
    }
}

// ---- Save and exit ---------------------------------------------------------

void Zel::setSaveShowHandler(SaveShowHandler handler) {
    saveShow_ = std::move(handler);
    setItemAvailable(item(QStringLiteral("mnuSave")), static_cast<bool>(saveShow_));
}

bool Zel::mnuSave_Click() {
    if (!saveShow_) return false;
    return saveShow_();
}

void Zel::mnuQuit_Click() { close(); }

bool Zel::askExit() {
    WindowRegistry& reg = registry();
    const QString title = QStringLiteral("Exit Zel Show Control");
    if (!zel::show().showTitle.isEmpty()) {
        MsgAnswer a = declarations::msgBox(QStringLiteral("Do you want to save ") + zel::show().showTitle +
                                               QStringLiteral("?"),
                                           MsgIcon::Question, MsgButtons::YesNoCancel, title);
        if (a == MsgAnswer::Yes) {
            // Closing after a save that did not happen would lose the show:
            // a failed save or a cancelled Save As keeps the program running.
            bool saved = false;
            try {
                saved = mnuSave_Click();
            } catch (...) {
                saved = false;
            }
            if (!saved) return false;
            reg.appClosing = true;
            return true;
        }
        if (a == MsgAnswer::No) {
            reg.appClosing = true;
            return true;
        }
        return false;
    }
    MsgAnswer a = declarations::msgBox(QStringLiteral("Are you sure you want to exit Zel?"), MsgIcon::Question,
                                       MsgButtons::YesNo, title);
    if (a != MsgAnswer::Yes) return false;
    reg.appClosing = true;
    return true;
}

bool Zel::childrenAgreeToClose() {
    // Every child is asked before any closes, so a refusal leaves them all
    // as they were.
    WindowRegistry& reg = registry();
    for (int i = 0; i < kWindowCount; ++i) {
        ToolWindow* w = reg.loadedWindow(static_cast<WindowId>(i));
        if (!w || !w->isMdiChild()) continue;
        QCloseEvent ev;
        QCoreApplication::sendEvent(w, &ev);
        if (!ev.isAccepted()) return false;
    }
    return true;
}

void Zel::clearMuteOnExit() { ZelDSound::clearOutputMute(); }

void Zel::closeMainWindow() {
    WindowRegistry& reg = registry();
    attempt([] { declarations::beginMsgBox(); });
    attempt([&] {
        if (reg.windowLoaded(WindowId::Settings)) reg.unloadWindow(WindowId::Settings);
    });
    attempt([] { ZelDSound::releaseSoundRoot(); });
    // The MIDI output ports are closed where their window is loaded.
    attempt([&] {
        if (reg.windowLoaded(WindowId::midiout))
            win<Imidiout>().closeMIDI();
    });
    attempt([&] { clearMuteOnExit(); });
    // With no show open the next start must not reopen the last one.
    attempt([&] {
        if (zel::show().showTitle.isEmpty()) settings().recentOpen = false;
    });
    attempt([] { registrycontrols::saveGeneralSettings(); });
    attempt([] { registrycontrols::saveAppearanceSettings(); });
    attempt([] { registrycontrols::saveNetworkSettings(); });
    attempt([&] { autoSaveTimer_->setEnabled(false); });
}

void Zel::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    WindowRegistry& reg = registry();
    bool mayClose = false;
    try {
        mayClose = askExit();
    } catch (...) {
        mayClose = false;
    }
    if (!mayClose) {
        event->ignore();
        return;
    }
    if (!childrenAgreeToClose()) {
        // Nothing has closed or hidden itself yet, so the program simply
        // runs on as before the question.
        reg.appClosing = false;
        event->ignore();
        return;
    }
    for (int i = 0; i < kWindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        ToolWindow* w = reg.loadedWindow(id);
        if (w && w->isMdiChild()) attempt([&] { reg.unloadWindow(id); });
    }
    closeMainWindow();
    // Last, every window still open, child or not.
    for (int i = 0; i < kWindowCount; ++i)
        attempt([&] {
            if (reg.windowLoaded(static_cast<WindowId>(i))) reg.unloadWindow(static_cast<WindowId>(i));
        });
    closed_ = true;
    event->accept();
}

}  // namespace zel
