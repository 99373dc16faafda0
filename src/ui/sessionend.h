#pragma once
// The ends of the program that do not come through its window: the end of
// the desktop session (logout, shutdown) through the X session manager, and
// the signals SIGTERM, SIGHUP and SIGINT (a system shutdown without a
// session manager, a terminal closed, Ctrl+C). While one lives, these
// signals no longer end the process at once: the handler only writes the
// signal's number into a pipe, and the UI thread reads it and ends the
// program its own way, keeping the show's unsaved edits in a copy.

#include <QObject>
#include <memory>

class QSessionManager;
class QSocketNotifier;

namespace zel {

class SessionEnd : public QObject {
public:
    // After the QApplication, before its event loop; one at a time.
    SessionEnd();
    ~SessionEnd() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitData(QSessionManager& manager);
    void readSignals();

    std::unique_ptr<QSocketNotifier> notifier_;
    // What the session's end does with the show was settled at its request
    // to save (the operator answered, or the edits were kept).
    bool settled_ = false;
};

}  // namespace zel
