#include "ui/zel.h"

#include "core/commandtable.h"
#include "core/attempt.h"
#include "core/colour.h"

#include "audio/engine/zeldsound.h"
#include "core/declarations.h"
#include "core/keptcopy.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/tilerects.h"
#include "core/toolwindow.h"
#include "core/twips.h"
#include "api/idsplayer.h"
#include "api/imidiout.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "api/iclist.h"
#include "api/iseqedit.h"
#include "core/positions.h"
#include "platform/log.h"
#include "platform/platform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDirIterator>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>

namespace zel {

namespace {

const char* const kUnavailable = "zelUnavailable";
// Items usable without a command of their own: submenus, the items another
// window handles by its own keys, the buttons that work while held.
const char* const kFixed = "zelFixed";
// The key of the picture a toolbar button shows now.
const char* const kPictureKey = "zelPicture";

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

// The desktop's icon theme names the pictures it has by what they show;
// these are the standard names that fit the keys.
QString themePictureFor(const QString& key) {
    static const QHash<QString, QString> map = {
        {"NEW2", "document-new"},
        {"OPEN2", "document-open"},
        {"SAVE2", "document-save"},
        {"SAVEAS", "document-save-as"},
        {"PRINT", "document-print"},
        {"CLOSE2", "window-close"},
        {"EXIT", "application-exit"},
        {"DELETE2", "edit-delete"},
        {"PLUS2", "list-add"},
        {"MINUS", "list-remove"},
        {"REFRESH", "view-refresh"},
        {"ABOUT", "help-about"},
        {"WARN2", "dialog-warning"},
        {"GOTO2", "go-jump"},
        {"CUELIST", "format-justify-fill"},
        {"MIDICONTROL2", "preferences-desktop-keyboard"},
        {"NOTEPAD", "accessories-text-editor"},
        {"MEDIAPLAYER", "video-x-generic"},
        {"WAVPLAYER", "audio-x-generic"},
        {"NETWORK2", "network-workgroup"},
        {"CDPLAYER", "media-optical"},
        {"MIXER", "multimedia-volume-control"},
        {"SETTINGS2", "preferences-system"},
        {"RECORD", "media-record"},
        {"PAUSEALL3", "media-playback-pause"},
        {"PAUSE", "media-playback-pause"},
        {"RESUMEALL", "media-playback-start"},
        {"STOPALL2", "media-playback-stop"},
        {"STOP", "media-playback-stop"},
        {"COMFADES2", "media-skip-forward"},
        {"RWNALL", "media-seek-backward"},
        {"FWDALL", "media-seek-forward"},
        {"CAMERA", "camera-photo"},
        {"FADEALL", "audio-volume-low"},
        {"RESTART2", "go-top"},
        {"GOCURRENT", "go-jump"},
        {"GO2", "go-next"},
        {"STOPALL", "process-stop"},
        {"NOTESOFF2", "input-keyboard"},
        {"ENTRIGGERS", "changes-allow"},
        {"DISTRIGGERS", "changes-prevent"},
        {"MUTEOFF", "audio-volume-high"},
        {"MUTEON", "audio-volume-muted"},
    };
    return map.value(key);
}

// Makes the desktop's icon themes findable where no desktop session told
// Qt of one (a bare X server, the offscreen platform).
void useDesktopIconTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

// The theme's picture `name` at the sizes the menus and the toolbar draw,
// when the theme has it only at sizes above them (Adwaita's media and video
// pictures, 512 px alone): the theme's own icon would keep that whole image,
// a megabyte once drawn, for a 16 px item. Null when the theme has smaller
// sizes (its own icon is then as cheap) or the file is not found.
QIcon smallCopyOfLargeThemePicture(const QIcon& themed, const QString& name) {
    constexpr int kLargestDrawn = 32;
    const QList<QSize> sizes = themed.availableSizes();
    if (sizes.isEmpty()) return {};
    QSize smallest = sizes.front();
    for (const QSize& s : sizes) {
        if (s.width() <= kLargestDrawn) return {};
        if (s.width() < smallest.width()) smallest = s;
    }
    const QString folder = QStringLiteral("/%1/%2x%3").arg(QIcon::themeName()).arg(smallest.width()).arg(smallest.height());
    for (const QString& base : QIcon::themeSearchPaths()) {
        QDirIterator files(base + folder, {name + QStringLiteral(".png")}, QDir::Files, QDirIterator::Subdirectories);
        if (!files.hasNext()) continue;
        const QImage image(files.next());
        if (image.isNull()) continue;
        QIcon icon;
        for (int px : {16, kLargestDrawn})
            icon.addPixmap(QPixmap::fromImage(image.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return icon;
    }
    return {};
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

// Where a menu row goes: one of the eight top menus, in their order on the
// bar, or one of the pop-up menus, in the order of Popup.
enum class Host : std::uint8_t {
    File, Cue, View, Audio, Midi, Tools, Window, Help,
    Q, QE, Hot, Wavoverview, Wavoverview2, WavDisplay,
};
constexpr std::size_t kTopMenuCount = 8;

// What a menu row is.
enum RowFlag : std::uint8_t {
    Check = 1,      // carries a tick
    Sub = 2,        // opens a submenu; the rows marked In go into it
    In = 4,         // sits in the submenu opened last in its menu
    Sep = 8,        // a separator
    Passive = 16,   // has no command here and is never unavailable
    Hidden = 32,    // starts hidden
};

// One row per menu item, submenu and separator, in their order on screen:
// its menu, what it is, its command, its control name, caption, shortcut and
// the key of its picture. What an item does is its command's handler in the
// command table; without one the item is unavailable.
struct MenuRow {
    Host host;
    std::uint8_t flags;
    Cmd cmd;
    const char* name;
    const char* caption;
    int shortcut;
    const char* picture;
};

constexpr int ctrl(Qt::Key k) { return static_cast<int>(Qt::CTRL) | static_cast<int>(k); }
constexpr int shift(Qt::Key k) { return static_cast<int>(Qt::SHIFT) | static_cast<int>(k); }
constexpr int key(Qt::Key k) { return static_cast<int>(k); }
constexpr MenuRow separator(Host h, std::uint8_t flags = 0) {
    return {h, static_cast<std::uint8_t>(Sep | flags), Cmd::Count, nullptr, nullptr, 0, nullptr};
}

#define ZEL_CMD(n) Cmd::n, #n
using enum Host;
constexpr MenuRow kMenuRows[] = {
    {File, Sub, ZEL_CMD(mnuNewChoose), "New", 0, "NEW2"},
    {File, In, ZEL_CMD(mnuNew), "S&how", ctrl(Qt::Key_N), "NEW2"},
    {File, In, ZEL_CMD(mnuNewCue), "C&uelist", 0, "NEWCUELIST"},
    {File, 0, ZEL_CMD(mnuOpen), "&Open Show...", ctrl(Qt::Key_O), "OPEN2"},
    separator(File),
    {File, 0, ZEL_CMD(mnuSave), "&Save Show", ctrl(Qt::Key_S), "SAVE2"},
    {File, 0, ZEL_CMD(mnuSaveas), "Save Show &As...", 0, "SAVEAS"},
    {File, Check, ZEL_CMD(mnuAutoSave), "Allow Auto-Save Backup", 0, nullptr},
    separator(File),
    {File, 0, ZEL_CMD(mnuCopyAudio), "Copy Audio to New &Folder", 0, "COPYAUDIO"},
    {File, 0, ZEL_CMD(mnuValidate), "&Validate Show Integrity", 0, "VALIDATE"},
    separator(File),
    {File, Sub, ZEL_CMD(mnuPrintCue), "&Print Cue Sheet", 0, nullptr},
    {File, In, ZEL_CMD(mnuPrint), "Printer", ctrl(Qt::Key_P), "PRINT"},
    {File, In, ZEL_CMD(mnuPrintText), "Text File", 0, "SAVE2"},
    separator(File),
    {File, 0, ZEL_CMD(mnuClose), "&Close Show", ctrl(Qt::Key_F11), "CLOSE2"},
    // The recent shows, with the separator above them, appear once there are any.
    separator(File, Hidden),
    {File, Hidden, Cmd::mnuRecentFile1, "mnuRecentFile(1)", "", 0, nullptr},
    {File, Hidden, Cmd::mnuRecentFile2, "mnuRecentFile(2)", "", 0, nullptr},
    {File, Hidden, Cmd::mnuRecentFile3, "mnuRecentFile(3)", "", 0, nullptr},
    {File, Hidden, Cmd::mnuRecentFile4, "mnuRecentFile(4)", "", 0, nullptr},
    separator(File),
    {File, 0, ZEL_CMD(mnuQuit), "&Quit", ctrl(Qt::Key_F12), "EXIT"},

    {Cue, 0, ZEL_CMD(mnuAdd), "&Add Cue", ctrl(Qt::Key_A), "PLUS2"},
    {Cue, 0, ZEL_CMD(mnuEditCue), "&Edit Cue", ctrl(Qt::Key_E), "EDITCUE"},
    {Cue, 0, ZEL_CMD(mnuInsert), "&Insert Cue", ctrl(Qt::Key_I), "INSERT2"},
    {Cue, 0, ZEL_CMD(mnuDelete), "&Delete Cue", 0, "DELETE2"},
    separator(Cue),
    {Cue, 0, ZEL_CMD(mnuRearrange), "Cue Management", 0, "REARRANGE"},
    {Cue, Sub, ZEL_CMD(mnuCuelistOps), "Cuelist Operations", 0, nullptr},
    {Cue, In, ZEL_CMD(mnuRenumber), "Ren&umber Cues", 0, "NUMBER"},
    {Cue, In, ZEL_CMD(mnuReplicatePC), "Replicate MIDI Mixer PC", 0, nullptr},
    {Cue, In, ZEL_CMD(mnuOffsetPC), "Offset MIDI Mixer PC", 0, nullptr},
    separator(Cue),
    {Cue, 0, ZEL_CMD(mnuSendcue), "&GO! Next Cue", key(Qt::Key_F12), "GO2"},
    {Cue, 0, ZEL_CMD(mnuSendPrev), "Se&nd Prev Cue", key(Qt::Key_F11), nullptr},
    {Cue, 0, ZEL_CMD(mnuGoThisCue), "G&O! Selected Cue", key(Qt::Key_F4), "GOCURRENT"},
    {Cue, 0, ZEL_CMD(mnuSendCur), "Send &Current Cue", key(Qt::Key_F3), nullptr},
    {Cue, 0, ZEL_CMD(mnuNextAct), "GO! Next Act", key(Qt::Key_F6), nullptr},
    {Cue, 0, ZEL_CMD(mnuStandby), "&Standby Cue", key(Qt::Key_F8), "WARN2"},
    {Cue, 0, ZEL_CMD(mnuGotoCue), "Go&to Cue...", key(Qt::Key_F9), "GOTO2"},
    {Cue, 0, ZEL_CMD(mnuRestart), "To&p of Show", key(Qt::Key_F5), "RESTART2"},

    {View, Check, ZEL_CMD(mnuCuelist), "&Cue List", shift(Qt::Key_F1), nullptr},
    {View, Check, ZEL_CMD(mnuComments), "&Notepad", shift(Qt::Key_F2), nullptr},
    {View, Check, ZEL_CMD(mnuHotScene), "&Hot Cues", 0, nullptr},
    {View, Check, ZEL_CMD(mnuSerial), "&Serial Control", 0, nullptr},
    {View, Check, ZEL_CMD(mnuExtTrig), "E&xternal Triggers", 0, nullptr},
    {View, Check, ZEL_CMD(mnuCD), "CD &Player", shift(Qt::Key_F3), nullptr},
    {View, Check, ZEL_CMD(mnuClock), "Clock &Display", 0, nullptr},
    {View, Check, ZEL_CMD(mnuClockTriggers), "Clock Tri&ggers", 0, nullptr},
    {View, Check, ZEL_CMD(mnuMessaging), "&Messaging", shift(Qt::Key_F4), nullptr},
    {View, Check, ZEL_CMD(mnuTransport), "&Transport", 0, nullptr},
    {View, Check, ZEL_CMD(mnuGoButton), "Simple GO! &Button", 0, nullptr},
    separator(View),
    {View, Sub, ZEL_CMD(mnuCColumns), "Cuelist Columns", 0, nullptr},
    {View, In | Check, ZEL_CMD(mnuColNum), "Cue Number", 0, nullptr},
    {View, In | Check, ZEL_CMD(mnuColLink), "Link To", 0, nullptr},
    {View, In | Check, ZEL_CMD(mnuColTime), "Time", 0, nullptr},
    {View, In | Check, ZEL_CMD(mnuColPage), "Page Number", 0, nullptr},
    {View, In | Check, ZEL_CMD(mnuColMem), "Memory State", 0, nullptr},
    {View, Check, ZEL_CMD(mnuQExpand), "&Expanded Cue List View", 0, nullptr},

    {Audio, Check, ZEL_CMD(mnuWave), "&Media Player", shift(Qt::Key_F5), nullptr},
    {Audio, Check, ZEL_CMD(mnuDsplayer), "&WavPlayer", shift(Qt::Key_F6), nullptr},
    {Audio, Check, ZEL_CMD(mnuDslist), "WavPlayer &Files", shift(Qt::Key_F7), nullptr},
    {Audio, 0, ZEL_CMD(mnuMediaFiles), "&Show Media Files", 0, "SHOWMEDIA2"},
    {Audio, 0, ZEL_CMD(mnuSnapshots), "WavPlayer Snapshots", 0, "CAMERA"},
    {Audio, 0, ZEL_CMD(mnuDSMixer), "WavPlayer Live Mi&xer", shift(Qt::Key_F8), "MIXER"},
    {Audio, 0, ZEL_CMD(mnuToneGen), "&Tone Generator", 0, "SINEWAVE"},
    {Audio, 0, ZEL_CMD(mnuWavMapper), "Player Name Setup", 0, "WAVMAPPER"},
    separator(Audio),
    {Audio, 0, ZEL_CMD(mnuPauseWav), "&Pause All WavPlayers", 0, "PAUSEALLWAV"},
    {Audio, 0, ZEL_CMD(mnuResumeWav), "&Resume All WavPlayers", 0, "RESUMEALLWAV"},
    {Audio, 0, ZEL_CMD(mnuStopDS), "Stop all Wave &Playback", 0, "STOPALLWAV"},
    {Audio, 0, ZEL_CMD(mnuCompFades), "&Complete Active Fades", 0, "COMPFADES"},
    {Audio, 0, ZEL_CMD(mnuFadeAll), "Fade and Stop All Audio", 0, "FADEALL"},

    {Midi, Check, ZEL_CMD(mnuControl), "MIDI &Command", shift(Qt::Key_F9), nullptr},
    {Midi, Check, ZEL_CMD(mnuShowControl), "MIDI &Show Control", shift(Qt::Key_F11),
     nullptr},
    {Midi, Check, ZEL_CMD(mnuMidiSeq), "MIDI Se&quence", 0, nullptr},
    {Midi, Check, ZEL_CMD(mnuSeqMan), "Sequence &Manager", shift(Qt::Key_F12), "SEQMANAGER"},
    {Midi, 0, ZEL_CMD(mnuCueTrigTable), "Cue &Trigger Map", 0, "MIDICUEMAP"},
    {Midi, 0, ZEL_CMD(mnuMap), "MIDI Ch&annel Setup", 0, "MAPPER"},
    {Midi, 0, ZEL_CMD(mnuKeyzone), "&Keyzone Explorer", 0, nullptr},
    {Midi, 0, ZEL_CMD(mnuMidiMonitor), "&Input Monitor", 0, "MONITOR"},
    {Midi, Check, ZEL_CMD(mnuTimecode), "Timeco&de Clock", 0, nullptr},
    {Midi, Check, ZEL_CMD(mnuMachineControl), "Machine Control", 0, nullptr},
    separator(Midi),
    {Midi, 0, ZEL_CMD(mnuFullNotesOff), "&Full Note Off Cycle", 0, nullptr},
    {Midi, 0, ZEL_CMD(mnuMIDIReset), "&Reset Controllers", 0, "RESET"},
    {Midi, 0, ZEL_CMD(mnuMIDInotesoff), "&All Notes Off", 0, "NOTESOFF2"},

    {Tools, 0, ZEL_CMD(mnuStopCurrent), "Stop &Current Action", 0, "STOPALL"},
    {Tools, 0, ZEL_CMD(mnuForceUpdate), "&Force Network File Update", 0, "NETWORK2"},
    {Tools, 0, ZEL_CMD(mnuSysLevel), "System Audio Level", 0, "BUSSREMAP"},
    {Tools, 0, ZEL_CMD(mnuOpLog), "Operations Log", 0, "OPLOG"},
    separator(Tools),
    {Tools, 0, ZEL_CMD(mnuSettings), "&Settings...", 0, "SETTINGS2"},

    // The Window menu ends with the list of open child windows, made when it opens.
    {Window, 0, ZEL_CMD(mnuTilevert), "Tile &Vertically", 0, "TILEVERT"},
    {Window, 0, ZEL_CMD(mnuTilehor), "Tile &Horizontally", 0, "TILEHOR"},
    {Window, 0, ZEL_CMD(mnuCascade), "&Cascade", 0, "CASCADE"},
    {Window, 0, ZEL_CMD(mnuClosewin), "Close &All", 0, "CLOSEALL"},

    {Help, 0, ZEL_CMD(mnuAbout), "&About Zel Show Control...", 0, "ABOUT"},

    {Q, 0, ZEL_CMD(mnuQadd), "Add Cue              Ctrl+A", 0, "PLUS2"},
    {Q, 0, ZEL_CMD(mnuQinsert), "Insert Cue           Ctrl+I", 0, "INSERT2"},
    separator(Q),
    {Q, 0, ZEL_CMD(mnuQstandby), "Standby Cue       F8", 0, "WARN2"},
    {Q, 0, ZEL_CMD(mnuQsendthis), "Send This Cue     F3", 0, nullptr},
    {Q, 0, ZEL_CMD(mnuQsendCue), "GO! This Cue       F4", 0, "GOCURRENT"},
    {Q, 0, ZEL_CMD(mnuQsendNext), "GO! Next Cue     F12", 0, "GO2"},
    {Q, 0, ZEL_CMD(mnuQNextAct), "GO! Next Act      F6", 0, nullptr},
    separator(Q),
    {Q, 0, ZEL_CMD(mnuQdelete), "Delete Cue", 0, "DELETE2"},
    separator(Q),
    {Q, 0, ZEL_CMD(mnuRefreshList), "Refresh List", 0, "REFRESH"},

    {QE, 0, ZEL_CMD(mnuQEdelete), "Delete Event", 0, "DELETE2"},

    {Hot, 0, ZEL_CMD(mnuHotAssign), "Assign Button...", 0, "HOTASSIGN"},
    {Hot, 0, ZEL_CMD(mnuHotClear), "Clear Assignment", 0, "DELETE2"},
    separator(Hot),
    {Hot, 0, ZEL_CMD(mnuPageUp), "Page +", 0, "PLUS2"},
    {Hot, 0, ZEL_CMD(mnuPageDown), "Page -", 0, "MINUS"},

    {Wavoverview, Sub, ZEL_CMD(mnuNumPlayers), "Number of Players", 0, "NUMPLAYERS"},
    {Wavoverview, In | Check, ZEL_CMD(mnuWav4), "4 Players", 0, nullptr},
    {Wavoverview, In | Check, ZEL_CMD(mnuWav8), "8 Players", 0, nullptr},
    {Wavoverview, In | Check, ZEL_CMD(mnuWav12), "12 Players", 0, nullptr},
    {Wavoverview, In | Check, ZEL_CMD(mnuWav16), "16 Players", 0, nullptr},
    {Wavoverview, Sub, ZEL_CMD(mnuListFont), "Window Font Size", 0, "FONTSIZE"},
    {Wavoverview, In | Check, ZEL_CMD(mnuList8), "8pt", 0, nullptr},
    {Wavoverview, In | Check, ZEL_CMD(mnuList10), "10pt", 0, nullptr},
    {Wavoverview, In | Check, ZEL_CMD(mnuList12), "12pt", 0, nullptr},
    {Wavoverview, In | Check, ZEL_CMD(mnuList14), "14pt", 0, nullptr},
    {Wavoverview, In | Check, ZEL_CMD(mnulist18), "18pt", 0, nullptr},
    separator(Wavoverview),
    {Wavoverview, Check, ZEL_CMD(mnuWavFadeProgress), "Progress Shows Fade", 0, nullptr},

    {Wavoverview2, 0, ZEL_CMD(mnuStopOver), "Stop Player", 0, "STOP"},
    {Wavoverview2, 0, ZEL_CMD(mnuPauseOver), "Pause/Resume Player", 0, "PAUSE"},
    separator(Wavoverview2),
    {Wavoverview2, 0, ZEL_CMD(mnuFadeOver), "Fade Out Player", 0, "FADEALL"},
    {Wavoverview2, 0, ZEL_CMD(mnuCancelFadeOver), "Cancel Fade", 0, nullptr},

    // The waveform viewer's items have no command here: the viewer works
    // from its own keys S, E and Z.
    {WavDisplay, Passive, ZEL_CMD(mnuWDStart), "Set as Start Point               S", 0, "WAVESTART"},
    {WavDisplay, Passive, ZEL_CMD(mnuWDend), "Set as End Point                 E", 0, "WAVEEND"},
    separator(WavDisplay),
    {WavDisplay, Passive, ZEL_CMD(mnuWDcursorStart), "Cursor to Start", 0, "CURSORSTART"},
    {WavDisplay, Passive, ZEL_CMD(mnuWDcursorEnd), "Cursor to End", 0, "CURSOREND"},
    {WavDisplay, Passive, ZEL_CMD(mnuWDjump), "Jump to Cursor", 0, "CURSORJUMP"},
    separator(WavDisplay),
    {WavDisplay, Passive, ZEL_CMD(mnuWDzoomSample), "Zoom to Sample Level        Z", 0, "MONITOR"},
};
#undef ZEL_CMD

// The pop-up menus in the order of Popup: control name and title.
struct PopupRow {
    const char* name;
    const char* title;
};
constexpr PopupRow kPopups[] = {{"mnuQ", "Cuelist"},         {"mnuQE", "Cuelist-Events"},
                                {"mnuHot", "Hot Scenes"},    {"mnuWavoverview", "WavOverview"},
                                {"mnuWavoverview2", "wavOverview2"}, {"mnuWavDisplay", "WavDisplay"}};
static_assert(std::size(kPopups) == kPopupCount);

// The toolbar from left to right: its command (Cmd::Count for a
// separator), its image's number in the toolbar's strip, the object name
// where it has one, the key of its picture and tooltip. Like a menu item, a
// button is unavailable while its command has no handler.
struct ButtonRow {
    Cmd cmd;
    int image;
    const char* name;
    const char* picture;
    const char* tooltip;
};
constexpr ButtonRow kGap{Cmd::Count, 0, nullptr, nullptr, nullptr};
constexpr ButtonRow kToolbar[] = {
    kGap,
    {Cmd::tbNewShow, 1, nullptr, "NEW2", "New Show"},
    {Cmd::tbOpenShow, 2, nullptr, "OPEN2", "Open a Saved Show"},
    {Cmd::tbSaveShow, 3, nullptr, "SAVE2", "Save Current Show"},
    kGap,
    {Cmd::tbPrintCueSheet, 4, nullptr, "PRINT", "Print Cue Sheet"},
    kGap,
    {Cmd::tbShowCuelist, 5, nullptr, "CUELIST", "Show Cuelist"},
    {Cmd::tbShowMidiCommand, 33, nullptr, "MIDICONTROL2", "Show MIDI Command"},
    {Cmd::tbShowNotepad, 7, nullptr, "NOTEPAD", "Show Notepad"},
    {Cmd::tbShowMediaPlayer, 8, nullptr, "MEDIAPLAYER", "Show Media Player"},
    {Cmd::tbShowWavPlayer, 9, nullptr, "WAVPLAYER", "Show WavPlayer"},
    {Cmd::tbShowMessaging, 10, "NETWORK", "NETWORK2", "Show Network Messaging"},
    {Cmd::tbShowCdPlayer, 11, nullptr, "CDPLAYER", "Show CD Player"},
    {Cmd::tbShowWavMixer, 20, nullptr, "MIXER", "Show WavMixer"},
    kGap,
    {Cmd::tbSettings, 13, nullptr, "SETTINGS2", "Configure Settings"},
    kGap,
    {Cmd::tbRecordSequence, 29, "RECORDSEQ", "RECORD", "Record New MIDI Sequence"},
    kGap,
    {Cmd::tbPauseAll, 27, nullptr, "PAUSEALL3", "Pause all Playing WavPlayers"},
    {Cmd::tbResumeAll, 24, nullptr, "RESUMEALL", "Resume all Paused WavPlayers"},
    {Cmd::tbStopAll, 28, nullptr, "STOPALL2", "Stop all WavPlayers"},
    {Cmd::tbCompleteFades, 32, nullptr, "COMFADES2", "Complete All Active Fades"},
    {Cmd::tbRewindAll, 38, nullptr, "RWNALL", "Rewind All Players"},
    {Cmd::tbForwardAll, 39, nullptr, "FWDALL", "Forward All Players"},
    {Cmd::tbSnapshot, 40, nullptr, "CAMERA", "Players State Snapshot"},
    {Cmd::tbFadeAll, 41, nullptr, "FADEALL", "Fade and Stop All Players"},
    kGap,
    {Cmd::tbTopOfShow, 21, nullptr, "RESTART2", "Top of Show"},
    {Cmd::tbSendCurrentCue, 14, nullptr, "GOCURRENT", "Send Current Cue"},
    {Cmd::tbGo, 15, nullptr, "GO2", "GO! Next Cue"},
    kGap,
    {Cmd::tbStopCurrent, 17, nullptr, "STOPALL", "Stop Current Action"},
    {Cmd::tbNotesOff, 23, nullptr, "NOTESOFF2", "All Notes Off"},
    {Cmd::tbDisableTriggers, 35, "DISTRIG", "ENTRIGGERS", "Disable Incoming MIDI Triggers"},
    {Cmd::tbMute, 37, "MUTEOUT", "MUTEOFF", "Mute System Audio"},
    kGap,
};
static_assert(std::size(kToolbar) == 38);

// The wind buttons work while held (see WindButton), not through a command:
// they are usable without a handler.
constexpr Cmd kHeldButtons[] = {Cmd::tbRewindAll, Cmd::tbForwardAll};

// Buttons that show their command's tick by picture and tooltip: ticked,
// then unticked. Until the first change they keep the row's tooltip.
struct TickPicture {
    Cmd cmd;
    const char* onPicture;
    const char* onTip;
    const char* offPicture;
    const char* offTip;
};
constexpr TickPicture kTickPictures[] = {
    {Cmd::tbDisableTriggers, "DISTRIGGERS", "Enable incoming MIDI Triggers", "ENTRIGGERS",
     "Disable incoming MIDI Triggers"},
    {Cmd::tbMute, "MUTEON", "Un-Mute Audio Outputs", "MUTEOFF", "Mute Audio Outputs"},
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
    buildToolbar();
    autoSaveTimer_ = platform().timers().createPeriodic();
    autoSaveTimer_->setInterval(60000);
    autoSaveTimer_->setHandler([this] {
        if (autoSave_) autoSave_();
    });
    installShowCommands();
    // Every item shows its command as the table has it, now and on every
    // change: bound or not, enabled, ticked.
    commandsKey_ = commands().addObserver([this](Cmd c) { mirror(c); });
    for (std::size_t i = 0; i < kCommandCount; ++i) mirror(static_cast<Cmd>(i));
}

Zel::~Zel() { commands().removeObserver(commandsKey_); }

// ---- Items -----------------------------------------------------------------

QAction* Zel::action(Cmd command) const {
    const auto i = static_cast<std::size_t>(command);
    if (i >= actions_.size() || !actions_[i])
        throw std::out_of_range("the main window has no item for command " + std::to_string(i));
    return actions_[i];
}

QMenu* Zel::popupMenu(Popup menu) {
    const auto i = static_cast<std::size_t>(menu);
    if (i >= popups_.size() || !popups_[i])
        throw std::out_of_range("the main window has no pop-up menu " + std::to_string(i));
    return popups_[i];
}

bool Zel::itemAvailable(const QAction* a) const { return !a->property(kUnavailable).toBool(); }

void Zel::mirror(Cmd command) {
    const auto i = static_cast<std::size_t>(command);
    if (i >= actions_.size() || !actions_[i]) return;
    QAction* a = actions_[i];
    const CommandTable& table = commands();
    const bool available = table.bound(command) || a->property(kFixed).toBool();
    a->setProperty(kUnavailable, !available);
    a->setEnabled(available && table.enabled(command));
    // A checkable item has toggled itself when chosen; the table says
    // whether it is ticked.
    a->setChecked(table.ticked(command));
    for (const TickPicture& t : kTickPictures) {
        if (t.cmd != command) continue;
        const bool on = table.ticked(command);
        const QString picture = QString::fromLatin1(on ? t.onPicture : t.offPicture);
        if (a->property(kPictureKey).toString() == picture) continue;
        a->setIcon(menuIcon(picture));
        a->setProperty(kPictureKey, picture);
        a->setToolTip(QString::fromLatin1(on ? t.onTip : t.offTip));
    }
}

void Zel::runCommand(Cmd command) {
    const QPointer<Zel> self(this);
    commands().run(command);
    // Whatever the command did, the item shows the table (it may have
    // toggled itself, or the command failed before setting its tick).
    if (self) mirror(command);
}

void Zel::bind(Cmd command, QAction* a) {
    const auto i = static_cast<std::size_t>(command);
    if (i >= actions_.size() || actions_[i])
        throw std::logic_error("menu command " + std::to_string(i) + " bound twice or out of range");
    actions_[i] = a;
}

namespace {
// Lets an item's shortcut fire only while the operator could choose the
// item from the menus: Qt fires it even when only its menu is disabled or
// hidden.
class ShortcutGate : public QObject {
public:
    explicit ShortcutGate(Zel* main) : QObject(main), main_(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        auto* a = qobject_cast<QAction*>(watched);
        return a && !main_->itemChoosable(a);
    }

private:
    Zel* main_;
};
}  // namespace

bool Zel::itemChoosable(const QAction* a) const {
    // Up from the item through each menu's entry in the menu above it.
    for (int depth = 0; a && depth < 8; ++depth) {
        if (!a->isEnabled() || !a->isVisible()) return false;
        const QMenu* holder = nullptr;
        for (QObject* o : a->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o)) holder = m;
        if (!holder) return !a->associatedObjects().isEmpty();
        a = holder->menuAction();
    }
    return false;
}

void Zel::connectCommand(QAction* a, Cmd command) {
    connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
}

void Zel::buildMenus() {
    for (std::size_t i = 0; i < kPopupCount; ++i) {
        popups_[i] = new QMenu(QString::fromLatin1(kPopups[i].title), this);
        popups_[i]->setObjectName(QString::fromLatin1(kPopups[i].name));
    }
    const auto top = topMenus();
    static_assert(std::tuple_size_v<decltype(top)> == kTopMenuCount);
    const auto hostMenu = [&](Host h) {
        const auto i = static_cast<std::size_t>(h);
        return i < kTopMenuCount ? top[i] : popups_[i - kTopMenuCount];
    };
    // The submenu opened last in each menu.
    std::array<QMenu*, kTopMenuCount + kPopupCount> open{};
    auto* gate = new ShortcutGate(this);
    for (const MenuRow& r : kMenuRows) {
        const auto h = static_cast<std::size_t>(r.host);
        QMenu* menu = (r.flags & In) ? open[h] : hostMenu(r.host);
        if (!menu) throw std::logic_error("a menu row marked In comes before any submenu of its menu");
        if (r.flags & Sep) {
            menu->addSeparator()->setVisible(!(r.flags & Hidden));
            continue;
        }
        const QString name = QString::fromLatin1(r.name);
        if (r.flags & Sub) {
            QMenu* sub = menu->addMenu(QString::fromLatin1(r.caption));
            sub->setObjectName(name);
            sub->menuAction()->setObjectName(name);
            sub->menuAction()->setProperty(kFixed, true);
            bind(r.cmd, sub->menuAction());
            open[h] = sub;
            continue;
        }
        auto* a = new QAction(QString::fromLatin1(r.caption), menu);
        a->setObjectName(name);
        menu->addAction(a);
        if (r.flags & Hidden) a->setVisible(false);
        bind(r.cmd, a);
        if (r.flags & Passive) {
            a->setProperty(kFixed, true);
            continue;
        }
        a->setShortcut(r.shortcut ? QKeySequence(r.shortcut) : QKeySequence());
        // Each of the menus' keys acts once per press, however long it is held.
        a->setAutoRepeat(false);
        if (r.shortcut) a->installEventFilter(gate);
        a->setCheckable(r.flags & Check);
        connectCommand(a, r.cmd);
    }
    connect(mnuWindow, &QMenu::aboutToShow, this, &Zel::rebuildWindowList);
}

void Zel::buildToolbar() {
    Toolbar1->setIconSize(QSize(16, 16));
    for (const ButtonRow& b : kToolbar) {
        if (b.cmd == Cmd::Count) {
            Toolbar1->addSeparator();
            continue;
        }
        QAction* a = Toolbar1->addAction(menuIcon(QString::fromLatin1(b.picture)), QString::fromLatin1(b.tooltip));
        a->setToolTip(QString::fromLatin1(b.tooltip));
        a->setProperty(kPictureKey, QString::fromLatin1(b.picture));
        if (b.name) a->setObjectName(QString::fromLatin1(b.name));
        bind(b.cmd, a);
        if (std::find(std::begin(kHeldButtons), std::end(kHeldButtons), b.cmd) != std::end(kHeldButtons))
            a->setProperty(kFixed, true);
        else
            connectCommand(a, b.cmd);
    }
    bindWindButton(Cmd::tbRewindAll, false);
    bindWindButton(Cmd::tbForwardAll, true);
    // The network lamp: a caption on a coloured face with no action of its
    // own. It is the bar's last item, so it stands after the last button
    // whatever width the buttons take with this desktop's pictures and font
    // (a fixed place put it over them), and a bar too narrow for it takes
    // it into its overflow with the buttons that do not fit.
    online = new QPushButton(QStringLiteral("ONLINE"));
    online->setObjectName(QStringLiteral("online"));
    QFont f(QStringLiteral("Arial Narrow"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    online->setFont(f);
    online->setMinimumSize(795 / kTwipsPerPixel, 270 / kTwipsPerPixel);
    online->setMaximumHeight(270 / kTwipsPerPixel);
    online->setFocusPolicy(Qt::NoFocus);
    online->setAutoFillBackground(true);
    onlineLamp_ = Toolbar1->addWidget(online);
    onlineLamp_->setObjectName(QStringLiteral("onlineLamp"));
    setOnlineLamp(false, QStringLiteral("ONLINE"), 0x0080FFFFu);
}

namespace {

// A wind button winds while it is held: its press starts the wind and the
// release of that press ends it wherever the pointer is then (a button's
// own released signal comes when the pointer leaves it).
class WindButton : public QObject {
public:
    WindButton(QWidget* button, bool forward) : QObject(button), forward_(forward) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::MouseButtonPress;
        if (!press && event->type() != QEvent::MouseButtonRelease) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        if (press) {
            if (static_cast<QWidget*>(watched)->isEnabled() && !winding_) {
                winding_ = true;
                attempt([&] {
                    if (forward_) win<IDSplayer>().searchforward();
                    else win<IDSplayer>().searchBack();
                });
            }
        } else if (winding_) {
            winding_ = false;
            attempt([] { win<IDSplayer>().StopSearch(); });
        }
        return false;
    }

private:
    bool forward_;
    bool winding_ = false;
};

}  // namespace

void Zel::bindWindButton(Cmd command, bool forward) {
    QAction* a = action(command);
    if (QWidget* button = Toolbar1->widgetForAction(a)) new WindButton(button, forward);
}

void Zel::setOnlineLamp(bool visible, const QString& caption, quint32 backColour) {
    online->setText(caption);
    QPalette pal = online->palette();
    pal.setColor(QPalette::Button, colourFromShow(static_cast<std::int32_t>(backColour)));
    online->setPalette(pal);
    // The bar shows and hides the widget of its item.
    onlineLamp_->setVisible(visible);
}

// ---- Pictures --------------------------------------------------------------

QIcon Zel::menuIcon(const QString& key) const {
    auto it = menuicons_.constFind(key);
    if (it != menuicons_.constEnd()) return *it;
    QIcon icon;
    const QString themed = themePictureFor(key);
    if (!themed.isEmpty()) {
        useDesktopIconTheme();
        icon = QIcon::fromTheme(themed);
        if (QIcon small = smallCopyOfLargeThemePicture(icon, themed); !small.isNull()) icon = small;
    }
    QStyle::StandardPixmap sp = standardPictureFor(key);
    if (icon.isNull() && sp != QStyle::SP_CustomBase) icon = style()->standardIcon(sp);
    if (icon.isNull()) {
        QString label = key;
        label.remove(QRegularExpression(QStringLiteral("[0-9]")));
        icon = generatedIcon(key, label.left(label.size() > 6 ? 2 : 1));
    }
    const_cast<Zel*>(this)->menuicons_.insert(key, icon);
    return icon;
}

void Zel::installMenuIcons() {
    for (const MenuRow& r : kMenuRows)
        if (r.picture) action(r.cmd)->setIcon(menuIcon(QString::fromLatin1(r.picture)));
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
        emit showEvents().mainWindowLoaded();
        const RegistrySettings& st = settings();
        commands().setTicked(Cmd::mnuAutoSave, st.allowBackup);
        autoSaveTimer_->setEnabled(st.allowBackup);
        setWindowTitle(zel::show().appTitle + QStringLiteral(" [") + zel::show().showPath + QStringLiteral("] "));
        // Attaches the title-bar control, as it is re-attached after every
        // message box.
        declarations::attachTitleBar();
        installMenuIcons();
        skinToolbar();
    } catch (...) {
        logSkipped();
        attempt([] {
            declarations::msgBox(QStringLiteral("Unable to create default layout!"), MsgIcon::Critical,
                                 MsgButtons::OK, QStringLiteral("Zel Show Control"));
        });
    }
}

// ---- Menu states -----------------------------------------------------------

namespace {
// The File menu's items that need a show.
constexpr Cmd kShowItems[] = {Cmd::mnuSave,     Cmd::mnuSaveas, Cmd::mnuCopyAudio,
                              Cmd::mnuValidate, Cmd::mnuClose,  Cmd::mnuPrint};
}  // namespace

// Each button follows the show as well as the bar: unfreezing the tools
// after a dialog enables the bar again, and with no show open every button
// must stay dark (New and Open are in the File menu).
void Zel::setToolbarForShow(bool showOpen) {
    for (const ButtonRow& b : kToolbar) {
        if (b.cmd == Cmd::Count) continue;
        attempt([&] { commands().setEnabled(b.cmd, showOpen); });
    }
}

void Zel::setShowMenus() {
    attempt([&] { mnuView->menuAction()->setVisible(true); });
    attempt([&] { mnuCue->menuAction()->setVisible(true); });
    attempt([&] { setMenuEnabled(mnuCue, true); });
    attempt([&] { mnuWindow->menuAction()->setVisible(true); });
    attempt([&] { mnuAudio->menuAction()->setVisible(true); });
    attempt([&] { mnuMidi->menuAction()->setVisible(true); });
    for (Cmd c : kShowItems) attempt([&] { commands().setEnabled(c, true); });
    attempt([&] { Toolbar1->setEnabled(true); });
    setToolbarForShow(true);
}

void Zel::setNoShowMenus() {
    attempt([&] { mnuView->menuAction()->setVisible(false); });
    attempt([&] { mnuCue->menuAction()->setVisible(false); });
    attempt([&] { setMenuEnabled(mnuCue, false); });
    attempt([&] { mnuWindow->menuAction()->setVisible(false); });
    attempt([&] { mnuAudio->menuAction()->setVisible(false); });
    attempt([&] { mnuMidi->menuAction()->setVisible(false); });
    for (Cmd c : kShowItems) attempt([&] { commands().setEnabled(c, false); });
    attempt([&] { Toolbar1->setEnabled(false); });
    setToolbarForShow(false);
}

// ---- Show windows ----------------------------------------------------------

namespace {
// The show's main windows: closing them only hides them, they stay loaded
// with their contents.
constexpr WindowId kKept[] = {WindowId::DSplayer, WindowId::WavPlayer, WindowId::MIDIControl,
                              WindowId::MSC,      WindowId::network,   WindowId::Comments,
                              WindowId::timecode, WindowId::midiSeq,   WindowId::clist,
                              WindowId::serial,   WindowId::extTrig};
}  // namespace

void Zel::closeShowWindows() {
    WindowRegistry& reg = registry();
    for (WindowId id : kKept) attempt([&] { reg.hideFrame(id); });
    attempt([&] { setMenuEnabled(mnuCue, false); });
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
    // Each room unticks the items of its windows.
    emit showEvents().windowsClosed();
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

// ---- Backup and GO ---------------------------------------------------------

void Zel::mnuAutoSave_Click() {
    RegistrySettings& st = settings();
    st.allowBackup = !st.allowBackup;
    backupTicks = 0;
    commands().setTicked(Cmd::mnuAutoSave, st.allowBackup);
    autoSaveTimer_->setEnabled(st.allowBackup);
}

// ---- Window menu -----------------------------------------------------------

namespace {

using FrameLimits = MainWindowBase::FrameLimits;

// Asks a frame that did not take its place for smaller sizes of the same
// proportion until it lies within the place: the size it settles at, or
// none after a few tries.
std::optional<QSize> fitInto(QMdiSubWindow* s, const QRect& place) {
    QSize asked = place.size();
    for (int tries = 0; tries < 4; ++tries) {
        const QSize took = s->size();
        if (took.width() <= place.width() && took.height() <= place.height()) return took;
        const double scale = std::min(static_cast<double>(place.width()) / took.width(),
                                      static_cast<double>(place.height()) / took.height());
        asked = QSize(std::max(1, static_cast<int>(asked.width() * scale)),
                      std::max(1, static_cast<int>(asked.height() * scale)));
        s->setGeometry(QRect(place.topLeft(), asked));
    }
    return std::nullopt;
}

}  // namespace

void Zel::tile(bool sideBySide) {
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdiArea()->subWindowList())
        if (s->isVisible() && !s->isMinimized()) subs << s;
    if (subs.isEmpty()) return;
    for (QMdiSubWindow* s : subs)
        if (s->isMaximized()) s->showNormal();
    const QSize area = mdiArea()->viewport()->size();
    std::vector<FrameLimits> limits;
    std::vector<QSize> before;
    // Where they cannot all lie apart, the cue list (where the operator
    // fires GO) is kept clear of the others.
    std::optional<std::size_t> cueList;
    // Where tiles must overlap, each later one starts at least a title bar
    // further on, so the start of every title bar stays uncovered.
    int step = 1;
    for (QMdiSubWindow* s : subs) {
        // No less than the room in which it shows what it is for; a
        // display that keeps its own shape just that (grown, it would take
        // its shape in the place and leave the rest of it empty).
        FrameLimits f = frameLimits(s);
        f.least = roomToShow(s);
        const auto* w = qobject_cast<const ToolWindow*>(s->widget());
        f.most = w && w->tiledSize().isValid() ? f.least : f.most.expandedTo(f.least);
        if (w && w->windowId() == WindowId::clist && !cueList) cueList = limits.size();
        limits.push_back(f);
        before.push_back(s->size());
        step = std::max(step, s->contentsMargins().top());
    }
    // A window that keeps a shape of its own as it is resized (its width
    // follows its height) takes its place as far as its shape lets it: made
    // smaller, its shape kept, where it would reach past the place. It is
    // then taken at the size it took (where that does not fit or is below
    // its least size, at the size it had), and the tiles are laid out again
    // around it.
    for (int round = 0; round < 3; ++round) {
        std::vector<TileLimits> l;
        for (const FrameLimits& f : limits) {
            if (sideBySide)
                l.push_back({f.least.width(), f.most.width(), f.least.height(), f.most.height()});
            else
                l.push_back({f.least.height(), f.most.height(), f.least.width(), f.most.width()});
        }
        const std::vector<QRect> rects =
            tileRects(l, sideBySide ? area.width() : area.height(), sideBySide ? area.height() : area.width(), step,
                      cueList);
        bool refused = false;
        for (int i = 0; i < subs.size(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            const QRect r = rects[at];
            const QRect placed = sideBySide ? r : QRect(r.y(), r.x(), r.height(), r.width());
            QMdiSubWindow* s = subs[i];
            s->setGeometry(placed);
            if (s->size() == placed.size() || keepsItsSize(s)) continue;
            const std::optional<QSize> fitted = fitInto(s, placed);
            const QSize least = limits[at].least;
            const bool fits = fitted && fitted->width() >= least.width() && fitted->height() >= least.height();
            const QSize kept = fits ? *fitted : before[at].expandedTo(least);
            limits[at] = {kept, kept};
            s->resize(kept);
            refused = true;
        }
        if (!refused) break;
    }
    // Overlapping tiles are stacked in the order they are laid, each in
    // front of those before it (the active one too, as Cascade does), which
    // leaves every title bar's start in sight.
    bool overlap = false;
    for (int i = 0; i < subs.size(); ++i)
        for (int j = i + 1; j < subs.size(); ++j)
            overlap = overlap || subs[i]->geometry().intersects(subs[j]->geometry());
    if (!overlap) return;
    QList<QMdiSubWindow*> order = subs;
    std::stable_sort(order.begin(), order.end(), [&](const QMdiSubWindow* a, const QMdiSubWindow* b) {
        const QPoint pa = a->pos(), pb = b->pos();
        return sideBySide ? std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y())
                          : std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    for (QMdiSubWindow* s : order) raiseChild(s);
}

void Zel::mnuTilevert_Click() { tile(true); }
void Zel::mnuTilehor_Click() { tile(false); }

// Cascading moves the windows, each a title bar's height further down and
// to the right, and keeps their sizes: one below its least size grows to
// it, one larger than the area shrinks to the area where it can. A window
// that would reach past the area starts a new run at the top left.
void Zel::mnuCascade_Click() {
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdiArea()->subWindowList())
        if (s->isVisible() && !s->isMinimized()) subs << s;
    const QSize area = mdiArea()->viewport()->size();
    int step = 0;
    for (QMdiSubWindow* s : subs) step = std::max(step, s->contentsMargins().top());
    step = std::max(step, 1);
    QPoint at(0, 0);
    for (QMdiSubWindow* s : subs) {
        if (s->isMaximized()) s->showNormal();
        const QSize least = frameLimits(s).least;
        const QSize size = keepsItsSize(s) ? least : s->size().expandedTo(least).boundedTo(area).expandedTo(least);
        if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height()) at = QPoint(0, 0);
        s->setGeometry(QRect(at, size));
        raiseChild(s);
        at += QPoint(step, step);
    }
}
// Close All is the show's own close: the windows that belong to no show
// (the simple GO button, machine control, the snapshot list, ...) stay.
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
            if (!target) return;
            // A window its own menu shows without the focus comes in front
            // the same way here: the show's keys stay where they were.
            const auto* w = qobject_cast<const ToolWindow*>(target->widget());
            if (w && registry().keepsKeysAway(w->windowId())) {
                bringIntoViewInactive(target, keptFront());
                return;
            }
            // Its keys go where its shortcut would send them, never back to
            // the button the operator last clicked in it.
            if (w) registry().focusWindow(w->windowId());
            else mdiArea()->setActiveSubWindow(target);
            // The active window too, when one shown without the focus stands in front of it.
            raiseChild(target);
        });
        windowList_ << a;
    }
}

