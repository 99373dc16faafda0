#include "platform/midi/midisystem.h"

#include "platform/midi/alsamidi.h"
#include "platform/midi/heldback.h"
#include "platform/midi/jackmidi.h"

#include "platform/log.h"
#include "platform/realtime.h"

#include <QObject>
#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zel::midi {

bool isOwnClient(std::string_view client) {
    if (!client.starts_with(kClientName)) return false;
    std::string_view rest = client.substr(kClientName.size());
    if (rest.empty()) return true;
    if (rest.front() != '-' || rest.size() == 1) return false;
    rest.remove_prefix(1);
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isOwnPort(std::string_view portName) {
    const std::size_t colon = portName.find(':');
    return colon != std::string_view::npos && isOwnClient(portName.substr(0, colon));
}

namespace {
LateDropHandler& lateDropHandler() {
    static LateDropHandler handler;
    return handler;
}
}  // namespace

void setLateDropHandler(LateDropHandler handler) { lateDropHandler() = std::move(handler); }

void reportLateDrop(std::span<const std::uint8_t> head) {
    // A copy: the handler may set another while it runs.
    if (const LateDropHandler handler = lateDropHandler()) handler(head);
}

int shortMessageLength(int status) {
    if (status < 0x80 || status > 0xFF) return 0;
    if (status < 0xF0) {
        const int kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF0:
    case 0xF7: return 0;
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
    }
}

OutputConnection::~OutputConnection() = default;

std::string peerName(std::string_view device) {
    // " <client>:<port>" at the end: digits, a colon, digits.
    const std::size_t blank = device.rfind(' ');
    if (blank == std::string_view::npos) return std::string(device);
    const std::string_view tail = device.substr(blank + 1);
    const std::size_t colon = tail.find(':');
    const auto digits = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (colon == std::string_view::npos || !digits(tail.substr(0, colon)) || !digits(tail.substr(colon + 1)))
        return std::string(device);
    return std::string(device.substr(0, blank));
}

std::string peerDevice(std::string_view port) { return std::string(port.substr(0, port.find(':'))); }

const std::string* findPeer(const std::vector<std::string>& present, const std::string& peer) {
    const std::string wanted = peerName(peer);
    const auto it = std::find_if(present.begin(), present.end(), [&](const std::string& d) { return peerName(d) == wanted; });
    return it == present.end() ? nullptr : &*it;
}

namespace {

constexpr const char* kCategory = "zel.platform";

void warn(const QString& text) { writeLog(kCategory, LogLevel::Warning, text); }

}  // namespace

namespace sending {

// A message's bytes: a short message (three bytes at most) in place, a
// longer one (system exclusive) on the heap. A burst of short messages then
// takes no memory of its own per message.
class MessageBytes {
public:
    MessageBytes() = default;
    explicit MessageBytes(std::span<const std::uint8_t> m) : size_(m.size()) {
        // Byte by byte, not as a loop a compiler turns into a library copy:
        // such a call for three bytes costs more than the rest of the send,
        // as reading them right after stalls until its stores are done.
        if (m.size() > kInPlace) onHeap_.assign(m.begin(), m.end());
        else if (!m.empty()) {
            inPlace_[0] = m[0];
            if (m.size() > 1) inPlace_[1] = m[1];
            if (m.size() > 2) inPlace_[2] = m[2];
        }
    }
    operator std::span<const std::uint8_t>() const {
        if (size_ <= kInPlace) return {inPlace_.data(), size_};
        return onHeap_;
    }

private:
    static constexpr std::size_t kInPlace = 3;
    std::array<std::uint8_t, kInPlace> inPlace_{};
    std::size_t size_ = 0;
    std::vector<std::uint8_t> onHeap_;
};

struct OutMessage {
    std::chrono::nanoseconds at{};
    MessageBytes bytes;
    MidiOutPort::Dropped dropped;
    Revocable revocable;
};

// From the UI thread to a sender: a single-producer single-consumer list.
// The consumer only moves past the nodes it has read; the producer takes
// those back for its next messages, and allocates a node only when none is
// free. Neither ever waits for the other, nothing is ever refused, and a
// burst takes no memory per message once the list has grown to it: memory
// the UI thread takes and the sender frees would pass between the threads'
// allocator arenas under a lock, message by message.
class OutQueue {
public:
    OutQueue() : head_(new Node), tail_(head_.load()), first_(tail_), headSeen_(tail_) {}
    ~OutQueue() {
        for (Node* n = first_; n;) {
            Node* next = n->next.load(std::memory_order_relaxed);
            delete n;
            n = next;
        }
    }
    OutQueue(const OutQueue&) = delete;
    OutQueue& operator=(const OutQueue&) = delete;

    // Producer: a message the consumer does not see until publish().
    void stage(OutMessage&& m) {
        Node* n = freeNode();
        n->message = std::move(m);
        n->next.store(nullptr, std::memory_order_relaxed);
        if (stagedLast_) stagedLast_->next.store(n, std::memory_order_relaxed);
        else stagedFirst_ = n;
        stagedLast_ = n;
    }
    // Producer: hands every staged message to the consumer at once; false
    // when none was staged.
    bool publish() {
        if (!stagedFirst_) return false;
        tail_->next.store(stagedFirst_, std::memory_order_release);
        tail_ = stagedLast_;
        stagedFirst_ = stagedLast_ = nullptr;
        return true;
    }
    // Consumer.
    bool pop(OutMessage& out) {
        Node* head = head_.load(std::memory_order_relaxed);
        Node* next = head->next.load(std::memory_order_acquire);
        if (!next) return false;
        out = std::move(next->message);
        next->message = OutMessage{};
        head_.store(next, std::memory_order_release);
        return true;
    }
    bool empty() const {
        return head_.load(std::memory_order_acquire)->next.load(std::memory_order_acquire) == nullptr;
    }

private:
    struct Node {
        OutMessage message;
        std::atomic<Node*> next{nullptr};
    };
    // A node the consumer has moved past, or a new one.
    Node* freeNode() {
        if (first_ == headSeen_) headSeen_ = head_.load(std::memory_order_acquire);
        if (first_ == headSeen_) return new Node;
        Node* n = first_;
        first_ = first_->next.load(std::memory_order_relaxed);
        // The sender wrote the next one last: fetched meanwhile, the next
        // message of a burst finds it at hand.
        if (first_ != headSeen_) __builtin_prefetch(first_, 1);
        return n;
    }
    std::atomic<Node*> head_;  // the consumer's; the node read last
    Node* tail_;               // the producer's: the node published last
    Node* stagedFirst_ = nullptr;  // the producer's: staged, linked after one another, not after tail_
    Node* stagedLast_ = nullptr;
    Node* first_;              // the producer's: the oldest node, free up to headSeen_
    Node* headSeen_;           // the producer's: head_ as it last read it
};

}  // namespace sending

namespace {

// Whether a whole message: a short one with exactly the data bytes its
// status carries, or a system exclusive one; the reason when not.
const char* malformed(std::span<const std::uint8_t> m) {
    if (m.empty()) return "an empty message";
    if (m.front() == 0xF0) {
        const bool framed = m.size() >= 2 && m.back() == 0xF7 &&
                            std::all_of(m.begin() + 1, m.end() - 1, [](std::uint8_t b) { return b < 0x80; });
        return framed ? nullptr : "a system exclusive message must be F0, data bytes 0..127, F7";
    }
    const int length = shortMessageLength(m.front());
    if (length == 0) return "the first byte is no status of a short message";
    if (static_cast<int>(m.size()) != length) return "the length is not the one its status gives";
    if (std::any_of(m.begin() + 1, m.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return "a data byte lies outside 0..127";
    return nullptr;
}

}  // namespace

using sending::OutMessage;
using sending::OutQueue;

// The thread that hands a port's messages to its device. One per open port,
// rather than one for both: a device that refuses, and the wait until a
// message's time, then hold up only that port, and closing a port only
// stops its own thread. It never waits for the UI thread: what the UI
// thread sends reaches it through a lock-free queue and a wake-up, and what
// it reports goes to the log or, as queued calls, to the UI thread.
class MidiOutPort::Sender {
public:
    Sender(MidiSystem& system, MidiOutPort& port, OutputConnection& connection, QObject& context,
           std::atomic<bool>& goneLogged, const char* label, std::string device)
        : system_(system), port_(port), connection_(connection), context_(context), goneLogged_(goneLogged), label_(label),
          device_(std::move(device)), lead_(connection.lead()), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (wake_ < 0) throw MidiError(std::string("no wake-up for the MIDI sender: ") + std::strerror(errno));
        thread_ = std::thread([this] { run(); });
    }
    ~Sender() {
        stop();
        ::close(wake_);
    }

    // UI thread: a message for the sender, handed over at once, or, held,
    // at the next flush().
    void push(OutMessage&& m, bool hold) {
        ++staged_;
        queue_.stage(std::move(m));
        if (!hold) flush();
    }
    // UI thread: hands over what push held, and wakes the sender once for
    // all of it.
    void flush() {
        if (!queue_.publish()) return;
        pushed_ += std::exchange(staged_, 0);
        wakerCore_.store(::sched_getcpu(), std::memory_order_relaxed);
        // Pairs with the fence in run(): either the sender sees the messages
        // before it sleeps, or this sees it asleep and wakes it.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (asleep_.load(std::memory_order_relaxed)) {
            wakeUps_.fetch_add(1, std::memory_order_relaxed);
            wake();
        }
    }
    std::uint64_t wakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }
    // UI thread: the sender looks at what waits again (a withdrawal).
    void nudge() { wake(); }
    void stop() {
        if (!thread_.joinable()) return;
        stopping_.store(true, std::memory_order_release);
        wake();
        thread_.join();
    }
    // After stop(): what was sent and not handed over, in order.
    std::deque<OutMessage> leftovers() {
        queue_.publish();
        std::deque<OutMessage> left = std::move(waiting_);
        OutMessage m;
        while (queue_.pop(m)) left.push_back(std::move(m));
        return left;
    }
    bool settled(std::chrono::nanoseconds now) const {
        if (!asleep_.load(std::memory_order_acquire)) return false;
        // A withdrawal it has not looked at yet.
        if (withdrawalsSeen_.load(std::memory_order_acquire) != port_.withdrawalsMade_.load(std::memory_order_acquire))
            return false;
        return pulled_.load(std::memory_order_acquire) == pushed_ &&
               (idle_.load(std::memory_order_acquire) || evaluatedAt_.load(std::memory_order_acquire) == now);
    }
    // Any thread: a report for a message that will not be sent.
    void reportDropped(OutMessage& m) {
        if (m.dropped) QMetaObject::invokeMethod(&context_, std::move(m.dropped), Qt::QueuedConnection);
    }

private:
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }
    void sleep(std::chrono::nanoseconds wait) {
        pollfd fd{wake_, POLLIN, 0};
        timespec ts{};
        const bool endless = wait == std::chrono::nanoseconds::max();
        if (!endless) {
            ts.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
            ts.tv_nsec = static_cast<long>(wait.count() % 1000000000);
        }
        ::ppoll(&fd, 1, endless ? nullptr : &ts, nullptr);
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
    }

    void dropAll() {
        for (OutMessage& m : waiting_) reportDropped(m);
        waiting_.clear();
    }

    // After a withdrawal: what waits of a withdrawn stream is taken back,
    // counted and logged, except what ends a sound: a stream stopped after
    // its Note On went must not leave the note sounding, so its ends go at
    // once, before anything sent after the withdrawal (a pass started
    // again), rather than at their time, which could cut a note of that
    // pass. A second Note Off is harmless.
    void takeBackWithdrawn(std::chrono::nanoseconds now, bool anyway = false) {
        const std::uint64_t seen = port_.withdrawalsMade_.load(std::memory_order_acquire);
        if (seen == withdrawalsSeen_.load(std::memory_order_relaxed) && !anyway) return;
        std::deque<OutMessage> ends;
        std::size_t taken = 0;
        std::erase_if(waiting_, [&](OutMessage& m) {
            if (!m.revocable.withdrawn()) return false;
            if (endsSound(m.bytes)) {
                m.at = std::min(m.at, now);
                m.revocable = Revocable{};
                ends.push_back(std::move(m));
            } else {
                ++taken;
            }
            return true;
        });
        waiting_.insert(waiting_.begin(), std::make_move_iterator(ends.begin()), std::make_move_iterator(ends.end()));
        if (taken > 0 || !ends.empty())
            writeLog(kCategory, LogLevel::Info,
                     QStringLiteral("MIDI port %1: %2 message(s) of a withdrawn stream taken back, not sent; %3 that "
                                    "end a sound sent at once instead")
                         .arg(QLatin1String(label_))
                         .arg(taken)
                         .arg(ends.size()));
        withdrawalsSeen_.store(seen, std::memory_order_release);
    }

    // A real-time sender woken on the core of the thread that woke it takes
    // that core from it at once, and the UI thread's call that sent a burst
    // then returns only once the sender has handed the whole burst over. So
    // it moves to another of its cores when that happens; the kernel wakes
    // it where it last ran, away from the UI thread, from then on.
    void leaveWakersCore() {
        const int waker = wakerCore_.load(std::memory_order_relaxed);
        if (waker < 0 || waker >= CPU_SETSIZE || ::sched_getcpu() != waker) return;
        cpu_set_t others = cores_;
        CPU_CLR(waker, &others);
        if (CPU_COUNT(&others) > 0) ::sched_setaffinity(0, sizeof others, &others);
    }

    void askRealTime() {
        const int err = runRealTime();
        if (err == 0) {
            realTime_ = ::sched_getaffinity(0, sizeof cores_, &cores_) == 0;
            return;
        }
        if (system_.realTimeRefusalLogged_.exchange(true)) return;
        warn(QStringLiteral("MIDI port %1: the sender runs without real-time priority (refused: %2); "
                            "on a loaded machine a message may leave a little late")
                 .arg(QLatin1String(label_), realTimeRefusal(err)));
    }

    void run() {
        if (system_.sendersRunRealTime()) askRealTime();
        const Clock& clock = system_.clock();
        std::optional<std::chrono::nanoseconds> refusedSince;
        bool givenUp = false;
        std::uint64_t droppedGivenUp = 0;
        for (;;) {
            OutMessage m;
            std::uint64_t pulled = pulled_.load(std::memory_order_relaxed);
            while (queue_.pop(m)) {
                ++pulled;
                // By time; after those of the same time.
                const auto at = std::upper_bound(waiting_.begin(), waiting_.end(), m.at,
                                                 [](std::chrono::nanoseconds t, const OutMessage& w) { return t < w.at; });
                waiting_.insert(at, std::move(m));
            }
            pulled_.store(pulled, std::memory_order_release);
            if (stopping_.load(std::memory_order_acquire)) return;

            const std::chrono::nanoseconds now = clock.now();
            takeBackWithdrawn(now);
            bool retry = false;
            while (!waiting_.empty()) {
                OutMessage& head = waiting_.front();
                if (head.at - lead_ > now) break;
                // Withdrawn since the look above.
                if (head.revocable.withdrawn()) {
                    takeBackWithdrawn(now, true);
                    continue;
                }
                const SendResult r = head.revocable.withdrawals
                                         ? connection_.trySend(head.at, head.bytes, head.revocable)
                                         : connection_.trySend(head.at, head.bytes);
                if (r == SendResult::Taken) {
                    refusedSince.reset();
                    if (givenUp) {
                        givenUp = false;
                        writeLog(kCategory, LogLevel::Info,
                                 QStringLiteral("MIDI port %1: %2 takes messages again (%3 dropped meanwhile)")
                                     .arg(QLatin1String(label_), QString::fromStdString(device_))
                                     .arg(droppedGivenUp));
                        droppedGivenUp = 0;
                    }
                    waiting_.pop_front();
                    continue;
                }
                if (r == SendResult::Gone) {
                    const std::size_t n = waiting_.size();
                    dropAll();
                    // Each drop is logged: the first says what happened, the
                    // later ones how many more went.
                    if (!goneLogged_.exchange(true))
                        warn(QStringLiteral("MIDI port %1: %2 has gone (%3); %4 waiting messages dropped, and "
                                            "nothing more is sent")
                                 .arg(QLatin1String(label_), QString::fromStdString(device_),
                                      QString::fromStdString(connection_.lastRefusal()))
                                 .arg(n));
                    else
                        warn(QStringLiteral("MIDI port %1: %2 more message(s) dropped: %3 has gone (%4)")
                                 .arg(QLatin1String(label_))
                                 .arg(n)
                                 .arg(QString::fromStdString(device_), QString::fromStdString(connection_.lastRefusal())));
                    break;
                }
                if (givenUp) {
                    reportDropped(head);
                    waiting_.pop_front();
                    ++droppedGivenUp;
                    continue;
                }
                if (!refusedSince) refusedSince = now;
                if (now - *refusedSince < kGiveUpAfter) {
                    retry = true;
                    break;
                }
                givenUp = true;
                refusedSince.reset();
                const std::size_t n = waiting_.size();
                dropAll();
                const std::string why = connection_.lastRefusal();
                warn(QStringLiteral("MIDI port %1: %2 takes nothing%3%4; %5 waiting messages dropped, and from now on "
                                    "messages go out only when it takes them at once")
                         .arg(QLatin1String(label_), QString::fromStdString(device_),
                              why.empty() ? QString() : QStringLiteral(": "), QString::fromStdString(why))
                         .arg(n));
                break;
            }

            std::chrono::nanoseconds wait = std::chrono::nanoseconds::max();
            if (retry) wait = kRetryAfter;
            else if (!waiting_.empty()) wait = waiting_.front().at - lead_ - now;
            wait = std::min(wait, system_.senderPoll());
            evaluatedAt_.store(now, std::memory_order_relaxed);
            idle_.store(waiting_.empty(), std::memory_order_relaxed);
            asleep_.store(true, std::memory_order_release);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (queue_.empty() && !stopping_.load(std::memory_order_acquire)) {
                sleep(wait);
                if (realTime_) leaveWakersCore();
            }
            asleep_.store(false, std::memory_order_release);
        }
    }

    MidiSystem& system_;
    MidiOutPort& port_;
    OutputConnection& connection_;
    QObject& context_;
    // The port's withdrawals as last looked at (takeBackWithdrawn).
    std::atomic<std::uint64_t> withdrawalsSeen_{0};
    std::atomic<bool>& goneLogged_;
    const char* label_;
    const std::string device_;
    const std::chrono::nanoseconds lead_;
    const int wake_;
    OutQueue queue_;
    std::atomic<std::uint64_t> wakeUps_{0};
    // The sender's own: what was sent and is not yet handed over, by time.
    std::deque<OutMessage> waiting_;
    std::uint64_t pushed_ = 0;  // the UI thread's: handed over
    std::uint64_t staged_ = 0;  // the UI thread's: held until the next flush
    std::atomic<std::uint64_t> pulled_{0};
    std::atomic<bool> asleep_{false};
    std::atomic<bool> idle_{true};
    std::atomic<std::chrono::nanoseconds> evaluatedAt_{std::chrono::nanoseconds::min()};
    std::atomic<bool> stopping_{false};
    // The core the UI thread ran on when it last handed messages over.
    std::atomic<int> wakerCore_{-1};
    // The sender's own: whether it runs real time, and the cores it may use.
    bool realTime_ = false;
    cpu_set_t cores_{};
    std::thread thread_;
};

