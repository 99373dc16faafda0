#include "midi/midiout.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/midiportnames.h"
#include "core/show.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"
#include "platform/prompter.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace zel {

namespace midiout {

std::optional<std::array<std::uint8_t, 6>> mmcMessage(int command) {
    switch (command) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6: return std::array<std::uint8_t, 6>{0xF0, 0x7F, 0x7F, 0x06, static_cast<std::uint8_t>(command), 0xF7};
    default: return std::nullopt;
    }
}

midi::PortId portOf(const QString& port) {
    // Exactly "B"; compared by hand, as it is once per message of a burst.
    return port.size() == 1 && port.front() == u'B' ? midi::PortId::B : midi::PortId::A;
}

}  // namespace midiout

namespace {

using midi::MidiOutPort;
using midi::PortId;

constexpr PortId kPorts[] = {PortId::A, PortId::B};
constexpr midiportnames::Port kNamedPorts[] = {midiportnames::Port::OutA, midiportnames::Port::OutB};

MidiOutPort& port(PortId id) { return platform().midi().port(id); }

}  // namespace

MidiOut::~MidiOut() {
    // At the very end the platform may already be gone, and its ports with it.
    if (Platform::installed()) closeMIDI();
}

void MidiOut::OpenMIDI() {
    const std::array<bool, 2> refused = refuseUnusableSettings();
    // The wait starts anew (start() ends the one before), and a port that
    // went nowhere goes on saying so until its device is linked.
    for (int p = 0; p < 2; ++p) {
        const int setting = midiportnames::usableSetting(kNamedPorts[p]);
        const MidiOutPort& out = port(kPorts[p]);
        // Left as it was: it keeps its own device, there or gone.
        kept_[static_cast<std::size_t>(p)] =
            setting > 1 && (out.isOpen() || out.peerAway()) && midiportnames::keptDevice(kNamedPorts[p], setting);
    }
    closePorts(true);
    wait_.start();
    for (std::size_t p = 0; p < refused.size(); ++p)
        if (refused[p]) wait_.refuse(p);
}

std::array<bool, 2> MidiOut::refuseUnusableSettings() {
    const Show& s = show();
    std::array<bool, 2> refused{};
    for (std::size_t p = 0; p < 2; ++p) {
        const int setting = p == 0 ? s.midiOutA : s.midiOutB;
        refused[p] = midiportnames::usableSetting(kNamedPorts[p]) != setting;
        if (!refused[p]) continue;
        const QString why = setting < 0
                                ? QStringLiteral("the show's setting %1 names no device (0 is none, 1 the mapper, 2 "
                                                 "and up a device of the list)")
                                      .arg(setting)
                                : QStringLiteral("the show sets it to the device of MIDI Out A (setting %1), and the "
                                                 "outputs must map to separate devices")
                                      .arg(setting);
        writeLog("zel.midi", LogLevel::Warning,
                 QStringLiteral("MIDI Out %1: %2: it is taken as none, and the port stays closed")
                     .arg(QLatin1Char(p == 0 ? 'A' : 'B'))
                     .arg(why));
    }
    return refused;
}

midiwait::Tried MidiOut::openPort(int p) {
    const int setting = midiportnames::usableSetting(kNamedPorts[p]);
    MidiOutPort& out = port(kPorts[p]);
    const auto k = static_cast<std::size_t>(p);
    if (kept_[k]) {
        // Its device gone, it links by itself once it is back, and its
        // notice says meanwhile that it goes nowhere: no box, as for any
        // device lost mid-show (the operator left it as it was).
        awaited_[k] = QString::fromStdString(midiportnames::keptDevice(kNamedPorts[p], setting).value_or(""));
        if (out.peerAway()) return midiwait::Tried::Waiting;
        const std::vector<std::string> names = platform().midi().outputNames();
        if (std::find(names.begin(), names.end(), out.deviceName()) == names.end()) return midiwait::Tried::Waiting;
        kept_[k] = false;
        if (out.isOpen()) return midiwait::Tried::Done;
    }
    midiportnames::forgetOpened(kNamedPorts[p]);
    if (setting == 0) return midiwait::Tried::Done;
    midi::MidiSystem& system = platform().midi();
    // The mapper (1) is the first device whatever the devices: with JACK a
    // listing opens a client of its own, which a show that names no device
    // should not wait for.
    std::optional<std::string> device;
    bool byPosition = false;
    if (setting > 1) {
        const std::vector<std::string> names = system.outputNames();
        // The device the operator chose, wherever the list has it now; by
        // its position only where its name is not known here.
        const auto found = midiportnames::pick(names, kNamedPorts[p], setting, &byPosition);
        awaited_[k] = QString::fromStdString(midiportnames::awaitedDevice(names, kNamedPorts[p], setting, found));
        if (!found) return midiwait::Tried::Missing;
        device = names[static_cast<std::size_t>(*found)];
    } else {
        awaited_[k] = QString::fromUtf8(midi::kMapperName.data(), static_cast<qsizetype>(midi::kMapperName.size()));
    }
    try {
        if (device) {
            out.openOn(*device);
        } else {
            out.selectDevice(midi::kMapperId);
            out.open();
        }
    } catch (const std::exception& refusal) {
        // Listed, it is not refused for good: this port waits for it, and
        // the other is left as it is. The mapper is missing while no
        // device is listed.
        const midiwait::Tried tried = wait_.notYet(static_cast<std::size_t>(p), refusal);
        return !device && system.outputNames().empty() ? midiwait::Tried::Missing : tried;
    }
    if (byPosition) midiportnames::sayOpenedByPosition(kNamedPorts[p], *device);
    midiportnames::opened(kNamedPorts[p], setting, out.deviceName());
    return midiwait::Tried::Done;
}

