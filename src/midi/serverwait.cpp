#include "midi/serverwait.h"

#include "core/attempt.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"
#include "platform/prompter.h"

#include <algorithm>
#include <map>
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

// Who holds each port's notice up, by the port as the operator knows it.
std::map<QString, std::set<const void*>>& portNoticeHolders() {
    static std::map<QString, std::set<const void*>> holders;
    return holders;
}

void withdrawPortNoticeOf(const QString& shown) {
    attempt([&] { platform().prompter().withdrawNotice(portNoticeKey(shown)); });
}

}  // namespace

QString noticeText(const QString& backend) {
    return QStringLiteral(
               "The MIDI server (%1) has not answered yet: it is waited for, and the MIDI ports open as "
               "soon as it answers.")
        .arg(backend);
}

QString portNoticeKey(const QString& shown) { return shown + QStringLiteral(" goes nowhere"); }

QString portNoticeText(const QString& shown) {
    return QStringLiteral(
               "%1 goes nowhere: its device is not there. Nothing goes through the port until the device comes; "
               "it is linked by itself then.")
        .arg(shown);
}

void raisePortNotice(const QString& shown, const void* holder) {
    portNoticeHolders()[shown].insert(holder);
    attempt([&] { platform().prompter().notice(portNoticeKey(shown), kNoticeTitle, portNoticeText(shown)); });
}

bool keepPortNotice(const QString& shown, const void* holder) {
    const auto it = portNoticeHolders().find(shown);
    if (it == portNoticeHolders().end()) return false;
    it->second.insert(holder);
    return true;
}

void releasePortNotice(const QString& shown, const void* holder) {
    const auto it = portNoticeHolders().find(shown);
    if (it == portNoticeHolders().end() || it->second.erase(holder) == 0 || !it->second.empty()) return;
    portNoticeHolders().erase(it);
    withdrawPortNoticeOf(shown);
}

void portLinked(const QString& shown) {
    // Linked, the port goes somewhere: none of what held its notice holds.
    if (portNoticeHolders().erase(shown) == 0) return;
    withdrawPortNoticeOf(shown);
}

void releasePortNotices(const void* holder) {
    std::vector<QString> over;
    for (auto it = portNoticeHolders().begin(); it != portNoticeHolders().end();) {
        if (it->second.erase(holder) > 0 && it->second.empty()) {
            over.push_back(it->first);
            it = portNoticeHolders().erase(it);
        } else {
            ++it;
        }
    }
    // At the very end the platform may already be gone, and its prompter with it.
    if (Platform::installed())
        for (const QString& shown : over) withdrawPortNoticeOf(shown);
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
    releasePortNotices(this);
}

void ServerWait::start() {
    // A port that went nowhere goes on saying so while it waits anew; its
    // first try takes the notice down if it links.
    halt(true);
    answeredAtMs_.reset();
    for (State& p : ports_) {
        p.pending = true, p.missing = false, p.told = false;
        // Went nowhere for another cause (its device lost mid-show): the
        // notice stands on while the port waits, this wait holding it too.
        if (!p.noticed && !p.shown.isEmpty()) p.noticed = keepPortNotice(p.shown, this);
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
    if (linked) portLinked(p.shown);
    else releasePortNotice(p.shown, this);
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
    // Each port still waited for has had its box: looking for its device is
    // all there is to do, and less often (with ALSA a look at the inputs is a
    // sequencer client of its own).
    const bool watching =
        std::all_of(ports_.begin(), ports_.end(), [](const State& p) { return !p.pending || p.told; });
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
    // A try that shows the box of a refusal runs a loop, in which this one's
    // tries are not run again.
    if (trying_) return;
    if (std::none_of(ports_.begin(), ports_.end(), [](const State& p) { return p.pending; })) return;
    trying_ = true;
    midi::MidiSystem& system = platform().midi();
    // Looked at before the tries, which ask deviceMayStillCome().
    const bool answered = system.answered();
    if (!answered) answeredAtMs_.reset();
    else if (!answeredAtMs_) answeredAtMs_ = platform().clock().nowMs();
    std::optional<std::size_t> failed;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        State& p = ports_[i];
        if (!p.pending) continue;
        Tried tried = Tried::Missing;
        attempt([&] { tried = p.open(); });
        if (tried == Tried::Missing || tried == Tried::Waiting) {
            // A listed device that waits for its server's client is not missing.
            p.missing = tried == Tried::Missing;
            continue;
        }
        p.pending = false;
        p.missing = false;
        // Linked (or with nothing to link), or given up with its box: its
        // notice is over.
        withdrawPortNotice(p, tried == Tried::Done);
        if (tried == Tried::Failed) {
            failed = i;
            break;
        }
        // Open now: whatever said its device was missing is over.
        if (p.told) attempt([&] { platform().prompter().withdrawBox(p.boxKey); });
    }
    trying_ = false;
    if (failed) {
        // The owner has closed its ports: none of them waits any longer.
        stop();
        refusalDue_ = failed;
        tellRefusal();
        if (refusalDue_) schedule();
        return;
    }
    const bool left = std::any_of(ports_.begin(), ports_.end(), [](const State& p) { return p.pending; });
    // The notice stands while the server does not answer and a port waits for it.
    if (left && !answered) raiseNotice(system);
    else releaseNotice();
}

void ServerWait::refuse(std::size_t port) {
    if (!refusalDue_) refusalDue_ = port;
    schedule();
}

std::optional<Tried> ServerWait::refusedOpen() const {
    if (!platform().midi().answered()) return Tried::Waiting;
    if (deviceMayStillCome()) return Tried::Missing;
    return std::nullopt;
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
    // One box at a time, of every port of every wait: the next comes once the
    // one standing is answered or taken down (the caller up the stack goes
    // on with its own ports, another wait at its next try).
    tellRefusal();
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
        // The box is answered once; the notice stands while the port goes nowhere.
        if (!next->shown.isEmpty()) {
            next->noticed = true;
            raisePortNotice(next->shown, this);
        }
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
