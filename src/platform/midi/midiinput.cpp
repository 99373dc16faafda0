/*
 * Carries MIDI messages from a backend's thread to the UI thread with no lock between them.
 * deliver() and deliverAgo() work out a stamp and go through deliverAt(), which filters, pushes a
 * record into the chunked queue and calls notify(); take() pops on the other side. The flag armed_
 * joins the two: one notification stands for a whole batch, and take() clears the flag once the
 * queue runs dry. Nothing is queued before openOn() has made a connection and start() has run.
 * checkPeer() drops and remakes the connection while the state stays.
 */
#include "platform/midi/midiinput.h"

#include "platform/midi/midisystem.h"
#include "platform/log.h"

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <semaphore.h>

namespace zel::midi {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
// Each message in a chunk: its size, its stamp, then its bytes.
constexpr std::size_t kRecordHeader = 2 * sizeof(std::uint32_t);

}  // namespace

// ---- InputQueue ----

struct InputQueue::Chunk {
    explicit Chunk(std::size_t capacity) : data(capacity) {}
    // End of the complete records. The producer stores it with release after the bytes are in
    // place, so a consumer that loads it with acquire may read everything below it.
    std::atomic<std::size_t> written{0};
    std::atomic<Chunk*> next{nullptr};
    std::size_t read = 0;
    std::vector<std::uint8_t> data;
};

InputQueue::InputQueue() {
    head_ = tail_ = new Chunk(kChunkBytes);
    // A few chunks set aside, so that a burst does not make the producer allocate.
    for (std::size_t i = 0; i < 8; ++i) pool_[i] = new Chunk(kChunkBytes);
    poolPut_.store(8);
}

InputQueue::~InputQueue() {
    for (Chunk* c = head_; c;) {
        Chunk* next = c->next.load();
        delete c;
        c = next;
    }
    // Only the slots from get up to put hold chunks the pool still owns; fresh() has handed out
    // the others, or they were never filled.
    for (std::size_t i = poolGet_.load(); i != poolPut_.load(); ++i) delete pool_[i % kPool];
}

InputQueue::Chunk* InputQueue::fresh(std::size_t need) {
    if (need <= kChunkBytes) {
        const std::size_t get = poolGet_.load(std::memory_order_relaxed);
        if (get != poolPut_.load(std::memory_order_acquire)) {
            Chunk* c = pool_[get % kPool];
            poolGet_.store(get + 1, std::memory_order_release);
            return c;
        }
    }
    // For a message of 70000 bytes need is 70008, so the pool is skipped and the chunk is exactly
    // that big. A smaller need gets the standard size, which recycle() can take back.
    return new Chunk(std::max(kChunkBytes, need));
}

void InputQueue::recycle(Chunk* c) {
    const std::size_t put = poolPut_.load(std::memory_order_relaxed);
    // Both counters only grow, so their difference is the number of pooled chunks, and at 32 the
    // ring is full. Oversized chunks are freed, which keeps every pooled one at kChunkBytes.
    if (c->data.size() != kChunkBytes || put - poolGet_.load(std::memory_order_acquire) >= kPool) {
        delete c;
        return;
    }
    // The reset must come before the release store of poolPut_: from then on the producer may take
    // the chunk and expects it empty and unlinked.
    c->written.store(0, std::memory_order_relaxed);
    c->next.store(nullptr, std::memory_order_relaxed);
    c->read = 0;
    pool_[put % kPool] = c;
    poolPut_.store(put + 1, std::memory_order_release);
}

