#include "platform/midi/alsamidi.h"

#include <RtMidi.h>

#include "platform/log.h"

#include <algorithm>

namespace zel::midi {

namespace {

void warnAlsa(const QString& text) { writeLog("zel.platform", LogLevel::Warning, text); }
QString text(const std::string& s) { return QString::fromStdString(s); }

// The sequencer client that lists the devices (on the UI thread), apart from
// the ports' own, which their sender threads use.
constexpr int kLister = 2;

bool isMidiThrough(const std::string& name) { return name.starts_with("Midi Through:"); }

}  // namespace

// One RtMidi output object. RtMidi reports every failure and warning through
// the error callback once one is set, and throws no more then; what it
// reports is kept for the call that caused it.
struct AlsaMidiSystem::Endpoint {
    std::unique_ptr<RtMidiOut> out;
    bool failed = false;
    std::string error;
    // While sending, a refusal is the port's business (it waits and logs once).
    bool quiet = false;

    static void onError(RtMidiError::Type type, const std::string& text, void* self) {
        auto* e = static_cast<Endpoint*>(self);
        if (type != RtMidiError::DEBUG_WARNING) {
            e->failed = true;
            e->error = text;
        }
        if (!e->quiet && type != RtMidiError::DEBUG_WARNING) warnAlsa(QStringLiteral("MIDI (ALSA): ") + zel::midi::text(text));
    }

    void begin() {
        failed = false;
        error.clear();
    }
};

class AlsaMidiSystem::Connection : public OutputConnection {
public:
    explicit Connection(Endpoint& endpoint) : e_(endpoint) {}

    ~Connection() override {
        try {
            e_.out->closePort();
        } catch (const RtMidiError& err) {
            warnAlsa(QStringLiteral("MIDI (ALSA): closing: ") + text(err.getMessage()));
        }
    }

    // Every refusal counts as busy: RtMidi reports a full output pool and
    // a lost device alike, as a warning. The message goes out at once: the
    // sender has waited until its time.
    SendResult trySend(std::chrono::nanoseconds, std::span<const std::uint8_t> message) override {
        e_.begin();
        e_.quiet = true;
        try {
            e_.out->sendMessage(message.data(), message.size());
        } catch (const RtMidiError& err) {
            e_.failed = true;
            e_.error = err.getMessage();
        }
        e_.quiet = false;
        return e_.failed ? SendResult::Busy : SendResult::Taken;
    }

    std::string lastRefusal() const override { return e_.error; }

private:
    Endpoint& e_;
};

// The input: an RtMidiIn of its own whose reader thread hands each message
// to the port. SysEx and timing pass RtMidi; Active Sensing is left to the
// port's own filter, which can be switched while open without touching
// RtMidi's flags from another thread.
class AlsaMidiSystem::Listener : public InputConnection {
public:
    explicit Listener(std::unique_ptr<RtMidiIn> in) : in_(std::move(in)) {}
    ~Listener() override {
        try {
            in_->cancelCallback();
            in_->closePort();
        } catch (const RtMidiError& err) {
            warnAlsa(QStringLiteral("MIDI (ALSA): closing the input: ") + text(err.getMessage()));
        }
    }

    static void onMessage(double, std::vector<unsigned char>* message, void* port) {
        if (message && !message->empty())
            static_cast<MidiInPort*>(port)->deliver(std::span<const std::uint8_t>(message->data(), message->size()),
                                                    false);
    }
    static void onError(RtMidiError::Type type, const std::string& text, void*) {
        if (type != RtMidiError::DEBUG_WARNING) warnAlsa(QStringLiteral("MIDI (ALSA) input: ") + zel::midi::text(text));
    }

private:
    std::unique_ptr<RtMidiIn> in_;
};

AlsaMidiSystem::AlsaMidiSystem(std::shared_ptr<const Clock> clock) : MidiSystem(std::move(clock)) {}

std::unique_ptr<RtMidiIn> AlsaMidiSystem::makeInput() {
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, std::string(kClientName), 4096);
        if (in->getCurrentApi() != RtMidi::LINUX_ALSA) return nullptr;
        in->setErrorCallback(&Listener::onError, nullptr);
        return in;
    } catch (const RtMidiError& err) {
        warnAlsa(QStringLiteral("MIDI (ALSA): no sequencer for the input: ") + text(err.getMessage()));
        return nullptr;
    }
}

