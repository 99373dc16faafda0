#pragma once
// PulseAudio backend (also serves PipeWire desktops through their pulse
// server): devices are the sinks, one playback stream per open device, kept
// running while the device is open and fed from the mixer in the stream's
// write callback. The amount queued in the server is kept small so that a
// play is heard at once; ZEL_PULSE_LATENCY_MS sets it (default 8 ms).

#include "platform/sound/soundsystem.h"

namespace zel::sound {

class PulseSystem : public SoundSystem {
public:
    // server: a PulseAudio server address; empty for the usual one (PULSE_SERVER, the session's).
    explicit PulseSystem(std::string server = {}) : server_(std::move(server)) {}
    std::string backendName() const override { return "pulse"; }
    // Default sink first, the others in order of their names.
    std::vector<DeviceInfo> enumerate() override;
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override;

private:
    const char* server() const { return server_.empty() ? nullptr : server_.c_str(); }
    std::string server_;
};

// The queued amount in milliseconds for new PulseAudio devices.
int pulseLatencyMs();

}  // namespace zel::sound