// ---- MidiOutPort ----

MidiOutPort::MidiOutPort(MidiSystem& system, PortId id) : system_(system), id_(id), context_(new QObject) {}

MidiOutPort::~MidiOutPort() { closeFor("the port closed"); }

void MidiOutPort::open() {
    closeFor("the port was opened again");
    const std::vector<std::string> names = system_.outputNames();
    std::string device;
    if (selected_ == kMapperId) {
        if (names.empty()) throw MidiError("no MIDI output device for the default output");
        device = names.front();
    } else if (selected_ >= 0 && selected_ < static_cast<int>(names.size())) {
        device = names[static_cast<std::size_t>(selected_)];
    } else {
        throw MidiError("no MIDI output device " + std::to_string(selected_));
    }
    link(device);
}

void MidiOutPort::openOn(const std::string& device) {
    closeFor("the port was opened again");
    link(device);
}

void MidiOutPort::link(const std::string& device) {
    std::unique_ptr<OutputConnection> connection = system_.connect(id_, device);
    if (!connection) throw MidiError("cannot open MIDI output " + device);
    goneLogged_.store(false);
    sender_ = std::make_unique<Sender>(system_, *this, *connection, *context_, goneLogged_, label(), device);
    connection_ = std::move(connection);
    deviceName_ = device;
}

