#include "platform/sound/soundsystem.h"

#include "platform/sound/jacksound.h"
#include "platform/sound/offlinesound.h"
#include "platform/sound/pipewiresound.h"
#include "platform/sound/pulsesound.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zel::sound {

namespace {
constexpr std::size_t kMaxBufferBytes = std::size_t{1} << 28;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
}

// ---- DeviceCore ----

DeviceCore::DeviceCore(int sampleRate) : mixer_(sampleRate), commitContext_(std::make_unique<QObject>()) {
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

void DeviceCore::commit() {
    commitPending_ = false;
    mixer_.publish();
    if (hook_) hook_(hookContext_);
    reclaim();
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
    if (bytes > 0) std::memcpy(memory_->bytes.data() + offset, data, bytes);
}

void SoundBuffer::play(bool looping) {
    playing_ = true;
    looping_ = looping;
    generation_ = core_->nextGeneration();
    send(core_->mixer().play(slot_, looping, generation_));
}

void SoundBuffer::stop() {
    playing_ = false;
    send(core_->mixer().stop(slot_));
}

int SoundBuffer::status() const {
    if (!playing_ || core_->lost()) return 0;
    if (core_->mixer().endedGeneration(slot_) == generation_) return 0;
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

SoundDevice::SoundDevice(DeviceInfo info, int sampleRate)
    : core_(std::make_shared<DeviceCore>(sampleRate)), info_(std::move(info)) {}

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

std::unique_ptr<SoundSystem> createSoundSystem(const std::string& name) {
    std::string n = name;
    if (n.empty()) {
        const char* env = std::getenv("ZEL_SOUND_BACKEND");
        n = env ? env : "";
    }
    if (n == "offline") return std::make_unique<OfflineSystem>();
    if (n == "jack") return std::make_unique<JackSystem>();
    if (n == "pipewire") return std::make_unique<PipeWireSystem>();
    if (n == "pulse") return std::make_unique<PulseSystem>();
    // The server the desktop runs: PipeWire natively where it answers (its
    // PulseAudio emulation adds a queue and a conversion), else PulseAudio,
    // else JACK; with none of them, PulseAudio, which may come later.
    if (pipewireAnswers()) return std::make_unique<PipeWireSystem>();
    auto pulse = std::make_unique<PulseSystem>();
    if (!pulse->enumerate().empty()) return pulse;
    auto jack = std::make_unique<JackSystem>();
    if (!jack->enumerate().empty()) return jack;
    return pulse;
}

}  // namespace zel::sound
