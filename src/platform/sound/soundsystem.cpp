#include "platform/sound/soundsystem.h"

#include "platform/sound/jacksound.h"
#include "platform/sound/offlinesound.h"
#include "platform/sound/pipewiresound.h"
#include "platform/sound/pulsesound.h"

#include "platform/boundedcall.h"
#include "platform/clock.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <ctime>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <optional>

namespace zel::sound {

namespace {
constexpr std::size_t kMaxBufferBytes = std::size_t{1} << 28;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
}  // namespace

// ---- DeviceCore ----

DeviceCore::DeviceCore(int sampleRate) : mixer_(sampleRate), commitContext_(std::make_unique<QObject>()) {
    // A device may be opened on a helper thread (withDeadline): its commits
    // run on the UI thread's event loop all the same.
    if (QCoreApplication* app = QCoreApplication::instance()) commitContext_->moveToThread(app->thread());
    freeSlots_.reserve(Mixer::kMaxVoices);
    for (int s = Mixer::kMaxVoices - 1; s >= 0; --s) freeSlots_.push_back(s);
}

DeviceCore::~DeviceCore() = default;

int DeviceCore::allocateSlot() {
    reclaim();
    if (freeSlots_.empty()) throw SoundError("too many sound buffers on one device");
    const int slot = freeSlots_.back();
    freeSlots_.pop_back();
    return slot;
}

void DeviceCore::releaseSlot(int slot, std::shared_ptr<BufferMemory> memory) {
    const std::uint64_t seq = mixer_.detach(slot);
    if (seq == 0) {
        // The audio thread has not taken commands for a long time: the slot may
        // still be read, so neither it nor its memory can be reused until the
        // device stops for good.
        graveyard_.push_back({kNever, std::move(memory)});
        return;
    }
    graveyard_.push_back({seq, std::move(memory)});
    freeSlots_.push_back(slot);
    queued(seq);
}

void DeviceCore::queued(std::uint64_t seq) {
    if (seq == 0) throw SoundError("sound device is not responding");
    if (commitPending_) return;
    if (!QCoreApplication::instance()) {
        commit();
        return;
    }
    commitPending_ = true;
    QTimer::singleShot(0, commitContext_.get(), [this] { commit(); });
}

std::int64_t DeviceCore::monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void DeviceCore::setClock(const Clock* clock) {
    clock_ = clock;
    if (clock)
        mixer_.setClock([](const void* c) { return std::int64_t(static_cast<const Clock*>(c)->now().count()); }, clock);
    else mixer_.setClock(nullptr, nullptr);
}

std::int64_t DeviceCore::nowNs() const { return clock_ ? std::int64_t(clock_->now().count()) : monotonicNs(); }

void DeviceCore::commit() {
    commitPending_ = false;
    if (mixer_.queued() != mixer_.published()) {
        if (mixer_.published() == mixer_.drained()) waitingSince_ = monotonicNs();
        committed_.store(monotonicNs(), std::memory_order_relaxed);
        woke_.store(0, std::memory_order_relaxed);
        placed_.store(0, std::memory_order_relaxed);
    }
    mixer_.publish(nowNs());
    if (hook_) hook_(hookContext_);
    reclaim();
}

bool DeviceCore::standsStill(std::int64_t nowNs, std::int64_t stillNs) const {
    // Cycles are due from the latest of: the last one, and the earliest of
    // the render that found something to sound, the commit that found
    // nothing waiting and what the backend handed the server (noteDue).
    std::int64_t since = 0;
    if (const std::int64_t audible = mixer_.audibleSince(); audible != 0) since = audible;
    if (mixer_.drained() != mixer_.published()) since = since == 0 ? waitingSince_ : std::min(since, waitingSince_);
    if (const std::int64_t due = dueSince_.load(std::memory_order_relaxed); due != 0)
        since = since == 0 ? due : std::min(since, due);
    if (since == 0) return false;
    return nowNs - std::max(since, lastCycleNs()) > stillNs;
}

void DeviceCore::reclaim() {
    const std::uint64_t done = mixer_.processed();
    const bool stopped = stopped_.load(std::memory_order_acquire);
    std::erase_if(graveyard_, [&](const Grave& g) { return stopped || g.seq <= done; });
}

// ---- SoundBuffer ----

SoundBuffer::SoundBuffer(std::shared_ptr<DeviceCore> core, std::size_t bytes, const PcmFormat& format)
    : core_(std::move(core)) {
    memory_ = std::make_shared<BufferMemory>(bytes, format, core_->mixer().sampleRate());
    memory_->maySound.store(false, std::memory_order_relaxed);  // silence until written
    slot_ = core_->allocateSlot();
    const std::uint64_t seq = core_->mixer().attach(slot_, memory_.get(), volume_, pan_);
    if (seq == 0) {
        core_->releaseSlot(slot_, memory_);
        throw SoundError("sound device is not responding");
    }
    positionSeq_ = seq;
    send(seq);
}

SoundBuffer::~SoundBuffer() { core_->releaseSlot(slot_, std::move(memory_)); }

void SoundBuffer::send(std::uint64_t seq) { core_->queued(seq); }

void SoundBuffer::write(std::size_t offset, const void* data, std::size_t bytes) {
    if (offset > size() || bytes > size() - offset) throw SoundError("write outside the sound buffer");
    if (bytes == 0) return;
    std::memcpy(memory_->bytes.data() + offset, data, bytes);
    if (!memory_->maySound.load(std::memory_order_relaxed)) {
        const std::uint8_t silence = memory_->format.bitsPerSample == 8 ? 128 : 0;
        const auto* b = static_cast<const std::uint8_t*>(data);
        if (std::any_of(b, b + bytes, [silence](std::uint8_t v) { return v != silence; })) {
            memory_->maySound.store(true, std::memory_order_relaxed);
            // A file that begins in silence gets its sound from the stream
            // service's writes alone: a device that stopped rendering
            // meanwhile must render again, or its cursor never moves on.
            core_->gotSound();
        }
    }
}

void SoundBuffer::play(bool looping) {
    playing_ = true;
    looping_ = looping;
    generation_ = core_->nextGeneration();
    send(core_->mixer().play(slot_, looping, generation_));
}

void SoundBuffer::stop() {
    playing_ = false;
    stopSeq_ = core_->mixer().stop(slot_);
    send(stopSeq_);
}

bool SoundBuffer::startRefusedLate() {
    return playing_ && core_->mixer().refuseLateStart(slot_, generation_, core_->nowNs());
}

bool SoundBuffer::startCarriedOut() const { return playing_ && core_->mixer().startCarriedOut(slot_, generation_); }

bool SoundBuffer::stopHeard() const { return !playing_ && (core_->lost() || core_->mixer().processed() >= stopSeq_); }

int SoundBuffer::status() const {
    if (!playing_ || core_->lost()) return 0;
    if (core_->mixer().endedGeneration(slot_) == generation_) return 0;
    if (core_->mixer().startRefusedLate(slot_, generation_)) return 0;
    return kStatusPlaying | (looping_ ? kStatusLooping : 0);
}

std::size_t SoundBuffer::position() const {
    const int ba = memory_->blockAlign;
    if (ba == 0 || core_->mixer().processed() < positionSeq_) return positionSet_;
    return static_cast<std::size_t>(core_->mixer().positionFrames(slot_)) * static_cast<std::size_t>(ba);
}

void SoundBuffer::setPosition(std::size_t byteOffset) {
    if (byteOffset > size()) throw SoundError("position outside the sound buffer");
    const int ba = memory_->blockAlign;
    const std::int64_t frame = ba > 0 ? static_cast<std::int64_t>(byteOffset / static_cast<std::size_t>(ba)) : 0;
    positionSet_ = ba > 0 ? static_cast<std::size_t>(frame) * static_cast<std::size_t>(ba) : byteOffset;
    const std::uint64_t seq = core_->mixer().setPosition(slot_, frame);
    send(seq);
    positionSeq_ = seq;
}

void SoundBuffer::setVolume(int volume) {
    if (volume < kVolumeMin || volume > kVolumeMax) throw SoundError("volume out of range");
    volume_ = volume;
    send(core_->mixer().setLevel(slot_, volume_, pan_));
}

void SoundBuffer::setPan(int pan) {
    if (pan < kPanLeft || pan > kPanRight) throw SoundError("pan out of range");
    pan_ = pan;
    send(core_->mixer().setLevel(slot_, volume_, pan_));
}

// ---- SoundDevice ----

SoundDevice::SoundDevice(DeviceInfo info, int sampleRate, std::string user)
    : core_(std::make_shared<DeviceCore>(sampleRate)), info_(std::move(info)), user_(std::move(user)) {}

SoundDevice::~SoundDevice() = default;

bool SoundDevice::accepts(const PcmFormat& format) const { return formatSupported(format); }

std::unique_ptr<SoundBuffer> SoundDevice::createBuffer(std::size_t bytes, const PcmFormat& format) {
    if (lost()) throw SoundError("the sound device is no longer available");
    if (!accepts(format)) throw SoundError("the sound device cannot play this format");
    if (bytes > kMaxBufferBytes) throw SoundError("sound buffer too large");
    return std::make_unique<SoundBuffer>(core_, bytes, format);
}

bool formatSupported(const PcmFormat& f) {
    if (f.isZero()) return true;
    return (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels >= 1 && f.channels <= 8 &&
           f.sampleRate >= 1000 && f.sampleRate <= 384000;
}

SoundSystem::~SoundSystem() = default;

namespace {

// Opening a stream takes a server longer than listing its devices (PipeWire
// links it through its session manager): on a loaded machine several times
// the listing's deadline. A server that hangs is found by the listing that
// comes first, so the longer wait is only for one that hangs in between.
constexpr int kOpenDeadlineFactor = 5;
// A call given up on keeps later ones from starting for this long (a server
// that hangs would only make each of them wait the deadline again); after
// it, one that has not returned no longer counts: a call that never returns
// on a server that answers everyone else costs its thread, not the sound.
constexpr std::chrono::seconds kBusyHoldsFor{5};
// With this many calls of the process left running on servers that do not
// answer them, no new one is started until one returns.
constexpr int kMostLeftRunning = 16;

class BoundedSystem : public SoundSystem {
public:
    BoundedSystem(std::unique_ptr<SoundSystem> backend, std::chrono::milliseconds deadline)
        : backend_(std::move(backend)),
          deadline_(deadline),
          openDeadline_(kOpenDeadlineFactor * deadline),
          name_(backend_->backendName()) {}

    std::string backendName() const override { return name_; }

    std::vector<DeviceInfo> enumerate() override {
        std::optional<std::vector<DeviceInfo>> devices;
        if (const auto ticket = busy_->start())
            devices = resultWithin<std::vector<DeviceInfo>>(deadline_, [backend = backend_, busy = busy_, ticket] {
                const BusyUntilDone done{busy, *ticket};
                return backend->enumerate();
            });
        // An empty list from a backend still waiting for its server (one
        // that lists through a client the server has not let open yet) is
        // no answer either.
        if (!devices) {
            unanswered();
            return {};
        }
        if (devices->empty() && !backend_->answered()) {
            unanswered(QStringLiteral("a look found no server running yet"));
            return {};
        }
        answered();
        return std::move(*devices);
    }

    ~BoundedSystem() override {
        // Opens still on their way close what they bring: nobody takes it now.
        for (auto& [key, opening] : openings_) {
            std::unique_ptr<SoundDevice> came;
            {
                std::lock_guard lock(opening->mutex);
                opening->unwanted = true;
                came = std::move(opening->device);
            }
        }
    }

    // An open runs on a thread of its own. One the server has not finished
    // within the deadline goes on there: the caller is told the server has
    // not answered yet, and the device it brings is handed to the next call
    // for the same device, never closed for being late (a loaded machine's
    // server may take longer than the deadline for every open; one closed
    // each time would cost it an open and a close on each try and leave
    // the device unopened for as long as that lasts). No second open of a
    // device starts while one is on its way.
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override {
        return createDeviceFor(identity, {});
    }

    // A device's opens for different users (the busses, the media player)
    // are streams of their own, each waited for apart.
    std::unique_ptr<SoundDevice> createDeviceFor(const std::string& identity, const std::string& user) override {
        const OpeningKey key{identity, user};
        std::shared_ptr<Opening>& slot = openings_[key];
        if (!slot) {
            const auto ticket = busy_->start();
            if (!ticket) {
                openings_.erase(key);
                unanswered();
                throw SoundError(name_ + ": the server did not answer in time (" + identity + ")");
            }
            slot = std::make_shared<Opening>();
            std::thread([backend = backend_, busy = busy_, ticket = *ticket, opening = slot, identity, user] {
                // Nobody may wait for its end: it counts as left running.
                const RunningCall running;
                std::unique_ptr<SoundDevice> device;
                std::exception_ptr error;
                {
                    // The turn ends before the caller hears of the result: an
                    // open it starts right after (the next buss) is no call
                    // held up behind this one.
                    const BusyUntilDone done{busy, ticket};
                    try {
                        device =
                            user.empty() ? backend->createDevice(identity) : backend->createDeviceFor(identity, user);
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                std::unique_lock lock(opening->mutex);
                opening->returned = true;
                if (opening->unwanted) {
                    lock.unlock();
                    if (device)
                        writeLog("zel.platform", LogLevel::Info,
                                 QStringLiteral("Sound: a device opened after its system had gone is closed (%1)")
                                     .arg(QString::fromStdString(identity)));
                    return;  // the device closes here
                }
                opening->device = std::move(device);
                opening->error = error;
                opening->came.notify_all();
            }).detach();
        }
        const std::shared_ptr<Opening> opening = slot;
        {
            std::unique_lock lock(opening->mutex);
            if (!opening->came.wait_for(lock, openDeadline_, [&] { return opening->returned; })) {
                if (!opening->toldLate) {
                    opening->toldLate = true;
                    writeLog("zel.platform", LogLevel::Info,
                             QStringLiteral("Sound (%1): the open of %2 goes on; its device is taken as soon as the "
                                            "server lets it open")
                                 .arg(QString::fromStdString(name_), QString::fromStdString(identity)));
                }
                unanswered();
                throw SoundError(name_ + ": the server has not answered yet (" + identity + ")");
            }
        }
        openings_.erase(key);
        if (opening->error) {
            try {
                std::rethrow_exception(opening->error);
            } catch (const ServerUnanswered& e) {
                // The open went through to no server: no answer, not a refusal.
                unanswered(QStringLiteral("an open met no server (%1)").arg(QString::fromUtf8(e.what())));
                throw;
            } catch (...) {
                answered();
                throw;
            }
        }
        answered();
        if (opening->device && opening->device->lost()) {
            // Its server went after it opened: of no use, and a new open starts.
            writeLog("zel.platform", LogLevel::Info,
                     QStringLiteral("Sound (%1): the device %2 that opened late was lost meanwhile; it is opened anew")
                         .arg(QString::fromStdString(name_), QString::fromStdString(identity)));
            opening->device.reset();
            return createDeviceFor(identity, user);
        }
        return std::move(opening->device);
    }

    std::function<std::vector<DeviceInfo>()> detachedEnumeration() const override {
        return backend_->detachedEnumeration();
    }
    bool answered() const override { return !unansweredLogged_; }

private:
    // An open on its thread, shared with it.
    struct Opening {
        std::mutex mutex;
        std::condition_variable came;
        bool returned = false;
        std::unique_ptr<SoundDevice> device;
        std::exception_ptr error;
        // The system has gone: what it brings is closed.
        bool unwanted = false;
        // The log has said that it goes on past the deadline.
        bool toldLate = false;
    };

    // The call on a helper thread, if any: while one is on its way, and for
    // kBusyHoldsFor at most, no other starts.
    struct Busy {
        std::mutex mutex;
        std::uint64_t calls = 0;  // the ticket of the latest call
        bool busy = false;
        std::chrono::steady_clock::time_point since{};
        // A ticket for a new call, or none while another holds them back.
        std::optional<std::uint64_t> start() {
            if (callsLeftRunning() >= kMostLeftRunning) return std::nullopt;
            std::lock_guard lock(mutex);
            const auto now = std::chrono::steady_clock::now();
            if (busy && now - since < kBusyHoldsFor) return std::nullopt;
            busy = true;
            since = now;
            return ++calls;
        }
        void done(std::uint64_t ticket) {
            std::lock_guard lock(mutex);
            if (ticket == calls) busy = false;
        }
    };
    // Ends the call's turn when the call on the helper thread ends, however
    // late (unless a later call has the turn by then).
    struct BusyUntilDone {
        std::shared_ptr<Busy> busy;
        std::uint64_t ticket;
        ~BusyUntilDone() { busy->done(ticket); }
    };
    // why: what a call met instead of the server; empty for a call the
    // server did not answer in time.
    void unanswered(const QString& why = {}) {
        if (unansweredLogged_) return;
        unansweredLogged_ = true;
        const QString what =
            why.isEmpty() ? QStringLiteral("the server did not answer within %1 ms").arg(deadline_.count()) : why;
        writeLog("zel.platform", LogLevel::Warning,
                 QStringLiteral("Sound (%1): %2: no sound devices until it answers")
                     .arg(QString::fromStdString(name_), what));
    }
    void answered() {
        if (!unansweredLogged_) return;
        unansweredLogged_ = false;
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("Sound (%1): the server answers again").arg(QString::fromStdString(name_)));
    }

    // Shared with calls left running on their threads.
    std::shared_ptr<SoundSystem> backend_;
    std::chrono::milliseconds deadline_;
    std::chrono::milliseconds openDeadline_;
    std::string name_;
    std::shared_ptr<Busy> busy_ = std::make_shared<Busy>();
    bool unansweredLogged_ = false;
    // Opens on their way or come and not yet taken, by device (the caller's thread).
    using OpeningKey = std::pair<std::string, std::string>;  // (identity, user)
    std::map<OpeningKey, std::shared_ptr<Opening>> openings_;
};

std::unique_ptr<SoundSystem> createBackend(const std::string& name) {
    std::string n = name;
    if (n.empty()) {
        const char* env = std::getenv("ZEL_SOUND_BACKEND");
        n = env ? env : "";
    }
    if (n == "offline") return std::make_unique<OfflineSystem>();
    const auto bounded = [](std::unique_ptr<SoundSystem> backend) {
        return withDeadline(std::move(backend), soundDeadline());
    };
    if (n == "jack") return bounded(std::make_unique<JackSystem>());
    if (n == "pipewire") return bounded(std::make_unique<PipeWireSystem>());
    if (n == "pulse") return bounded(std::make_unique<PulseSystem>());
    // The server the desktop runs: PipeWire natively where it answers (its
    // PulseAudio emulation adds a queue and a conversion), else PulseAudio,
    // else JACK; with none of them, PulseAudio, which may come later.
    if (pipewireAnswers()) return bounded(std::make_unique<PipeWireSystem>());
    auto pulse = bounded(std::make_unique<PulseSystem>());
    if (!pulse->enumerate().empty()) return pulse;
    auto jack = bounded(std::make_unique<JackSystem>());
    if (!jack->enumerate().empty()) return jack;
    return pulse;
}

}  // namespace

std::unique_ptr<SoundSystem> withDeadline(std::unique_ptr<SoundSystem> backend, std::chrono::milliseconds deadline) {
    return std::make_unique<BoundedSystem>(std::move(backend), deadline);
}

std::chrono::milliseconds soundDeadline() {
    if (const char* env = std::getenv("ZEL_SOUND_DEADLINE_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && ms > 0 && ms <= 600000) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(1000);
}

std::unique_ptr<SoundSystem> createSoundSystem(const std::string& name) { return createBackend(name); }

}  // namespace zel::sound