void MidiOutPort::close() { closeFor("the port closed"); }

std::optional<PeerChange> MidiOutPort::checkPeer(const std::vector<std::string>& present) {
    const std::string name = kOutputPortNames[static_cast<int>(id_)];
    if (connection_) {
        const bool there = std::find(present.begin(), present.end(), deviceName_) != present.end();
        if (there && connection_->linked()) return std::nullopt;
        const std::string device = deviceName_;
        // What waits is for the device that went: dropped, never sent late.
        closeFor("its device has gone");
        away_ = true;
        peer_ = device;
        relinkFailureLogged_ = false;
        warn(QStringLiteral("MIDI port %1: %2 has gone; nothing is sent until it is back, and it is linked again then")
                 .arg(QLatin1String(label()), QString::fromStdString(device)));
        return PeerChange{name, device, false};
    }
    if (!away_) return std::nullopt;
    const std::string* it = findPeer(present, peer_);
    if (!it) return std::nullopt;
    try {
        link(*it);
    } catch (const MidiError& e) {
        if (!relinkFailureLogged_)
            warn(QStringLiteral("MIDI port %1: %2 is back but cannot be linked yet (%3); tried again")
                     .arg(QLatin1String(label()), QString::fromStdString(*it), QString::fromUtf8(e.what())));
        relinkFailureLogged_ = true;
        return std::nullopt;
    }
    away_ = false;
    peer_.clear();
    writeLog(kCategory, LogLevel::Info,
             QStringLiteral("MIDI port %1: %2 is back and linked again").arg(QLatin1String(label()), QString::fromStdString(*it)));
    return PeerChange{name, *it, true};
}

