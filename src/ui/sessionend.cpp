#include "ui/sessionend.h"

#include "core/windowregistry.h"
#include "platform/boundedcall.h"
#include "platform/log.h"
#include "ui/sessionlink.h"
#include "ui/startup.h"
#include "ui/zel.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace zel {

namespace {

constexpr std::array kEndSignals{SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the UI thread: [0] read, [1] written.
int endSignalPipe[2] = {-1, -1};
// Why the pipe could not be made, told once a log can say it.
int endSignalPipeError = 0;

// Async-signal-safe only: one write, errno kept for the code interrupted.
extern "C" void onEndSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(endSignalPipe[1], &byte, 1);
    errno = saved;
}

QString endSignalName(int signal) {
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    case SIGINT: return QStringLiteral("SIGINT");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

Zel* sessionMainWindow() { return registry().mainWindowLoaded() ? registry().main<Zel>() : nullptr; }

// Read by a call of exit() from any thread.
std::atomic<SessionEnd*> current{nullptr};

// The file name of the library whose code holds `address`.
QString libraryOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname) return QStringLiteral("a library");
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
}

}  // namespace

void SessionEnd::catchEndSignals() {
    if (endSignalPipe[0] >= 0) return;
    if (::pipe2(endSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        endSignalPipeError = errno;
        endSignalPipe[0] = endSignalPipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kEndSignals) ::sigaction(s, &action, nullptr);
}

std::optional<int> SessionEnd::requestedEnd() {
    const SessionEnd* self = current.load();
    return self ? self->endStatus_ : std::nullopt;
}

bool SessionEnd::stopsAt(const char* what) {
    const SessionEnd* self = current.load();
    const Zel* z = sessionMainWindow();
    if (!requestedEnd() && !(self && self->endOrdered_) && !(z && z->hasClosed())) return false;
    writeLog("zel.ui", LogLevel::Info,
             QStringLiteral("The program is ending: %1 stops here").arg(QString::fromLatin1(what)));
    return true;
}

int SessionEnd::endStart(bool started) {
    const int status = endStatus_.value_or(1);
    if (!started) {
        writeLog("zel.ui", LogLevel::Info, QStringLiteral("Shutdown: the start stopped before it was complete"));
        return status;
    }
    if (Zel* z = sessionMainWindow())
        z->endUnasked(QStringLiteral("the program was ended by %1").arg(endSignalName(endSignal_)), false, false);
    return status;
}

SessionEnd::SessionEnd() {
    catchEndSignals();
    if (endSignalPipe[0] < 0) {
        writeLog("zel.ui", LogLevel::Warning,
                 QStringLiteral("No pipe for the signals that end the program (%1): they end it at once")
                     .arg(QString::fromLocal8Bit(std::strerror(endSignalPipeError))));
    } else {
        // A signal that came before is read as soon as events are processed.
        notifier_ = std::make_unique<QSocketNotifier>(endSignalPipe[0], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
    }
    // Qt asks nothing at the session's end by itself: the question is the
    // main window's, at the session manager's request to save.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& m) { commitData(m); });
    qApp->installEventFilter(this);
    // A broken link to the session manager ends only the program's part in
    // the session: a show must not stop because the desktop's manager died.
    sessionLink::handleLostManager([] {
        writeLog("zel.ui", LogLevel::Warning,
                 QStringLiteral("The session manager's connection broke: the program runs on outside the desktop "
                                "session, its edits as they were"));
    });
    // Qt opened the session's connection as it made the QApplication. With
    // no session library to open it, the program has no session manager.
    if (const char* why = sessionLink::openNotFound())
        writeLog("zel.ui", LogLevel::Warning,
                 QStringLiteral("The program could not join the desktop session (the session library was not found: "
                                "%1): a logout or shutdown will not ask the exit question, and the session's end will "
                                "not end the program")
                     .arg(QString::fromLocal8Bit(why)));
    // Opened past the program's own link, nothing tells a checkpoint from
    // the session's end.
    else if (!qApp->sessionId().isEmpty() && !sessionLink::openedThroughLink())
        writeLog("zel.ui", LogLevel::Warning,
                 QStringLiteral("The session manager's requests do not say whether the session ends (its connection "
                                "was opened past the program's own): every request counts as the session's end"));
    current = this;
}

void SessionEnd::endingByExit(int status, const void* caller) {
    // The first call keeps the copies; a later one, while they are being
    // written, must not run the C library's exit (its destructors) under
    // them. From another thread (a library's own, finding the display gone
    // at the same moment) it waits until they are kept. Re-entered on the
    // thread that writes them, nothing can wait for the writing: the
    // process ends at once, without destructors (nothing on the way to the
    // copies opens a box or an event loop, where the display plugin would
    // find the lost display again).
    enum Stage { Before, Keeping, Kept };
    static std::atomic<int> stage{Before};
    static std::atomic<std::thread::id> keeper{};
    SessionEnd* self = current.load();
    if (!self) return;
    int expected = Before;
    if (!stage.compare_exchange_strong(expected, Keeping)) {
        if (stage.load() == Keeping && keeper.load() == std::this_thread::get_id()) std::_Exit(status);
        stage.wait(Keeping);
        return;
    }
    keeper = std::this_thread::get_id();
    struct Done {
        ~Done() {
            stage = Kept;
            stage.notify_all();
        }
    } done;
    const QString by = libraryOf(caller);
    // The copies are written where the show is read: on the UI thread.
    if (QThread::currentThread() != self->thread()) {
        writeLog("zel.ui", LogLevel::Warning,
                 QStringLiteral("%1 ends the program (exit status %2) off the UI thread: the edits could not be kept")
                     .arg(by)
                     .arg(status));
        return;
    }
    writeLog("zel.ui", LogLevel::Warning,
             QStringLiteral("%1 ends the program (exit status %2) outside its own shutdown").arg(by).arg(status));
    if (Zel* z = sessionMainWindow()) z->keepUnsavedEdits(QStringLiteral("the program was ended by %1").arg(by));
}

SessionEnd::~SessionEnd() {
    current = nullptr;
    sessionLink::restoreDefault();
    qApp->removeEventFilter(this);
    if (notifier_) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int s : kEndSignals) ::sigaction(s, &action, nullptr);
        notifier_.reset();
    }
    for (int& fd : endSignalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void SessionEnd::commitData(QSessionManager& manager) {
    settledShow_.reset();
    settledSequence_.reset();
    // A checkpoint ends nothing: nothing is asked, so no box takes the
    // show's keys, and the edits stay as they are, unsaved.
    if (!sessionLink::lastRequestEndsSession()) return;
    Zel* z = sessionMainWindow();
    if (!z || !z->commitSessionData(manager)) return;
    settledShow_ = z->showContent();
    settledSequence_ = z->sequenceContent();
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
    // The session manager's order to end reaches the application as a Quit
    // from the platform. The question, if any, was asked at the request to
    // save: asking now would come after the desktop has begun to go.
    if (watched == qApp && event->type() == QEvent::Quit && event->spontaneous()) {
        endOrdered_ = true;
        if (Zel* z = sessionMainWindow())
            z->endUnasked(QStringLiteral("the desktop session ended"), settledShow_ && *settledShow_ == z->showContent(),
                          settledSequence_ && *settledSequence_ == z->sequenceContent());
        settledShow_.reset();
        settledSequence_.reset();
    }
    return QObject::eventFilter(watched, event);
}

void SessionEnd::readSignals() {
    unsigned char byte = 0;
    int signal = 0;
    while (::read(endSignalPipe[0], &byte, 1) == 1) signal = byte;
    if (signal == 0) return;
    if (endStatus_) {
        // The program ends once: the end under way goes on as it began.
        writeLog("zel.ui", LogLevel::Info,
                 QStringLiteral("%1 came while the program ends: the end goes on").arg(endSignalName(signal)));
        return;
    }
    endSignal_ = signal;
    endStatus_ = 128 + signal;
    writeLog("zel.ui", LogLevel::Info, QStringLiteral("Ending on %1").arg(endSignalName(signal)));
    const int loops = QThread::currentThread()->loopLevel();
    // Read between the start's own steps, before any event loop runs:
    // exit() would do nothing, and a shutdown here would take away what the
    // next step works on. The start stops at its next step, and main()
    // ends the program.
    if (!mainLoop_ && loops == 0) return;
    if (Zel* z = sessionMainWindow())
        z->endUnasked(QStringLiteral("the program was ended by %1").arg(endSignalName(signal)), false, false);
    // Inside a box or a window of the start that waits in a loop of its own,
    // leaving through the event loops would return into whatever opened it,
    // after the shutdown took away what it works on: the program ends here.
    if (loops > 1 || !mainLoop_) {
        writeLog("zel.ui", LogLevel::Info, QStringLiteral("Shutdown: a window waited for the operator: the program ends at once"));
        Startup::releaseInstanceLock();
        endProcessNow(128 + signal);
    }
    QCoreApplication::exit(128 + signal);
}

}  // namespace zel
