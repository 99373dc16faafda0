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
//     still stands, is taken down as soon as the device is listed. The box
//     is answered once; the port's own notice stands until it is linked.
// A device that is listed but that the port does not reach yet (the
// program's client not let open: a loaded server, slow at any moment, the
// settle long over; a device whose port is listed a moment before its
// client runs, which the server refuses to link meanwhile; any refusal) is
// neither missing nor given up: it is tried on, with no box, and a box that
// said it was missing is taken down as soon as it is listed. Only the
// operator closes a port (a setting of none, another device, Close Show),
// and one port that is not reached never closes another.
// Once the settle is over, each port that still goes nowhere says so in its
// notice (portnotices), naming the device it waits for, until it is linked.
// The ports are tried at once and then every kRetryEvery, every kWatchEvery
// once each waiting port's notice stands. Each try runs as a posted
// call on the event loop, never in a timer's handler, and no box is shown
// while another of any port stands (a box runs a loop of its own, in which
// the tries go on, so a device that comes meanwhile is opened at once).

#include "platform/timers.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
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

// How one try at opening a port went.
enum class Tried {
    Done,     // open, or with nothing to open
    Missing,  // its device is not listed: not there (yet)
    Waiting,  // its device is listed (or its server has not answered), but the port does not reach it yet: no box
};

class ServerWait {
public:
    struct Port {
        // One try (no box of its own).
        std::function<Tried()> open;
        // Tells the operator that the device is missing: the box, shown with
        // Prompter::withdrawableBox under boxKey (and whatever goes with it).
        std::function<void()> tell;
        QString boxKey;
        // The port as the operator knows it ("MIDI Out A"): its notice says
        // it goes nowhere once the settle is over, until it is linked.
        QString shown;
        // The device the port waits for, as its notice names it (empty
        // where none is known): asked when the notice goes up.
        std::function<QString()> awaited;
        // Tells the operator that the port's setting was refused (after
        // refuse()).
        std::function<void()> refused;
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
    // Whether the port's last try did not find its device listed.
    bool missing(std::size_t port) const { return ports_.at(port).missing; }
    // How a try whose open or link the system refused goes, its device
    // listed: not yet, whatever the settle says (the refusal logged once
    // in this wait for the port, with its reason). The port stays closed
    // and is tried on.
    Tried notYet(std::size_t port, const std::exception& refusal);
    // The owner refused the port's setting itself, before its try (one that
    // no device could ever answer): its box (refused) is due, shown as every
    // box of the waits is, never on another, and the other ports wait on.
    // After start(); one box for the opening.
    void refuse(std::size_t port);

private:
    struct State : Port {
        bool pending = false;
        bool missing = false;  // the last try did not find its device
        bool told = false;     // its box was shown in this wait
        bool noticed = false;  // its notice stands
        bool refusalLogged = false;
    };
    // No more tries; the ports' notices stand on where keepNotices.
    void halt(bool keepNotices);
    // The port's notice is no longer this wait's to hold; linked: it goes,
    // whoever held it.
    void withdrawPortNotice(State& p, bool linked = false);
    void retry();
    // One try at every port still waited for; the notice as the server answers or not.
    void tryPorts();
    // Once the settle is over: the notice of each port still waited for,
    // and the box of each port missing that has not had one, one after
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
    bool trying_ = false;
    // When this wait first saw the server answer, since it last saw it not
    // answer, on the platform clock.
    std::optional<std::int64_t> answeredAtMs_;
    // The port whose refusal's box is due.
    std::optional<std::size_t> refusalDue_;
};

}  // namespace midiwait
}  // namespace zel
