#include "app/wiring.h"
#include "audio/engine/zeldsound.h"
#include "core/lifecycle.h"
#include "core/mainwindowbase.h"
#include "core/windowregistry.h"
#include "core/windows.h"
#include "platform/boundedcall.h"
#include "platform/brokenpipes.h"
#include "platform/guiprompter.h"
#include "platform/heldkeys.h"
#include "platform/instancelock.h"
#include "platform/platform.h"
#include "platform/realtime.h"
#include "ui/sessionend.h"
#include "ui/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    // First of all: a signal from here on waits for the program to end its
    // own way, once its windows can (SessionEnd reads it).
    zel::SessionEnd::catchEndSignals();
    // Before any thread starts: a write to a broken connection is an error
    // its owner handles, never the end of the process.
    zel::ignoreBrokenPipes();
    // Before anything is allocated, so that a GO never waits for new pages.
    zel::keepFreedMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zel Show Control"));
    QApplication::setOrganizationName(QStringLiteral("Zel"));
    // A held key is one press, in every window.
    const zel::HeldKeys heldKeys(app);

    zel::installWindows(app);
    std::unique_ptr<zel::Platform> platform =
        zel::Platform::createReal([]() -> QWidget* { return zel::registry().loadedMainWindow(); });
    zel::Platform::install(platform.get());
    zel::registerSubsystems(zel::registry());
    // From here a logout, a shutdown or a signal ends the program through
    // the main window, which keeps the show's edits.
    zel::SessionEnd sessionEnd;

    zel::Startup::StartOptions options;
    options.lockFolder = zel::InstanceLock::defaultFolder();
    options.programFolder = zel::userDataFolder();
    options.arguments = QCoreApplication::arguments().mid(1);
    int rc = 1;
    const bool started = zel::Startup::startApplication(options);
    if (zel::SessionEnd::requestedEnd()) {
        // A signal came while the start ran: it stopped there.
        rc = sessionEnd.endStart(started);
    } else if (started) {
        sessionEnd.enteringMainLoop();
        rc = app.exec();
    }
    {
        // Quit ends the program even while a sound or MIDI server hangs: a
        // client close gives up after half a second, and whatever else waits
        // for such a server is given up on at this deadline.
        const zel::ExitDeadline deadline(std::chrono::milliseconds(1500), rc);
        // The devices close while their sound system is still there.
        zel::ZelDSound::releaseSoundRoot();
        zel::registry().reset();
        zel::Startup::releaseInstanceLock();
        zel::Platform::install(nullptr);
        platform.reset();
    }
    // A close left running holds libjack's state: the process does not wait for it.
    if (zel::callsLeftRunning() > 0) zel::endProcessNow(rc);
    return rc;
}