void InputQueue::push(std::span<const std::uint8_t> bytes, std::uint32_t stamp) {
    const std::size_t record = kRecordHeader + bytes.size();
    std::size_t at = tail_->written.load(std::memory_order_relaxed);
    // A record is never split. A 3-byte message takes 11 bytes, so 5957 of them fill 65527 and the
    // next, which would end at 65538, starts a new chunk; the 9 bytes left stay unused.
    if (at + record > tail_->data.size()) {
        Chunk* c = fresh(record);
        // Once this link is visible the consumer may drain and recycle the old chunk, so the
        // producer must not touch it again.
        tail_->next.store(c, std::memory_order_release);
        tail_ = c;
        at = 0;
    }
    const std::uint32_t header[2] = {static_cast<std::uint32_t>(bytes.size()), stamp};
    std::memcpy(tail_->data.data() + at, header, kRecordHeader);
    if (!bytes.empty()) std::memcpy(tail_->data.data() + at + kRecordHeader, bytes.data(), bytes.size());
    tail_->written.store(at + record, std::memory_order_release);
}

bool InputQueue::pop(InMessage& out) {
    for (;;) {
        if (head_->read < head_->written.load(std::memory_order_acquire)) {
            std::uint32_t header[2];
            const std::uint8_t* at = head_->data.data() + head_->read;
            std::memcpy(header, at, kRecordHeader);
            out.stamp = header[1];
            out.bytes.assign(at + kRecordHeader, at + kRecordHeader + header[0]);
            head_->read += kRecordHeader + header[0];
            return true;
        }
        Chunk* next = head_->next.load(std::memory_order_acquire);
        if (!next) return false;
        // Everything written into this chunk came before the link.
        if (head_->read < head_->written.load(std::memory_order_acquire)) continue;
        Chunk* old = head_;
        head_ = next;
        recycle(old);
    }
}

// ---- MidiInPort ----

InputConnection::~InputConnection() = default;

struct MidiInPort::Waker {
    explicit Waker(InputNotifier* notifier) {
        sem_init(&sem, 0, 0);
        thread = std::thread([this, notifier] {
            for (;;) {
                // A signal can interrupt the wait; going round again keeps that from counting as a
                // wake-up.
                while (sem_wait(&sem) != 0 && errno == EINTR) {
                }
                if (quit.load(std::memory_order_acquire)) return;
                QMetaObject::invokeMethod(
                    notifier, [notifier] { emit notifier->messagesArrived(); }, Qt::QueuedConnection);
            }
        });
    }
    ~Waker() {
        // Set before the post, so that the woken thread sees it and returns. The semaphore may go
        // only after the join, as the thread waits on it.
        quit.store(true, std::memory_order_release);
        sem_post(&sem);
        thread.join();
        sem_destroy(&sem);
    }
    sem_t sem;
    std::atomic<bool> quit{false};
    std::thread thread;
};

MidiInPort::MidiInPort(MidiSystem& system) : system_(system), notifier_(std::make_unique<InputNotifier>()) {}

MidiInPort::~MidiInPort() {
    close();
    // Its thread posts to the notifier through a plain pointer, so it must end while notifier_
    // still exists.
    waker_.reset();
}

void MidiInPort::open() {
    close();
    const std::vector<std::string> names = system_.inputNames();
    if (selected_ < 0 || selected_ >= static_cast<int>(names.size()))
        throw MidiError("no MIDI input device " + std::to_string(selected_));
    openOn(names[static_cast<std::size_t>(selected_)]);
}

void MidiInPort::openOn(const std::string& device) {
    close();
    // Made before listen(), as a realtime delivery may need it as soon as the connection stands.
    // It outlives close() and serves later connections too.
    if (!waker_) waker_ = std::make_unique<Waker>(notifier_.get());
    connection_ = system_.listen(device, *this);
    if (!connection_) throw MidiError("cannot open MIDI input " + device);
    deviceName_ = device;
    state_ = Open;
}

// The order matters: with the connection gone first, no delivery can refill the queue after
// discard() has emptied it.
void MidiInPort::close() {
    receiving_.store(false, std::memory_order_release);
    connection_.reset();
    discard();
    deviceName_.clear();
    away_ = false;
    peer_.clear();
    state_ = Closed;
}

