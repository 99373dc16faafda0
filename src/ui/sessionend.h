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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitData(QSessionManager& manager);
    void readSignals();
    // The X display's connection is gone and Qt's display plugin is about
    // to end the process: the edits are kept as at a signal.
    void displayLost();
    static void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::unique_ptr<QSocketNotifier> notifier_;
    // What the last request to save settled (the operator answered, or the
    // edits were kept): the show's content and the sequence editor's as they
    // were then. An answer covers only that: an end that comes later keeps
    // whatever changed since, and a checkpoint never settles the sequence.
    std::optional<QByteArray> settledShow_;
    std::optional<QByteArray> settledSequence_;
};

}  // namespace zel