void MidiOutPort::closeFor(const char* why) {
    if (sender_) {
        sender_->stop();
        std::deque<OutMessage> left = sender_->leftovers();
        if (!left.empty())
            warn(QStringLiteral("MIDI port %1: %2 messages waiting for %3 dropped: %4")
                     .arg(QLatin1String(label()))
                     .arg(left.size())
                     .arg(QString::fromStdString(deviceName_), QLatin1String(why)));
        for (OutMessage& m : left) sender_->reportDropped(m);
        sender_.reset();
    }
    connection_.reset();
    deviceName_.clear();
    away_ = false;
    peer_.clear();
}

bool MidiOutPort::settled() const { return !sender_ || sender_->settled(system_.clock().now()); }

std::uint64_t MidiOutPort::wakeUps() const { return sender_ ? sender_->wakeUps() : 0; }

bool MidiOutPort::sendAt(std::chrono::nanoseconds at, std::span<const std::uint8_t> message, Dropped dropped,
                         Stream stream) {
    if (!connection_) return false;
    if (const char* why = malformed(message)) {
        warn(QStringLiteral("MIDI port %1: %2; not sent").arg(QLatin1String(label()), QLatin1String(why)));
        return false;
    }
    if (connection_->gone()) {
        if (!goneLogged_.exchange(true))
            warn(QStringLiteral("MIDI port %1: %2 has gone; nothing more is sent")
                     .arg(QLatin1String(label()), QString::fromStdString(deviceName_)));
        return false;
    }
    Revocable revocable;
    if (stream > kNoStream && stream < kStreamCount) {
        const std::atomic<std::uint32_t>& count = withdrawals_[static_cast<std::size_t>(stream)];
        revocable = Revocable{&count, count.load(std::memory_order_relaxed)};
    }
    sender_->push(OutMessage{at, sending::MessageBytes(message), std::move(dropped), revocable}, bursts_ > 0);
    return true;
}

