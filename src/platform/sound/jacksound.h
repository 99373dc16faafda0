#pragma once
// JACK backend: devices are the JACK clients that have audio playback
// (input) ports, clients with physical ports first, then by name. Each open
// device is a JACK client of its own with two output ports, connected to the
// first two playback ports of the device's client; the mixer runs in its
// process callback. JACK_DEFAULT_SERVER chooses the server as usual.

#include "platform/sound/soundsystem.h"

namespace zel::sound {

class JackSystem : public SoundSystem {
public:
    JackSystem();
    std::string backendName() const override { return "jack"; }
    std::vector<DeviceInfo> enumerate() override;
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override;
};

}  // namespace zel::sound
