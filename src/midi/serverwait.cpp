#include "midi/serverwait.h"

#include "core/attempt.h"
#include "midi/portnotices.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"
#include "platform/prompter.h"

#include <algorithm>
#include <set>
#include <utility>

namespace zel::midiwait {

namespace {

// The waits whose ports wait for the server now: the one notice stands
// while any does (the output ports and the input port wait apart).
std::set<const ServerWait*>& noticeHolders() {
    static std::set<const ServerWait*> holders;
    return holders;
}

// A box of any wait stands (it runs its own loop, where the other waits'
// tries go on): no other is shown on it.
bool telling = false;

}  // namespace

QString noticeText(const QString& backend) {
    return QStringLiteral(
               "The MIDI server (%1) has not answered yet: it is waited for, and the MIDI ports open as "
               "soon as it answers.")
        .arg(backend);
}

ServerWait::ServerWait(std::vector<Port> ports) {
    for (Port& p : ports) {
        State s;
        static_cast<Port&>(s) = std::move(p);
        ports_.push_back(std::move(s));
    }
}

ServerWait::~ServerWait() {
    // At the very end the platform may already be gone, and its prompter with it.
    if (Platform::installed()) stop();
    noticeHolders().erase(this);
    portnotices::releaseAll(this);
}

void ServerWait::start() {
    // A port that went nowhere goes on saying so while it waits anew; its
    // first try takes the notice down if it links.
    halt(true);
    answeredAtMs_.reset();
    for (State& p : ports_) {
        p.pending = true, p.missing = false, p.told = false, p.refusalLogged = false;
        // Went nowhere for another cause (its device lost mid-show): the
        // notice stands on while the port waits, this wait holding it too.
        if (!p.noticed && !p.shown.isEmpty()) p.noticed = portnotices::keep(p.shown, this);
    }
    tryPorts();
    schedule();
}

void ServerWait::stop() { halt(false); }

void ServerWait::halt(bool keepNotices) {
    if (timer_) timer_->setEnabled(false);
    refusalDue_.reset();
    releaseNotice();
    for (State& p : ports_) {
        p.pending = false;
        if (p.told) attempt([&] { platform().prompter().withdrawBox(p.boxKey); });
        if (!keepNotices) withdrawPortNotice(p);
    }
}

void ServerWait::withdrawPortNotice(State& p, bool linked) {
    if (!std::exchange(p.noticed, false)) return;
    if (linked) portnotices::linked(p.shown);
    else portnotices::release(p.shown, this);
}

void ServerWait::schedule() {
    const bool any =
        refusalDue_ || std::any_of(ports_.begin(), ports_.end(), [](const State& p) { return p.pending; });
    if (!any) {
        if (timer_) timer_->setEnabled(false);
        return;
    }
    if (!timer_) {
        timer_ = platform().timers().createPeriodic();
        timer_->setHandler([this] {
            // Posted: the try may open a box, which no timer handler does.
            if (retryPosted_) return;
            retryPosted_ = true;
            QMetaObject::invokeMethod(
                &context_, [this] { retry(); }, Qt::QueuedConnection);
        });
    }
    // Each port still waited for has been told (its notice, its box where
    // its device is missing): looking for its device is all there is to do,
    // and less often (with ALSA a look at the inputs is a sequencer client
    // of its own).
    const bool watching = std::all_of(ports_.begin(), ports_.end(), [](const State& p) {
        return !p.pending || (p.noticed && (p.told || !p.missing));
    });
    const int interval = static_cast<int>((watching ? kWatchEvery : kRetryEvery).count());
    if (!timer_->enabled() || timer_->interval() != interval) timer_->setInterval(interval);
    timer_->setEnabled(true);
}

void ServerWait::retry() {
    retryPosted_ = false;
    // Stopped (or started anew) after the call was posted: this try is not wanted.
    if (!waiting()) return;
    tryPorts();
    tellMissing();
    if (waiting()) schedule();
}

void ServerWait::tryPorts() {
    // A try runs inside a box's loop at most; this one's tries are not run
    // again within it.
    if (trying_) return;
    if (std::none_of(ports_.begin(), ports_.end(), [](const State& p) { return p.pending; })) return;
    trying_ = true;
    midi::MidiSystem& system = platform().midi();
    const bool answered = system.answered();
    if (!answered) answeredAtMs_.reset();
    else if (!answeredAtMs_) answeredAtMs_ = platform().clock().nowMs();
    for (State& p : ports_) {
        if (!p.pending) continue;
        Tried tried = Tried::Missing;
        attempt([&] { tried = p.open(); });
        p.missing = tried == Tried::Missing;
        // Listed (or linked): whatever said its device was missing is over.
        if (!p.missing && p.told) attempt([&] { platform().prompter().withdrawBox(p.boxKey); });
        if (tried != Tried::Done) {
            // A notice that stands from before names the device waited for now.
            if (p.noticed && p.awaited) attempt([&] { portnotices::waitsFor(p.shown, p.awaited()); });
            continue;
        }
        p.pending = false;
        // Linked (or with nothing to link): its notice is over.
        withdrawPortNotice(p, true);
    }
    trying_ = false;
    const bool left = std::any_of(ports_.begin(), ports_.end(), [](const State& p) { return p.pending; });
    // The notice stands while the server does not answer and a port waits for it.
    if (left && !answered) raiseNotice(system);
    else releaseNotice();
}

Tried ServerWait::notYet(std::size_t port, const std::exception& refusal) {
    State& p = ports_.at(port);
    if (!std::exchange(p.refusalLogged, true))
        writeLog("zel.midi", LogLevel::Warning,
                 QStringLiteral("%1 does not reach its device yet (%2); it is tried again until it does")
                     .arg(p.shown, QString::fromUtf8(refusal.what())));
    return Tried::Waiting;
}

void ServerWait::refuse(std::size_t port) {
    if (!refusalDue_) refusalDue_ = port;
    schedule();
}

bool ServerWait::settled() const {
    return answeredAtMs_ && platform().clock().nowMs() - *answeredAtMs_ >= kSettle.count();
}

void ServerWait::tellRefusal() {
    if (!refusalDue_ || telling) return;
    telling = true;
    const std::size_t port = *std::exchange(refusalDue_, std::nullopt);
    if (ports_[port].refused) attempt([&] { ports_[port].refused(); });
    telling = false;
}

void ServerWait::tellMissing() {
    // A refused setting is said at once: no device it could wait for.
    tellRefusal();
    if (!settled()) return;
    // Past the settle, a port that goes nowhere says so until it is linked,
    // whether its device is missing or listed and not reached yet.
    for (State& p : ports_) {
        if (!p.pending || p.noticed || p.shown.isEmpty()) continue;
        p.noticed = true;
        QString device;
        if (p.awaited) attempt([&] { device = p.awaited(); });
        portnotices::raise(p.shown, device, this);
    }
    // One box at a time, of every port of every wait: the next comes once the
    // one standing is answered or taken down (the caller up the stack goes
    // on with its own ports, another wait at its next try).
    if (telling) return;
    telling = true;
    for (;;) {
        if (!settled()) break;
        const auto next = std::find_if(ports_.begin(), ports_.end(),
                                       [](const State& p) { return p.pending && p.missing && !p.told; });
        if (next == ports_.end()) break;
        next->told = true;
        writeLog("zel.midi", LogLevel::Warning,
                 QStringLiteral("The MIDI device of a port is not there (%1); the port opens once it comes")
                     .arg(next->boxKey));
        attempt([&] { next->tell(); });
        // Taken down meanwhile (a device came, or the wait stopped) or
        // answered: the port is watched on either way.
    }
    telling = false;
}

void ServerWait::raiseNotice(midi::MidiSystem& system) {
    if (!noticeHolders().insert(this).second) return;
    const QString text = noticeText(QString::fromStdString(system.backendName()));
    writeLog("zel.midi", LogLevel::Warning, text);
    // A notice, not a box: the show opens and runs meanwhile. One for every wait.
    attempt([&] { platform().prompter().notice(kNoticeKey, kNoticeTitle, text); });
}

void ServerWait::releaseNotice() {
    if (noticeHolders().erase(this) == 0 || !noticeHolders().empty()) return;
    attempt([] { platform().prompter().withdrawNotice(kNoticeKey); });
}

}  // namespace zel::midiwait
