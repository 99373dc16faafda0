#pragma once
// The offline backend: devices from a configuration, rendered on demand into
// memory with exact samples, with failures that tests can inject.

#include "platform/sound/soundsystem.h"

#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zel::sound {

class OfflineDevice : public SoundDevice {
public:
    OfflineDevice(DeviceInfo info, int sampleRate, std::function<bool(const PcmFormat&)> refuse);
    ~OfflineDevice() override;

    // Publishes queued commands and renders the next frames: interleaved
    // stereo, in -1..1. A lost device renders silence and its cursors stand.
    std::vector<float> render(int frames);
    std::weak_ptr<DeviceCore> core() const { return core_; }
    // Lateness of starts is judged on this clock from now on (a test's
    // virtual time: rendering held back for as long as the test says).
    void setClock(const Clock* clock) { core_->setClock(clock); }

protected:
    bool accepts(const PcmFormat& format) const override;

private:
    std::function<bool(const PcmFormat&)> refuse_;
};

class OfflineSystem : public SoundSystem {
public:
    struct DeviceConfig {
        std::string description;
        std::string identity;
        int sampleRate = 48000;
    };

    // Without a configuration: one device, "Offline Output" at 48 kHz.
    OfflineSystem();
    explicit OfflineSystem(std::vector<DeviceConfig> devices);

    std::string backendName() const override { return "offline"; }
    std::vector<DeviceInfo> enumerate() override;
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override;
    // The same, typed for tests that render.
    std::unique_ptr<OfflineDevice> open(const std::string& identity);

    // ---- failure injection ----
    // The devices that enumerate from now on (devices come and go).
    void setDevices(std::vector<DeviceConfig> devices) { devices_ = std::move(devices); }
    // Opening this identity fails (or works again).
    void setCreateFails(const std::string& identity, bool fails);
    // Opening this identity meets no server (ServerUnanswered), as an open
    // whose server stood still or went while it opened; or works again.
    void setCreateMeetsNoServer(const std::string& identity, bool meets);
    // Devices opened from now on refuse formats for which this returns true.
    void setFormatRefusal(std::function<bool(const PcmFormat&)> refuse) { refuse_ = std::move(refuse); }
    // Every open device of this identity is lost, as if its server went away.
    void loseDevice(const std::string& identity);
    // While false, as a server that does not run yet: nothing is listed and
    // every open meets no server.
    void setAnswered(bool answered) { answered_ = answered; }
    bool answered() const override { return answered_; }

private:
    std::vector<DeviceConfig> devices_;
    // The identities whose opens fail: true where they meet no server.
    std::map<std::string, bool> failing_;
    std::function<bool(const PcmFormat&)> refuse_;
    std::vector<std::pair<std::string, std::weak_ptr<DeviceCore>>> opened_;
    bool answered_ = true;
};

}  // namespace zel::sound
