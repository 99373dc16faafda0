#pragma once
// Opening MIDI ports whose devices are not there yet, for the ports' owner
// (the output ports A and B, the input port). What a port waits for is one
// of three things, and each is told apart:
//   - its server has not answered yet (slow at the start, or stopped a
//     while): it lists no devices, which says nothing of them. One notice,
//     standing while it does not answer, says the ports wait for it.
//   - its server answers, but not yet for kSettle since this wait first saw
//     it answer: a device's own client registers with the server a moment
//     after the server itself (a USB interface's bridge, started with it).
//     Nothing is said.
//   - its server has answered that long and the device is still not there:
//     the owner's box tells the operator, once per port for this opening,
//     and the port is watched on. However late the device comes, at the
//     start or during the show, the port opens then, and its box, when it
//     still stands, is taken down. From the box on, the port's own notice
//     stands until then: the box is answered once, the port goes nowhere
//     all that time.
// A device that is listed but whose open the server has not let through yet
// (the program's client not let open: a loaded server, slow at any moment,
// the settle long over) is neither missing nor refused: it is tried on, with
// no box.
// The ports are tried at once and then every kRetryEvery, every kWatchEvery
// once each waiting port's box has been shown. Each try runs as a posted
// call on the event loop, never in a timer's handler, and no box is shown
// while another of any port stands (a box runs a loop of its own, in which
// the tries go on, so a device that comes meanwhile is opened at once).
// A refusal's box is one of them: shown when no other stands, and none
// comes over it.

#include "platform/timers.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

namespace midi {
class MidiSystem;
}

namespace midiwait {

inline constexpr std::chrono::milliseconds kRetryEvery{250};
inline constexpr std::chrono::milliseconds kWatchEvery{1000};
inline constexpr std::chrono::milliseconds kSettle{2000};

// The notice's key, its title and its text for a backend ("jack").
inline const QString kNoticeKey = QStringLiteral("MIDI server awaited");
inline const QString kNoticeTitle = QStringLiteral("MIDI");
QString noticeText(const QString& backend);

// The notice that stands, one per port, while the port goes nowhere, in the
// same words whatever the cause: its device missing at the opening (from its
// box on) or lost mid-show. Whoever finds the port going nowhere holds it up
// (a wait, the watch of the ports' devices); it goes when the port is linked,
// or once nobody holds it any longer (closed, or set to no device). So a port
// never has two, and one that still goes nowhere when it is opened again
// keeps its notice standing without a break.
QString portNoticeKey(const QString& shown);
QString portNoticeText(const QString& shown);
// holder finds the port (shown as the operator knows it) going nowhere: the
// notice goes up, again where the operator has dismissed it.
void raisePortNotice(const QString& shown, const void* holder);
// holder holds the notice too where another already does (a port opened
// again that went nowhere): what stands stays as it is. Whether it did.
bool keepPortNotice(const QString& shown, const void* holder);
// holder no longer finds the port going nowhere: the notice goes once
// nobody holds it.
void releasePortNotice(const QString& shown, const void* holder);
// The port is linked: it goes somewhere, whoever held its notice.
void portLinked(const QString& shown);
// holder is going away: it holds no notice any longer (taken down where
// the platform stands and nobody else holds it).
void releasePortNotices(const void* holder);

// How one try at opening a port went.
enum class Tried {
    Done,     // open, or with nothing to open
    Missing,  // its device is not listed, or its open was refused: not there (yet)
    Waiting,  // its device is listed, but its server has not let the port's client open yet: no box, tried on
    Failed,   // refused for good: the owner has closed its ports; the wait is over, and its refusal box is due
};

class ServerWait {
public:
    struct Port {
        // One try (no box of its own but for Failed).
        std::function<Tried()> open;
        // Tells the operator that the device is missing: the box, shown with
        // Prompter::withdrawableBox under boxKey (and whatever goes with it).
        std::function<void()> tell;
        QString boxKey;
        // Tells the operator that the port's device refused to open (after
        // a Failed try): shown as every box of the waits is, never on another.
        std::function<void()> refused;
        // The port as the operator knows it ("MIDI Out A"): its notice says
        // it goes nowhere while its device is missing after its box.
        QString shown;
    };
    explicit ServerWait(std::vector<Port> ports);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Forgets any wait before (its boxes taken down; a port's notice stands
    // on until it is linked) and tries every port at once; again later while
    // one is not open.
    void start();
    // No more tries. The notice, while only this wait needed it, and the
    // boxes and notices of this wait's ports are taken down.
    void stop();
    bool waiting() const { return timer_ && timer_->enabled(); }
    // Whether the port (its place in the list given) is still waited for.
    bool pending(std::size_t port) const { return ports_.at(port).pending; }
    // For a try whose device is not listed or refused to open: whether it
    // may still come (its server has not answered, or not for kSettle yet),
    // rather than be missing for good. A refusal is final only then.
    bool deviceMayStillCome() const { return !settled(); }
    // How a try whose open the system refused goes: the server that has not
    // let the port's client open yet (slow under load, at any moment, the
    // settle long over) is waited for whatever the settle says, as the
    // device is listed; else a device that may still come is missing for
    // now; else the refusal is final (nothing: the owner closes its ports).
    std::optional<Tried> refusedOpen() const;
    // The owner refused the port's setting itself, before its try (one that
    // no device could ever answer): the refusal's box is due as after a
    // Failed try, shown as every box of the waits is, never on another, and
    // the other ports wait on. After start(); one box for the opening.
    void refuse(std::size_t port);
    // Whether the box of a refusal waits for another box to be answered.
    bool refusalDue() const { return refusalDue_.has_value(); }

private:
    struct State : Port {
        bool pending = false;
        bool missing = false;  // the last try did not find its device
        bool told = false;     // its box was shown in this wait
        bool noticed = false;  // its notice stands
    };
    // No more tries; the ports' notices stand on where keepNotices.
    void halt(bool keepNotices);
    // The port's notice is no longer this wait's to hold; linked: it goes,
    // whoever held it.
    void withdrawPortNotice(State& p, bool linked = false);
    void retry();
    // One try at every port still waited for; the notice as the server answers or not.
    void tryPorts();
    // The box of each port missing for good that has not had one, one after
    // another, never two at once.
    void tellMissing();
    // The refusal's box, when one is due and no box stands.
    void tellRefusal();
    bool settled() const;
    void schedule();
    void raiseNotice(midi::MidiSystem& system);
    void releaseNotice();

    std::vector<State> ports_;
    std::unique_ptr<PeriodicTimer> timer_;
    // What posted retries run on: destroyed with the wait, so none runs after it.
    QObject context_;
    bool retryPosted_ = false;
    // The port whose refusal's box is due.
    std::optional<std::size_t> refusalDue_;
    bool trying_ = false;
    // When this wait first saw the server answer, since it last saw it not
    // answer, on the platform clock.
    std::optional<std::int64_t> answeredAtMs_;
};

}  // namespace midiwait
}  // namespace zel
