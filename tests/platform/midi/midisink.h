#pragma once
// A JACK client with MIDI inputs under a name of its own, standing in for a
// MIDI device in tests and benchmarks: its process thread records every
// event each input receives, byte for byte, into memory set aside beforehand.
// Tests share the server, so a test finds its device by the port's name.

#include "platform/midi/midisystem.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace zel::midi::test {

using Bytes = std::vector<std::uint8_t>;

inline std::string uniqueName(const char* what) {
    static int n = 0;
    return "zeltest-midi-" + std::string(what) + "-" + std::to_string(getpid()) + "-" + std::to_string(++n);
}

// A client with MIDI inputs; its process thread records each input's events
// into memory set aside beforehand.
class MidiSink {
public:
    MidiSink(const std::string& name, int inputs, const std::string& server = {}) {
        jack_status_t status;
        client_ = server.empty() ? jack_client_open(name.c_str(), JackNoStartServer, &status)
                                 : jack_client_open(name.c_str(),
                                                    static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                    &status, server.c_str());
        if (!client_) return;
        for (int i = 0; i < inputs; ++i) {
            auto in = std::make_unique<Input>();
            in->port = jack_port_register(client_, ("in_" + std::to_string(i + 1)).c_str(), JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsInput, 0);
            inputs_.push_back(std::move(in));
        }
        jack_set_process_callback(client_, &MidiSink::process, this);
        jack_activate(client_);
    }
    ~MidiSink() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    std::string port(int input) const { return jack_port_name(inputs_[static_cast<std::size_t>(input)]->port); }
    std::size_t count(int input) const { return inputs_[static_cast<std::size_t>(input)]->events.load(); }
    // The events received so far, each as its bytes.
    std::vector<Bytes> events(int input) const {
        const Input& in = *inputs_[static_cast<std::size_t>(input)];
        std::vector<Bytes> out;
        const std::size_t n = in.events.load();
        for (std::size_t e = 0, at = 0; e < n; ++e) {
            out.emplace_back(in.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             in.bytes.begin() + static_cast<std::ptrdiff_t>(in.ends[e]));
            at = in.ends[e];
        }
        return out;
    }

private:
    struct Input {
        jack_port_t* port = nullptr;
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1 << 20);
        std::vector<std::size_t> ends = std::vector<std::size_t>(1 << 17);
        std::size_t used = 0;
        std::atomic<std::size_t> events{0};
    };

    static int process(jack_nframes_t frames, void* self) {
        for (auto& in : static_cast<MidiSink*>(self)->inputs_) {
            void* buffer = jack_port_get_buffer(in->port, frames);
            const std::uint32_t n = jack_midi_get_event_count(buffer);
            std::size_t e = in->events.load();
            for (std::uint32_t i = 0; i < n; ++i) {
                jack_midi_event_t ev;
                if (jack_midi_event_get(&ev, buffer, i) != 0) continue;
                if (e >= in->ends.size() || in->used + ev.size > in->bytes.size()) break;
                std::copy(ev.buffer, ev.buffer + ev.size, in->bytes.begin() + static_cast<std::ptrdiff_t>(in->used));
                in->used += ev.size;
                in->ends[e++] = in->used;
            }
            in->events.store(e);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<std::unique_ptr<Input>> inputs_;
};

// The device id of a port in the output list; -2 when it is not listed.
inline int deviceId(MidiSystem& midi, const std::string& port) {
    const std::vector<std::string> names = midi.outputNames();
    const auto at = std::find(names.begin(), names.end(), port);
    return at == names.end() ? -2 : static_cast<int>(at - names.begin());
}

}  // namespace zel::midi::test
