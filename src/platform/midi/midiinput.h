#pragma once
// MIDI input: the program's one input port. A backend's thread (JACK's
// process thread, the ALSA reader) hands each whole message to the port; the
// port stamps it and copies it into a queue that never drops a message and
// never makes either side wait. When the queue turns non-empty the port's
// notifier emits messagesArrived() on the UI thread, which then takes the
// messages one by one.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace zel::midi {

class MidiSystem;

// One received message: the whole of it, status first (a system exclusive
// message from F0 to F7), and its time stamp in ms on the input's clock.
struct InMessage {
    std::uint32_t stamp = 0;
    std::vector<std::uint8_t> bytes;

    int status() const { return bytes.empty() ? 0 : bytes[0]; }
    int data1() const { return bytes.size() > 1 && status() != 0xF0 ? bytes[1] : 0; }
    int data2() const { return bytes.size() > 2 && status() != 0xF0 ? bytes[2] : 0; }
};

// A single-producer single-consumer queue of messages in chunks: the producer
// writes into the tail chunk and links a fresh one when it is full (from a
// pool the consumer refills; it allocates only when the pool is empty), so it
// never drops and neither side ever waits on the other.
class InputQueue {
public:
    InputQueue();
    ~InputQueue();
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // Producer side.
    void push(std::span<const std::uint8_t> bytes, std::uint32_t stamp);
    // Consumer side: the oldest message, false when none waits.
    bool pop(InMessage& out);

private:
    struct Chunk;
    Chunk* fresh(std::size_t need);
    void recycle(Chunk* c);

    Chunk* head_;  // consumer's
    Chunk* tail_;  // producer's
    // Drained chunks going back to the producer (a ring of pointers).
    static constexpr std::size_t kPool = 32;
    Chunk* pool_[kPool] = {};
    std::atomic<std::size_t> poolPut_{0};
    std::atomic<std::size_t> poolGet_{0};
};

class InputNotifier : public QObject {
    Q_OBJECT
signals:
    void messagesArrived();
};

// What a backend keeps open while the port listens to a device. Destroying
// it stops the backend's thread from delivering (it may wait for the thread).
class InputConnection {
public:
    virtual ~InputConnection();
    // Whether the link from the device still stands. UI thread.
    virtual bool linked() const { return true; }
};

struct PeerChange;

class MidiInPort {
public:
    // The port's states as the program reads them.
    enum State { Closed = 0, Open = 1, Receiving = 2, Stopped = 3 };

    explicit MidiInPort(MidiSystem& system);
    ~MidiInPort();
    MidiInPort(const MidiInPort&) = delete;
    MidiInPort& operator=(const MidiInPort&) = delete;

    // The device the next open() uses: an index of the input list.
    void selectDevice(int id) { selected_ = id; }
    int selectedDevice() const { return selected_; }
    // Opens on the selected device (closing first); throws MidiError when
    // there is no such device or the backend refuses. Nothing is queued
    // until start().
    void open();
    // The same on the input device of this name, as the input list gives it.
    void openOn(const std::string& device);
    void close();
    State state() const { return state_; }
    // Open, but its device has gone: nothing arrives until a device of its
    // name is there again and the port listens to it; the state stays.
    bool peerAway() const { return away_; }
    // UI thread (MidiSystem::watchPeers): with the input devices present,
    // stops listening to a device that has gone, or listens again to the
    // device of the name it had.
    std::optional<PeerChange> checkPeer(const std::vector<std::string>& present);
    // Open on a device, or waiting for it to come back.
    bool watched() const { return connection_ != nullptr || away_; }
    const std::string& deviceName() const { return deviceName_; }
    void start();  // Open or Stopped -> Receiving
    void stop();   // Receiving -> Stopped; what arrives from now on is dropped

    // Whether Active Sensing (FE) is kept out of the queue; switchable while open.
    void setActiveSensingFilter(bool on) { filterSensing_.store(on, std::memory_order_relaxed); }
    bool activeSensingFilter() const { return filterSensing_.load(std::memory_order_relaxed); }

    // Ms since the layer started: the time base of the stamps.
    std::uint32_t currentTime() const;

    // UI thread: the oldest waiting message, taken off the queue.
    bool take(InMessage& out);
    InputNotifier& notifier() { return *notifier_; }

    // ---- backend side (any thread) ----
    // A whole message, stamped now. realtime: the caller may not allocate or
    // post (JACK's process thread); a helper thread posts the notification.
    void deliver(std::span<const std::uint8_t> bytes, bool realtime);
    // The same with a given stamp (the fake).
    void deliverAt(std::span<const std::uint8_t> bytes, std::uint32_t stamp, bool realtime);
    // The same for a message that arrived `ago` before now: a backend that
    // hands over a period's messages at once, each at its own place in it.
    void deliverAgo(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds ago, bool realtime);

private:
    void notify(bool realtime);
    void startWaker();
    void discard();

    MidiSystem& system_;
    int selected_ = 0;
    State state_ = Closed;
    std::string deviceName_;
    bool away_ = false;
    std::string peer_;
    bool relinkFailureLogged_ = false;
    std::unique_ptr<InputConnection> connection_;
    std::unique_ptr<InputNotifier> notifier_;
    InputQueue queue_;
    std::atomic<bool> receiving_{false};
    std::atomic<bool> filterSensing_{true};
    std::atomic<bool> armed_{false};
    // The helper thread that posts for realtime deliveries.
    struct Waker;
    std::unique_ptr<Waker> waker_;
};

}  // namespace zel::midi