std::chrono::nanoseconds MidiOutPort::dueNow() const { return bursts_ > 0 ? burstNow_ : system_.clock().now(); }

MidiOutPort::Burst::Burst(MidiOutPort& port) : port_(port) {
    if (port_.bursts_++ == 0) port_.burstNow_ = port_.system_.clock().now();
}

MidiOutPort::Burst::~Burst() {
    if (--port_.bursts_ == 0 && port_.sender_) port_.sender_->flush();
}

void MidiOutPort::withdraw(Stream stream) {
    if (stream <= kNoStream || stream >= kStreamCount) return;
    withdrawals_[static_cast<std::size_t>(stream)].fetch_add(1, std::memory_order_acq_rel);
    withdrawalsMade_.fetch_add(1, std::memory_order_acq_rel);
    // The sender takes back what waits of it, and sends its ends, now.
    if (sender_) sender_->nudge();
}

bool MidiOutPort::send(std::span<const std::uint8_t> message, Dropped dropped) {
    return sendAt(dueNow(), message, std::move(dropped));
}

bool MidiOutPort::sendShort(int status, int data1, int data2, Dropped dropped) {
    return sendShortAt(dueNow(), status, data1, data2, kNoStream, std::move(dropped));
}

bool MidiOutPort::sendShortAt(std::chrono::nanoseconds at, int status, int data1, int data2, Stream stream,
                              Dropped dropped) {
    if (!connection_) return false;
    const int length = shortMessageLength(status);
    if (length == 0) {
        warn(QStringLiteral("MIDI port %1: status %2 is not one of a short message; not sent")
                 .arg(QLatin1String(label()))
                 .arg(status));
        return false;
    }
    const int data[2] = {data1, data2};
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), 0, 0};
    for (int i = 1; i < length; ++i) {
        const int d = data[i - 1];
        if (d < 0 || d > 127) {
            warn(QStringLiteral("MIDI port %1: data byte %2 of status %3 lies outside 0..127; not sent")
                     .arg(QLatin1String(label()))
                     .arg(d)
                     .arg(status));
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(d);
    }
    return sendAt(at, std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)), std::move(dropped), stream);
}