void MidiOut::showPortsBox() {
    declarations::msgBox(midiout::kPortsBoxText, MsgIcon::Critical, MsgButtons::OK, midiout::kPortsBoxTitle);
}

void MidiOut::tellMissing(int p) {
    declarations::withdrawableMsgBox(midiout::kMissingBoxKeys[p], midiout::kPortsBoxText, MsgIcon::Critical,
                                     MsgButtons::OK, midiout::kPortsBoxTitle);
}

void MidiOut::closeMIDI() {
    wait_.stop();
    closePorts();
}

void MidiOut::closePorts(bool keep) {
    for (int p = 0; p < 2; ++p) {
        auto& kept = kept_[static_cast<std::size_t>(p)];
        if (keep && kept) continue;
        kept = false;
        midiportnames::forgetOpened(kNamedPorts[p]);
        MidiOutPort& out = port(kPorts[p]);
        if (out.isOpen()) out.close();
        // Closed, a port is on no device: what it opened on by position is over.
        attempt([&] { platform().prompter().withdrawNotice(midiportnames::noticeKey(kNamedPorts[p])); });
    }
}

void MidiOut::MIDISendNow(int32_t Smessage, int32_t Sdata1, int32_t Sdata2, const QString& portText) {
    // A closed port or a message the platform refuses is dropped here; the
    // platform says in the log why it refused one.
    port(midiout::portOf(portText)).sendShort(Smessage, Sdata1, Sdata2);
}

void MidiOut::MIDISendAt(std::chrono::nanoseconds at, int32_t Smessage, int32_t Sdata1, int32_t Sdata2,
                         const QString& portText, int stream) {
    port(midiout::portOf(portText)).sendShortAt(at, Smessage, Sdata1, Sdata2, stream);
}

void MidiOut::MIDIWithdraw(int stream) {
    for (PortId id : kPorts) port(id).withdraw(stream);
}

std::chrono::nanoseconds MidiOut::MIDILead() const {
    std::chrono::nanoseconds lead{};
    for (PortId id : kPorts) lead = std::max(lead, platform().midi().port(id).lead());
    return lead;
}

std::chrono::nanoseconds MidiOut::MIDILatency(const QString& portText) const {
    return platform().midi().port(midiout::portOf(portText)).latency();
}

void MidiOut::controllerOnEveryChannel(int controller) {
    // Each port's messages are handed to its sender together; port A's are
    // due first, as its burst begins first.
    const MidiOutPort::Burst burstA(port(PortId::A)), burstB(port(PortId::B));
    for (PortId id : kPorts) {
        MidiOutPort& out = port(id);
        if (!out.isOpen()) continue;
        for (int c = 0; c < 16; ++c) out.sendShort(0xB0 + c, controller, 0);
    }
}

void MidiOut::ALLNOTESOFF() { controllerOnEveryChannel(123); }

void MidiOut::resetcontrollers() { controllerOnEveryChannel(121); }

void MidiOut::EveryNoteOff() {
    // Each port's 2,048 messages reach its sender together once all are
    // queued: the UI thread neither wakes a sender nor races it per message,
    // and no sender woken early takes its core from it meanwhile. Port A's
    // are due first, as its burst begins first.
    const MidiOutPort::Burst burstA(port(PortId::A)), burstB(port(PortId::B));
    for (PortId id : kPorts) {
        if (!port(id).isOpen()) continue;
        const QString text = id == PortId::B ? QStringLiteral("B") : QStringLiteral("A");
        for (int c = 0; c < 16; ++c)
            for (int n = 0; n < 128; ++n) MIDISendNow(0x80 + c, n, 0, text);
    }
}

void MidiOut::MIDISendMMC(int16_t command) {
    const auto message = midiout::mmcMessage(command);
    if (!message) return;
    for (PortId id : kPorts) {
        MidiOutPort& out = port(id);
        if (out.isOpen()) out.sendSysEx(*message);
    }
}

}  // namespace zel
