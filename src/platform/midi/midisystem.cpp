#include "platform/midi/midisystem.h"

#include "platform/midi/alsamidi.h"
#include "platform/midi/jackmidi.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace zel::midi {

bool isOwnClient(std::string_view client) {
    if (!client.starts_with(kClientName)) return false;
    std::string_view rest = client.substr(kClientName.size());
    if (rest.empty()) return true;
    if (rest.front() != '-' || rest.size() == 1) return false;
    rest.remove_prefix(1);
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isOwnPort(std::string_view portName) {
    const std::size_t colon = portName.find(':');
    return colon != std::string_view::npos && isOwnClient(portName.substr(0, colon));
}

int shortMessageLength(int status) {
    if (status < 0x80 || status > 0xFF) return 0;
    if (status < 0xF0) {
        const int kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF0:
    case 0xF7: return 0;
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
    }
}

OutputConnection::~OutputConnection() = default;

// ---- MidiOutPort ----

MidiOutPort::~MidiOutPort() = default;

void MidiOutPort::open() {
    close();
    const std::vector<std::string> names = system_.outputNames();
    std::string device;
    if (selected_ == kMapperId) {
        if (names.empty()) throw MidiError("no MIDI output device for the default output");
        device = names.front();
    } else if (selected_ >= 0 && selected_ < static_cast<int>(names.size())) {
        device = names[static_cast<std::size_t>(selected_)];
    } else {
        throw MidiError("no MIDI output device " + std::to_string(selected_));
    }
    connection_ = system_.connect(id_, device);
    if (!connection_) throw MidiError("cannot open MIDI output " + device);
    deviceName_ = device;
    stalled_ = false;
}

void MidiOutPort::close() {
    connection_.reset();
    deviceName_.clear();
    stalled_ = false;
}

bool MidiOutPort::sendShort(int status, int data1, int data2) {
    if (!connection_) return false;
    const int length = shortMessageLength(status);
    if (length == 0) {
        qWarning("MIDI port %s: status %d is not one of a short message; not sent", label(), status);
        return false;
    }
    const int data[2] = {data1, data2};
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(status), 0, 0};
    for (int i = 1; i < length; ++i) {
        const int d = data[i - 1];
        if (d < 0 || d > 127) {
            qWarning("MIDI port %s: data byte %d of status %d lies outside 0..127; not sent", label(), d, status);
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(d);
    }
    return deliver(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)));
}

bool MidiOutPort::sendSysEx(std::span<const std::uint8_t> message) {
    if (!connection_) return false;
    const bool framed = message.size() >= 2 && message.front() == 0xF0 && message.back() == 0xF7 &&
                        std::all_of(message.begin() + 1, message.end() - 1, [](std::uint8_t b) { return b < 0x80; });
    if (!framed) {
        qWarning("MIDI port %s: a system exclusive message must be F0, data bytes 0..127, F7; not sent", label());
        return false;
    }
    return deliver(message);
}

bool MidiOutPort::deliver(std::span<const std::uint8_t> message) {
    SendResult r = connection_->trySend(message);
    if (r == SendResult::Busy && !stalled_) {
        const Clock& clock = system_.clock();
        const auto start = clock.now();
        while (r == SendResult::Busy && clock.now() - start < kGiveUpAfter) {
            system_.pause();
            r = connection_->trySend(message);
        }
    }
    if (r == SendResult::Taken) {
        stalled_ = false;
        return true;
    }
    giveUp();
    return false;
}

void MidiOutPort::giveUp() {
    if (stalled_) return;
    stalled_ = true;
    const std::string why = connection_->lastRefusal();
    qWarning("MIDI port %s: %s takes nothing%s%s; messages go out only when it takes them at once", label(),
             deviceName_.c_str(), why.empty() ? "" : ": ", why.c_str());
}

// ---- MidiSystem ----

MidiSystem::MidiSystem(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)), started_(clock_->now()) {}

MidiSystem::~MidiSystem() = default;

void MidiSystem::closePorts() {
    portA_.close();
    portB_.close();
    input_.close();
}

std::uint32_t MidiSystem::inputTime() const {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - started_).count());
}

std::unique_ptr<InputConnection> MidiSystem::listen(const std::string& device, MidiInPort&) {
    throw MidiError("MIDI input is not available on the " + backendName() + " backend: " + device);
}

std::string MidiSystem::outputName(int id) {
    if (id == kMapperId) return std::string(kMapperName);
    const std::vector<std::string> names = outputNames();
    if (id < 0 || id >= static_cast<int>(names.size())) return {};
    return names[static_cast<std::size_t>(id)];
}

void MidiSystem::pause() { std::this_thread::sleep_for(std::chrono::microseconds(250)); }

std::unique_ptr<MidiSystem> createMidiSystem(std::shared_ptr<const Clock> clock, const std::string& name) {
    std::string n = name;
    if (n.empty()) {
        const char* env = std::getenv("ZEL_MIDI_BACKEND");
        n = env ? env : "";
        if (!n.empty() && n != "alsa" && n != "jack")
            qWarning("ZEL_MIDI_BACKEND=%s is neither alsa nor jack; choosing by the system", n.c_str());
    }
    if (n != "alsa" && n != "jack") n = ::access("/dev/snd/seq", F_OK) == 0 ? "alsa" : "jack";
    if (n == "alsa") return std::make_unique<AlsaMidiSystem>(std::move(clock));
    return std::make_unique<JackMidiSystem>(std::move(clock));
}

}  // namespace zel::midi