std::vector<std::string> AlsaMidiSystem::inputNames() {
    std::unique_ptr<RtMidiIn> in = makeInput();
    if (!in) return {};
    std::vector<std::string> devices, through;
    try {
        const unsigned count = in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = in->getPortName(i);
            if (name.empty() || isOwnPort(name)) continue;
            (isMidiThrough(name) ? through : devices).push_back(std::move(name));
        }
    } catch (const RtMidiError& err) {
        warnAlsa(QStringLiteral("MIDI (ALSA): listing the inputs: ") + text(err.getMessage()));
        return {};
    }
    devices.insert(devices.end(), through.begin(), through.end());
    return devices;
}

std::unique_ptr<InputConnection> AlsaMidiSystem::listen(const std::string& device, MidiInPort& port) {
    std::unique_ptr<RtMidiIn> in = makeInput();
    if (!in) throw MidiError("no ALSA sequencer");
    try {
        const unsigned count = in->getPortCount();
        unsigned index = count;
        for (unsigned i = 0; i < count && index == count; ++i)
            if (in->getPortName(i) == device) index = i;
        if (index == count) throw MidiError("no ALSA MIDI input " + device);
        in->ignoreTypes(false, false, false);
        in->setCallback(&Listener::onMessage, &port);
        in->openPort(index, "MIDI In");
        if (!in->isPortOpen()) throw MidiError("cannot open " + device);
    } catch (const RtMidiError& err) {
        throw MidiError("cannot open " + device + ": " + err.getMessage());
    }
    return std::make_unique<Listener>(std::move(in));
}

AlsaMidiSystem::~AlsaMidiSystem() { closePorts(); }

AlsaMidiSystem::Endpoint* AlsaMidiSystem::endpoint(int which) {
    auto& slot = endpoints_[which];
    if (slot) return slot.get();
    auto e = std::make_unique<Endpoint>();
    try {
        e->out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, std::string(kClientName));
    } catch (const RtMidiError& err) {
        warnAlsa(QStringLiteral("MIDI (ALSA): no sequencer: ") + text(err.getMessage()));
        return nullptr;
    }
    if (e->out->getCurrentApi() != RtMidi::LINUX_ALSA) {
        warnAlsa(QStringLiteral("MIDI (ALSA): this RtMidi has no ALSA support"));
        return nullptr;
    }
    e->out->setErrorCallback(&Endpoint::onError, e.get());
    slot = std::move(e);
    return slot.get();
}

std::vector<std::string> AlsaMidiSystem::outputNames() {
    Endpoint* e = endpoint(kLister);
    if (!e) return {};
    std::vector<std::string> devices, through;
    try {
        const unsigned count = e->out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            e->begin();
            std::string name = e->out->getPortName(i);
            if (e->failed || name.empty() || isOwnPort(name)) continue;
            (isMidiThrough(name) ? through : devices).push_back(std::move(name));
        }
    } catch (const RtMidiError& err) {
        warnAlsa(QStringLiteral("MIDI (ALSA): listing the outputs: ") + text(err.getMessage()));
        return {};
    }
    devices.insert(devices.end(), through.begin(), through.end());
    return devices;
}

std::unique_ptr<OutputConnection> AlsaMidiSystem::connect(PortId port, const std::string& device) {
    Endpoint* e = endpoint(static_cast<int>(port));
    if (!e) throw MidiError("no ALSA sequencer");
    try {
        if (e->out->isPortOpen()) e->out->closePort();
        // The same name may stand at another number by now.
        const unsigned count = e->out->getPortCount();
        unsigned index = count;
        for (unsigned i = 0; i < count && index == count; ++i)
            if (e->out->getPortName(i) == device) index = i;
        if (index == count) throw MidiError("no ALSA MIDI output " + device);
        e->begin();
        e->out->openPort(index, kOutputPortNames[static_cast<int>(port)]);
        if (e->failed || !e->out->isPortOpen()) {
            const std::string why = e->error;
            if (e->out->isPortOpen()) e->out->closePort();
            throw MidiError("cannot open " + device + (why.empty() ? std::string() : ": " + why));
        }
    } catch (const RtMidiError& err) {
        throw MidiError("cannot open " + device + ": " + err.getMessage());
    }
    return std::make_unique<Connection>(*e);
}

}  // namespace zel::midi
