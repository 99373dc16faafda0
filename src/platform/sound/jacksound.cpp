#include "platform/sound/jacksound.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace zel::sound {

namespace {

void quiet(const char*) {}

std::string clientOf(const char* port) {
    const char* colon = std::strchr(port, ':');
    return colon ? std::string(port, static_cast<std::size_t>(colon - port)) : std::string(port);
}

// The playback ports of one client, in the server's order.
std::vector<std::string> playbackPorts(jack_client_t* c, const std::string& client) {
    std::vector<std::string> out;
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    if (!ports) return out;
    for (const char** p = ports; *p; ++p)
        if (clientOf(*p) == client) out.emplace_back(*p);
    jack_free(ports);
    return out;
}

// What the client's callbacks use: kept alive by the device and by a close
// still under way on its helper thread, so a callback that comes after the
// device has gone finds it.
struct Link {
    std::shared_ptr<DeviceCore> core;
    jack_port_t* left = nullptr;
    jack_port_t* right = nullptr;
};

// How long a release waits for a client to close.
constexpr auto kCloseDeadline = std::chrono::milliseconds(500);

// Closes a client (deactivated first when it was activated) on a helper
// thread and waits at most kCloseDeadline: a client of a server that has
// stopped answering hangs in libjack's close, and the caller (the UI thread)
// must not hang with it. Past the deadline the helper is left to finish, or
// not, on its own; it keeps what the callbacks use alive until then.
void closeClient(jack_client_t* client, bool active, std::shared_ptr<Link> link = nullptr) {
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([client, active, link = std::move(link), closed] {
        if (active) jack_deactivate(client);
        jack_client_close(client);
        closed->set_value();
    }).detach();
    static_cast<void>(done.wait_for(kCloseDeadline));
}

class JackDevice : public SoundDevice {
public:
    JackDevice(DeviceInfo info, jack_client_t* client)
        : SoundDevice(std::move(info), static_cast<int>(jack_get_sample_rate(client))),
          client_(client),
          link_(std::make_shared<Link>(Link{core_})) {}

    ~JackDevice() override {
        // A client whose server has died cannot be closed: libjack crashes in
        // jack_client_close then. Its few bytes are left behind instead.
        if (!lost()) closeClient(client_, true, link_);
        core_->markStopped();
    }

    void start(const std::string& target) {
        link_->left = jack_port_register(client_, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        link_->right = jack_port_register(client_, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!link_->left || !link_->right) throw SoundError("JACK: cannot register output ports");
        jack_set_process_callback(client_, &JackDevice::process, link_.get());
        jack_on_info_shutdown(client_, &JackDevice::shutdown, link_.get());
        if (jack_activate(client_) != 0) throw SoundError("JACK: cannot activate the client");
        const std::vector<std::string> ports = playbackPorts(client_, target);
        if (ports.empty()) throw SoundError("JACK: no playback ports on " + target);
        auto connect = [&](jack_port_t* from, const std::string& to) {
            const int rc = jack_connect(client_, jack_port_name(from), to.c_str());
            if (rc != 0 && rc != EEXIST) throw SoundError("JACK: cannot connect to " + to);
        };
        connect(link_->left, ports[0]);
        if (ports.size() > 1) connect(link_->right, ports[1]);
    }

private:
    // The audio thread.
    static int process(jack_nframes_t frames, void* link) {
        auto* k = static_cast<Link*>(link);
        auto* l = static_cast<float*>(jack_port_get_buffer(k->left, frames));
        auto* r = static_cast<float*>(jack_port_get_buffer(k->right, frames));
        k->core->mixer().render(l, r, static_cast<int>(frames));
        return 0;
    }
    static void shutdown(jack_status_t, const char*, void* link) { static_cast<Link*>(link)->core->markLost(); }

    jack_client_t* client_;
    std::shared_ptr<Link> link_;
};

jack_client_t* openClient(const char* name, const std::string& server) {
    jack_status_t status;
    if (server.empty()) return jack_client_open(name, JackNoStartServer, &status);
    return jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                            server.c_str());
}

}  // namespace

JackSystem::JackSystem(std::string server) : server_(std::move(server)) {
    // libjack reports a missing server on stderr; the layer reports it as no devices.
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
}

std::vector<DeviceInfo> JackSystem::enumerate() {
    jack_client_t* c = openClient(("zel-enum-" + std::to_string(getpid())).c_str(), server_);
    if (!c) return {};
    std::vector<std::string> physical, other;
    if (const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput)) {
        for (const char** p = ports; *p; ++p) {
            const std::string client = clientOf(*p);
            jack_port_t* port = jack_port_by_name(c, *p);
            const bool isPhysical = port && (jack_port_flags(port) & JackPortIsPhysical);
            auto& list = isPhysical ? physical : other;
            if (std::find(list.begin(), list.end(), client) == list.end()) list.push_back(client);
        }
        jack_free(ports);
    }
    closeClient(c, false);
    std::sort(physical.begin(), physical.end());
    std::sort(other.begin(), other.end());
    std::vector<DeviceInfo> out;
    for (const auto* list : {&physical, &other})
        for (const std::string& client : *list) {
            const bool dup = std::any_of(out.begin(), out.end(), [&](const DeviceInfo& d) { return d.identity == client; });
            if (!dup) out.push_back({client, client});
        }
    return out;
}

std::unique_ptr<SoundDevice> JackSystem::createDevice(const std::string& identity) {
    jack_client_t* c = openClient("zel", server_);
    if (!c) throw SoundError("JACK: no server");
    if (playbackPorts(c, identity).empty()) {
        closeClient(c, false);
        throw SoundError("JACK: no device " + identity);
    }
    auto device = std::make_unique<JackDevice>(DeviceInfo{identity, identity}, c);
    device->start(identity);
    return device;
}

}  // namespace zel::sound
