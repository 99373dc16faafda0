#pragma once
// JACK backend: devices are the JACK clients that have audio playback
// (input) ports, clients with physical ports first, then by name; a client
// with more than two is a device per pair of ports (see outputpairs.h). Each
// open device is a JACK client of its own with two output ports, connected
// to its pair of playback ports (the first two of a client of two); the mixer
// runs in its process callback. The devices are listed through one client
// kept for the server (jackserver.h). Every client is opened through the
// owner of the process's JACK clients, and a device is lost with its
// generation (jackserver.h). JACK_DEFAULT_SERVER chooses the server as usual.

#include "platform/jackserver.h"
#include "platform/sound/outputpairs.h"
#include "platform/sound/soundsystem.h"

#include <memory>
#include <string>

namespace zel::sound {

class JackSystem : public SoundSystem {
public:
    // server: a JACK server name; empty for the usual one (JACK_DEFAULT_SERVER or "default").
    explicit JackSystem(std::string server = {});
    std::string backendName() const override { return "jack"; }
    std::vector<DeviceInfo> enumerate() override;
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override;
    // False while the listing client's open waits for the server, and while
    // no server lets it open at all: what the listing gives meanwhile
    // (nothing) is no answer of the server's.
    bool answered() const override;
    // Waits for the listing client's open under way, however long the server
    // takes: a watcher on a helper thread has the devices as soon as the
    // server lets it open.
    std::function<std::vector<DeviceInfo>()> detachedEnumeration() const override;

private:
    std::vector<OutputPair> pairs();
    std::string server_;
    // The client through which devices are listed, shared with the
    // process's other systems on the server.
    std::shared_ptr<jack::ListingClient> listing_;
};

}  // namespace zel::sound