bool MidiOutPort::sendSysEx(std::span<const std::uint8_t> message, Dropped dropped) {
    if (!connection_) return false;
    if (message.empty() || message.front() != 0xF0) {
        warn(QStringLiteral("MIDI port %1: a system exclusive message must be F0, data bytes 0..127, F7; not sent")
                 .arg(QLatin1String(label())));
        return false;
    }
    return send(message, std::move(dropped));
}

// ---- MidiSystem ----

MidiSystem::MidiSystem(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)), started_(clock_->now()) {}

MidiSystem::~MidiSystem() = default;

void MidiSystem::closePorts() {
    portA_.close();
    portB_.close();
    input_.close();
}

std::uint32_t MidiSystem::inputTime() const {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - started_).count());
}

std::uint32_t MidiSystem::inputTimeAgo(std::chrono::nanoseconds ago) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - started_ - ago).count();
    return ms <= 0 ? 0u : static_cast<std::uint32_t>(ms);
}

std::unique_ptr<InputConnection> MidiSystem::listen(const std::string& device, MidiInPort&) {
    throw MidiError("MIDI input is not available on the " + backendName() + " backend: " + device);
}

std::vector<PeerChange> MidiSystem::watchPeers() {
    std::vector<PeerChange> changes;
    if (portA_.isOpen() || portB_.isOpen()) {
        const std::vector<std::string> present = outputNames();
        for (MidiOutPort* p : {&portA_, &portB_})
            if (p->isOpen())
                if (auto c = p->checkPeer(present)) changes.push_back(std::move(*c));
    }
    if (input_.watched())
        if (auto c = input_.checkPeer(inputNames())) changes.push_back(std::move(*c));
    return changes;
}

std::string MidiSystem::outputName(int id) {
    if (id == kMapperId) return std::string(kMapperName);
    const std::vector<std::string> names = outputNames();
    if (id < 0 || id >= static_cast<int>(names.size())) return {};
    return names[static_cast<std::size_t>(id)];
}

void MidiSystem::pause() { std::this_thread::sleep_for(std::chrono::microseconds(250)); }

std::unique_ptr<MidiSystem> createMidiSystem(std::shared_ptr<const Clock> clock, const std::string& name) {
    std::string n = name;
    if (n.empty()) {
        const char* env = std::getenv("ZEL_MIDI_BACKEND");
        n = env ? env : "";
        if (!n.empty() && n != "alsa" && n != "jack")
            warn(QStringLiteral("ZEL_MIDI_BACKEND=%1 is neither alsa nor jack; choosing by the system")
                     .arg(QString::fromStdString(n)));
    }
    if (n != "alsa" && n != "jack") n = ::access("/dev/snd/seq", F_OK) == 0 ? "alsa" : "jack";
    if (n == "alsa") return std::make_unique<AlsaMidiSystem>(std::move(clock));
    return std::make_unique<JackMidiSystem>(std::move(clock));
}

}  // namespace zel::midi
