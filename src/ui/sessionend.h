#pragma once
// The ends of the program that do not come through its window: the end of
// the desktop session (logout, shutdown) through the X session manager, and
// the signals SIGTERM, SIGHUP and SIGINT (a system shutdown without a
// session manager, a terminal closed, Ctrl+C). While one lives, these
// signals no longer end the process at once: the handler only writes the
// signal's number into a pipe, and the UI thread reads it and ends the
// program its own way, keeping the show's unsaved edits in a copy.

#include <QObject>
#include <QtGlobal>
#include <QByteArray>
#include <memory>
#include <optional>

class QSessionManager;
class QSocketNotifier;

namespace zel {

class SessionEnd : public QObject {
public:
    // After the QApplication, before its event loop; one at a time.
    SessionEnd();
    ~SessionEnd() override;

    // The process is being ended by a call of exit() that is not the
    // program's own end: a library that gives up ends it so (Qt's X11
    // display plugin, once the display's connection is lost, whatever it
    // says first and whether or not that is shown). Called by the
    // executable's exit() before the C library's, while all of the program
    // is still there: on the UI thread the unsaved edits are kept, as at a
    // signal. `caller`: an address in the code that called exit(), to name
    // its library in the log.
    static void endingByExit(int status, const void* caller);

    // Catches the signals from here on: each waits in the pipe until a
    // SessionEnd reads it. main() calls it first of all, so that a signal
    // in the first moments of the start is not the default end (the
    // process killed, nothing shut down); the constructor calls it too.
    static void catchEndSignals();

    // The exit status of the end a signal asked for, once one did.
    static std::optional<int> requestedEnd();

    // The program has begun to end: a signal or the session manager asked
    // for it, or the main window has closed (Quit, the session's order to
    // end, a signal), its shutdown done. A box or window that stood meanwhile returns into a
    // start or a command that must go no further: nothing is opened, shown
    // or recorded after this. Logs that `what` stops there when it does.
    static bool stopsAt(const char* what);

    // Right before the program's own event loop runs. Until then a signal
    // read between the start's steps only asks for the end: the start
    // stops at its next step, and main() ends the program (endStart).
    void enteringMainLoop() { mainLoop_ = true; }

    // Ends the program a signal stopped during the start: the main window's
    // shutdown once the start is complete (`started`), else nothing more
    // than what undoing a failed start does. The exit status.
    int endStart(bool started);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitData(QSessionManager& manager);
    void readSignals();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool mainLoop_ = false;
    // Set by the first signal read: the program ends once.
    std::optional<int> endStatus_;
    // The session manager ordered the end (before the main window could
    // close, the start stops at its next step all the same).
    bool endOrdered_ = false;
    int endSignal_ = 0;
    // What the operator's answer to the exit question at the session's end
    // settled (or the copies kept when the manager let no one ask): the
    // show's content and the sequence editor's as they were then. The order
    // to end that follows keeps whatever changed since. A checkpoint
    // settles nothing: it asks nothing.
    std::optional<QByteArray> settledShow_;
    std::optional<QByteArray> settledSequence_;
};

}  // namespace zel