std::optional<PeerChange> MidiInPort::checkPeer(const std::vector<std::string>& present) {
    const std::string name = "MIDI In";
    if (connection_) {
        const bool there = std::find(present.begin(), present.end(), deviceName_) != present.end();
        if (there && connection_->linked()) return std::nullopt;
        const std::string device = deviceName_;
        connection_.reset();
        away_ = true;
        peer_ = device;
        relinkFailureLogged_ = false;
        writeLog("zel.platform", LogLevel::Warning,
                 QStringLiteral("MIDI input: %1 has gone; nothing arrives until it is back, and it is listened to again then")
                     .arg(QString::fromStdString(device)));
        return PeerChange{name, device, false};
    }
    if (!away_) return std::nullopt;
    // Matched without the trailing client and port numbers, so a device that left as "Synth 20:0"
    // is found again as "Synth 24:0".
    const std::string* it = findPeer(present, peer_);
    if (!it) return std::nullopt;
    try {
        connection_ = system_.listen(*it, *this);
    } catch (const MidiError& e) {
        if (!relinkFailureLogged_)
            writeLog("zel.platform", LogLevel::Warning,
                     QStringLiteral("MIDI input: %1 is back but cannot be listened to yet (%2); tried again")
                         .arg(QString::fromStdString(*it), QString::fromUtf8(e.what())));
        // Keeps repeated calls from logging the same failure; cleared when a device next goes
        // away. away_ stays set, so the next call tries again.
        relinkFailureLogged_ = true;
        return std::nullopt;
    }
    if (!connection_) return std::nullopt;
    deviceName_ = *it;
    away_ = false;
    peer_.clear();
    writeLog("zel.platform", LogLevel::Info,
             QStringLiteral("MIDI input: %1 is back and listened to again").arg(QString::fromStdString(*it)));
    return PeerChange{name, *it, true};
}

void MidiInPort::start() {
    if (state_ != Open && state_ != Stopped) return;
    receiving_.store(true, std::memory_order_release);
    state_ = Receiving;
}

void MidiInPort::stop() {
    if (state_ != Receiving) return;
    // Messages already queued stay there and can still be taken.
    receiving_.store(false, std::memory_order_release);
    state_ = Stopped;
}

std::uint32_t MidiInPort::currentTime() const { return system_.inputTime(); }

void MidiInPort::discard() {
    InMessage m;
    while (queue_.pop(m)) {
    }
    armed_.store(false);
}

// Call it until it returns false: after a message from the first pop the port stays armed, and
// while it is armed new messages bring no notification.
bool MidiInPort::take(InMessage& out) {
    if (queue_.pop(out)) return true;
    // Disarm, then look once more: a message pushed in between either shows
    // now or finds the port disarmed and notifies again.
    armed_.store(false, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return queue_.pop(out);
}

void MidiInPort::deliver(std::span<const std::uint8_t> bytes, bool realtime) {
    deliverAt(bytes, system_.inputTime(), realtime);
}

void MidiInPort::deliverAgo(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds ago, bool realtime) {
    deliverAt(bytes, system_.inputTimeAgo(ago), realtime);
}

void MidiInPort::deliverAt(std::span<const std::uint8_t> bytes, std::uint32_t stamp, bool realtime) {
    if (bytes.empty() || !receiving_.load(std::memory_order_acquire)) return;
    // Only a lone FE byte is filtered; an FE inside a longer message passes.
    if (bytes.size() == 1 && bytes[0] == 0xFE && filterSensing_.load(std::memory_order_relaxed)) return;
    queue_.push(bytes, stamp);
    // Pairs with the fence in take(): either its second pop sees this message, or the exchange in
    // notify() sees the port disarmed.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    notify(realtime);
}

void MidiInPort::notify(bool realtime) {
    // Of three messages pushed before the UI thread runs, the first arms the port and notifies;
    // the other two find it armed and return here.
    if (armed_.exchange(true, std::memory_order_seq_cst)) return;
    if (realtime && waker_) {
        sem_post(&waker_->sem);
        return;
    }
    InputNotifier* n = notifier_.get();
    QMetaObject::invokeMethod(n, [n] { emit n->messagesArrived(); }, Qt::QueuedConnection);
}

}  // namespace zel::midi
