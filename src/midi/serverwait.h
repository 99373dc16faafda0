#pragma once
// Opening the MIDI ports while their server has not answered yet. A server
// that is slow at the start, or stopped for a while, lists no devices: that
// is no missing device, and no reason to send the operator to re-map. The
// port's owner tries to open; while the server has not answered, one notice
// says it is waited for, and the open is tried again every kRetryEvery until
// it goes through. A device missing from a server that answers is missing
// for good only once that server has run kSettle without it after it was
// waited for: a device's own client registers with the server a moment
// after the server itself answers again. Each retry runs as a posted call on
// the event loop, never in the timer's handler, since it may open a box.
// The notice is taken down when the wait is over, whichever way.

#include "platform/timers.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

namespace midi {
class MidiSystem;
}

namespace midiwait {

inline constexpr std::chrono::milliseconds kRetryEvery{250};
inline constexpr std::chrono::milliseconds kSettle{2000};

// The notice's key, its title and its text for a backend ("jack").
inline const QString kNoticeKey = QStringLiteral("MIDI server awaited");
inline const QString kNoticeTitle = QStringLiteral("MIDI");
QString noticeText(const QString& backend);

class ServerWait {
public:
    // One try at opening: true when it is over (the ports are open, or a
    // box said they cannot be), false to be tried again.
    using Attempt = std::function<bool()>;
    explicit ServerWait(Attempt attempt);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Forgets any wait before and tries at once; again later while not over.
    void start();
    // No more tries; the notice, when this wait put it up, is taken down.
    void stop();
    bool waiting() const { return timer_ && timer_->enabled(); }

    // For the attempt, when a device it needs is not listed or its open was
    // refused: true when that is to be tried again (the server has not
    // answered, or answers but has not yet run kSettle since it was waited
    // for); false when the device is missing for good.
    bool holdOn(midi::MidiSystem& system);

private:
    void retry();

    Attempt attempt_;
    std::unique_ptr<PeriodicTimer> timer_;
    // What posted retries run on: destroyed with the wait, so none runs after it.
    QObject context_;
    bool retryPosted_ = false;
    // The server did not answer during this wait (the notice went up).
    bool waitedForServer_ = false;
    // This wait's notice stands.
    bool noticeUp_ = false;
    // When the server was first seen answering after that, on the platform clock.
    std::optional<std::int64_t> answeredAtMs_;
};

}  // namespace midiwait
}  // namespace zel
