/*
 * Hands out sound devices that need no hardware: a device produces sound only when its caller asks
 * render() for frames. Both ways of opening a device end in open(), which looks at the answered
 * flag, then the injected failures, then the configured list. The system keeps weak references to
 * the cores of opened devices, so it can mark them lost without keeping them alive.
 */
#include "platform/sound/offlinesound.h"

#include <algorithm>

namespace zel::sound {

OfflineDevice::OfflineDevice(DeviceInfo info, int sampleRate, std::function<bool(const PcmFormat&)> refuse)
    : SoundDevice(std::move(info), sampleRate), refuse_(std::move(refuse)) {}

OfflineDevice::~OfflineDevice() { core_->markStopped(); }

bool OfflineDevice::accepts(const PcmFormat& format) const {
    // The injected refusal can only narrow what the base class accepts, never widen it.
    if (refuse_ && refuse_(format)) return false;
    return SoundDevice::accepts(format);
}

std::vector<float> OfflineDevice::render(int frames) {
    // Two floats per frame, so 256 frames give 512; a negative count gives an empty vector.
    std::vector<float> out(2 * static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
    // Committing before mixing lets commands queued so far shape these frames. It happens even
    // when nothing is mixed, as does the reclaim.
    core_->commit();
    if (!lost() && frames > 0) core_->mixer().renderInterleaved(out.data(), frames);
    core_->reclaim();
    return out;
}

OfflineSystem::OfflineSystem() : OfflineSystem({{"Offline Output", "offline-0", 48000}}) {}

OfflineSystem::OfflineSystem(std::vector<DeviceConfig> devices) : devices_(std::move(devices)) {}

std::vector<DeviceInfo> OfflineSystem::enumerate() {
    if (!answered_) return {};
    std::vector<DeviceInfo> out;
    for (const DeviceConfig& d : devices_) out.push_back({d.description, d.identity});
    return out;
}

std::unique_ptr<SoundDevice> OfflineSystem::createDevice(const std::string& identity) { return open(identity); }

std::unique_ptr<OfflineDevice> OfflineSystem::open(const std::string& identity) {
    if (!answered_) throw ServerUnanswered("no server runs for the open of " + identity);
    // Checked before the list, so even an identity that is not configured can fail this way.
    if (const auto f = failing_.find(identity); f != failing_.end()) {
        if (f->second) throw ServerUnanswered("no server answered the open of " + identity);
        throw SoundError("cannot open sound device " + identity);
    }
    auto it =
        std::find_if(devices_.begin(), devices_.end(), [&](const DeviceConfig& d) { return d.identity == identity; });
    if (it == devices_.end()) throw SoundError("no sound device " + identity);
    auto device = std::make_unique<OfflineDevice>(DeviceInfo{it->description, it->identity}, it->sampleRate, refuse_);
    std::erase_if(opened_, [](const auto& o) { return o.second.expired(); });
    opened_.emplace_back(identity, device->core());
    return device;
}

void OfflineSystem::setCreateFails(const std::string& identity, bool fails) {
    // One entry per identity holds either kind of failure: the later call wins, and switching off
    // one kind also clears the other.
    if (fails) failing_[identity] = false;
    else failing_.erase(identity);
}

void OfflineSystem::setCreateMeetsNoServer(const std::string& identity, bool meets) {
    if (meets) failing_[identity] = true;
    else failing_.erase(identity);
}

void OfflineSystem::loseDevice(const std::string& identity) {
    for (auto& [id, weak] : opened_) {
        // An identity can be opened more than once, so the search goes on after a match.
        if (id != identity) continue;
        if (auto core = weak.lock()) {
            core->markLost();
            core->markStopped();
        }
    }
    std::erase_if(devices_, [&](const DeviceConfig& d) { return d.identity == identity; });
}

}  // namespace zel::sound