// ---- Save and exit ---------------------------------------------------------

void Zel::setSaveShowHandler(SaveShowHandler handler) { saveShow_ = std::move(handler); }

bool Zel::mnuSave_Click() {
    if (!saveShow_) return false;
    return saveShow_();
}

void Zel::mnuQuit_Click() { close(); }

bool Zel::askExit() {
    const QString title = QStringLiteral("Exit Zel Show Control");
    WindowRegistry& reg = registry();
    if (!zel::show().showTitle.isEmpty()) {
        // Cancel by default: a Space or an Enter meant for the show (after an
        // Alt+F4 that found no box to close) must not end it.
        MsgAnswer a = declarations::msgBox(QStringLiteral("Do you want to save ") + zel::show().showTitle +
                                               QStringLiteral("?"),
                                           MsgIcon::Question, MsgButtons::YesNoCancel, title, MsgAnswer::Cancel);
        if (a == MsgAnswer::Yes) {
            // The program closes only once the show is in its file: a Save
            // As that is cancelled, a refused overwrite or a failed write
            // keeps it running with the show open, as Cancel does.
            bool saved = false;
            attempt([&] { saved = mnuSave_Click(); });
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
    // No by default, for the same reason: a stray key must not end the program.
    MsgAnswer a = declarations::msgBox(QStringLiteral("Are you sure you want to exit Zel?"), MsgIcon::Question,
                                       MsgButtons::YesNo, title, MsgAnswer::No);
    if (a != MsgAnswer::Yes) return false;
    reg.appClosing = true;
    return true;
}

bool Zel::dismissInsteadOfClose() {
    // The sequence editor is the exception: its close asks about its
    // sequence, and once that let it close, the program's close goes on to
    // the exit question, as Quit's does.
    const bool editorWasOpen = sequenceEditorOpen();
    return dismissDialog() && (!editorWasOpen || sequenceEditorOpen());
}

bool Zel::sequenceEditorOpen() {
    bool open = false;
    attempt([&] { open = registry().componentCreated(WindowId::SeqEdit) && win<ISeqEdit>().editorMode() != 0; });
    return open;
}

bool Zel::sequenceEditorAgreesToClose() {
    if (!registry().componentCreated(WindowId::SeqEdit)) return true;
    return win<ISeqEdit>().closeRequest();
}

bool Zel::childrenAgreeToClose() {
    // The sequence editor asks about its changed sequence and closes on its
    // own: its window always leaves the close event to it, so it is asked
    // through the editor, not through the event.
    if (!sequenceEditorAgreesToClose()) return false;
    // Every other child is asked before any closes, so a refusal leaves them
    // all as they were.
    WindowRegistry& reg = registry();
    for (int i = 0; i < kWindowCount; ++i) {
        if (static_cast<WindowId>(i) == WindowId::SeqEdit) continue;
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
    // The MIDI output ports are closed where their owner exists.
    attempt([&] {
        if (reg.componentCreated(WindowId::midiout)) win<Imidiout>().closeMIDI();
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
    writeLog("zel.ui", LogLevel::Info, QStringLiteral("Shutdown: the ports are closed and the settings stored"));
}

void Zel::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    WindowRegistry& reg = registry();
    if (endingUnasked_) {
        // No one is there to answer: neither the program nor a child asks.
        reg.appClosing = true;
    } else {
        // The window manager's close with a dialog up in the work area is
        // that dialog's Cancel, not the program's exit. (Quit comes as the
        // program's own close, which is not spontaneous.)
        if (event->spontaneous() && dismissInsteadOfClose()) {
            event->ignore();
            return;
        }
        bool mayClose = false;
        try {
            mayClose = askExit();
        } catch (...) {
            logSkipped();
            mayClose = false;
        }
        if (!mayClose) {
            event->ignore();
            return;
        }
        // The operator was asked: a copy recorded earlier in this run (a
        // session's end that was cancelled after all) is not news at the next start.
        attempt([] { keptCopy::forgetRecorded(); });
    }
    if (!endingUnasked_ && !childrenAgreeToClose()) {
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
