#include "ui/startup.h"

#include "core/declarations.h"
#include "core/keptcopy.h"
#include "core/lifecycle.h"
#include "core/mainwindowbase.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "api/idsplayer.h"
#include "api/isplash.h"
#include "audio/mixing/overview.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/instancelock.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "ui/sessionend.h"
#include "ui/zel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <span>

namespace zel::Startup {

namespace {

std::unique_ptr<InstanceLock>& instanceLock() {
    static std::unique_ptr<InstanceLock> lock;
    return lock;
}

QString& commandLinePath() {
    static QString path;
    return path;
}

}  // namespace

const QString& commandLineShowPath() { return commandLinePath(); }

void releaseInstanceLock() { instanceLock().reset(); }

void resetStartState() {
    instanceLock().reset();
    commandLinePath().clear();
}

namespace {

// A signal read between two steps (events are processed on the way) asked
// for the end, or the session manager ordered it: the start goes no
// further. Either is read only where events run (the splash drawn, a box
// of the settings, the sound engine's start, a window loaded).
struct EndRequested {};
void stopIfEnding() {
    if (SessionEnd::stopsAt("the start")) throw EndRequested{};
}

}  // namespace

bool startApplication(const StartOptions& options) {
    QCoreApplication::processEvents();
    if (SessionEnd::requestedEnd()) return false;
    std::unique_ptr<InstanceLock> lock = InstanceLock::acquire(options.lockFolder);
    if (!lock) {
        // No main window yet, so no wrappers around the box.
        platform().prompter().messageBox(QStringLiteral("Zel Load Error"), QStringLiteral("Zel already running!"),
                                         MsgIcon::Critical, MsgButtons::OK);
        return false;
    }
    const char* step = "the splash";
    try {
        instanceLock() = std::move(lock);
        programFolder() = options.programFolder;
        commandLinePath() = showPathFromCommandLine(options.arguments);
        Show& s = show();
        s.showPath = defaultShowPath();
        s.showTitle = QString::fromLatin1(kNewShowTitle);
        Isplash& splash = win<Isplash>();
        QCoreApplication::processEvents();
        stopIfEnding();
        s.appTitle = QString::fromLatin1(kAppTitle);
        s.playerCount = kPlayerCount;
        s.seqPlayerCount = kSeqPlayerCount;
        step = "the settings";
        registrycontrols::loadGeneralSettings();
        registrycontrols::loadAppearanceSettings();
        registrycontrols::loadNetworkSettings();
        stopIfEnding();
        step = "the empty show";
        startup::initShowArrays(s);
        startup::initShowSettings(s);
        stopIfEnding();
        step = "the sound engine";
        // The engine opens its device on the main window, which loads it
        // (hidden) with the settings, the caption stem and the show path above.
        registry().mainWindow();
        startup::initAudioOutputs(s);
        stopIfEnding();
        step = "the network list";
        Dictionary<QString>& machines = connectedMachines();
        machines.removeAll();
        machines.add(QStringLiteral("AA"), QStringLiteral("Connected machines"));
        step = "the wave players";
        win<IDSplayer>().dsplayerload();
        s.playersShown = 8;
        s.listFontSize = 10.0f;
        stopIfEnding();
        splash.arm();
        return true;
    } catch (const EndRequested&) {
        instanceLock().reset();
        return false;
    } catch (...) {
        logSkipped();
        // A half-started program would only mislead: say where it stopped and end.
        platform().prompter().messageBox(
            QStringLiteral("Zel Load Error"),
            QStringLiteral("Zel could not start: failure while setting up ") + QString::fromLatin1(step) +
                QStringLiteral("."),
            MsgIcon::Critical, MsgButtons::OK);
        instanceLock().reset();
        return false;
    }
}

void checkViewMenus() { tickOverviewMenus(); }

bool openCommandLineShow() {
    const QString path = commandLineShowPath();
    if (path.isEmpty()) return false;
    // Whether it opens or not, the lifecycle has reported it; the last show
    // is not reopened either way.
    registry().main<Zel>()->openShowAt(path, true);
    return true;
}

void reopenLastShow() {
    RegistrySettings& st = settings();
    if (st.recentFile1.isEmpty() || !st.optionsLoadStartup || !st.recentOpen) return;
    try {
        const QFileInfo last(st.recentFile1);
        if (last.isFile() && !last.isHidden()) {
            registry().main<Zel>()->openShowAt(st.recentFile1, true);
        } else {
            declarations::msgBox(QStringLiteral("Last Show File moved or corrupt!"), MsgIcon::Exclamation,
                                 MsgButtons::OK, QStringLiteral("Load Show"));
            st.recentOpen = false;
        }
    } catch (...) {
        logSkipped();
        declarations::msgBox(QStringLiteral("Previous Show Path unavailable!"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("File Error"));
    }
}

void tellKeptCopy() {
    const QStringList paths = keptCopy::takeRecorded();
    if (paths.isEmpty()) return;
    const bool sequence = std::any_of(paths.begin(), paths.end(), [](const QString& p) {
        return p.endsWith(QStringLiteral(".zms"), Qt::CaseInsensitive);
    });
    const QString where = sequence ? QStringLiteral(" A kept sequence is opened in the Sequence Manager.") : QString();
    const QString text =
        paths.size() == 1
            ? QStringLiteral("Zel was last ended without a chance to ask; the unsaved edits were kept in %1. Open "
                             "that file to go on with them.%2")
                  .arg(paths.front(), where)
            : QStringLiteral("Zel was ended without a chance to ask; the unsaved edits were kept in these files: %1. "
                             "Open them to go on with them.%2")
                  .arg(paths.join(QStringLiteral("; ")), where);
    writeLog("zel.ui", LogLevel::Info, text);
    keptCopy::tellNamed(paths, QStringLiteral("Unsaved edits kept"), text);
}

}  // namespace zel::Startup
