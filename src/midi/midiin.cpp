#include "midi/midiin.h"

#include "api/idsmixer.h"
#include "api/imidimonitor.h"
#include "api/imidiout.h"
#include "api/iseqedit.h"
#include "api/itimecode.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/processvalues.h"
#include "core/midiportnames.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/operatoractions.h"
#include "midi/portnotices.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"
#include "platform/timecritical.h"
#include "platform/timers.h"

#include <algorithm>
#include <array>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace zel {

namespace midiin {

int systemTriggerRow(const RegistrySettings& s, int value, bool isNote) {
    const auto rows = isNote ? RegistrySettings::noteTrigFields(s) : RegistrySettings::pcTrigFields(s);
    for (int row : kRowOrder) {
        const int setting = *rows[static_cast<std::size_t>(row - 1)];
        if (setting >= 1 && setting - 1 == value) return row;
    }
    return 0;
}

bool onListenedChannel(int status, int kind, int listenChannel) {
    if ((status & 0xF0) != kind || status > 0xEF) return false;
    return listenChannel == 0 || status == kind + listenChannel - 1;
}

QString sysexText(std::span<const std::uint8_t> bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += QLatin1Char(' ');
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

std::optional<std::array<QString, 4>> fullFrameFields(const QString& text) {
    if (!text.startsWith(QLatin1String("F0 7F")) || text.size() < 26) return std::nullopt;
    if (text.mid(9, 5) != QLatin1String("01 01")) return std::nullopt;
    return std::array<QString, 4>{text.mid(15, 2), text.mid(18, 2), text.mid(21, 2), text.mid(24, 2)};
}

void fireTriggeredCue(int16_t cue) {
    if (cue == 0) return;
    perform(cueAt(cue).dataOnly ? OperatorAction::sendCue : OperatorAction::triggerCue, cue);
}

}  // namespace midiin

namespace {

using midi::InMessage;
using midi::MidiInPort;

constexpr int kNoteOn = 0x90;
constexpr int kControlChange = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kQuarterFrame = 0xF1;
constexpr int kSysEx = 0xF0;

MidiInPort& inputPort() { return platform().midi().input(); }

// Whether a message is whole: a SysEx (checked where it is read), or a short
// message with every data byte its status carries. Anything else (a lone
// status, a stray data byte) is passed over by every consumer.
bool isWhole(const InMessage& m) {
    if (m.status() == kSysEx) return true;
    const int length = midi::shortMessageLength(m.status());
    return length > 0 && m.bytes.size() >= static_cast<std::size_t>(length);
}

// A data value a trigger table can be read at: a valid MIDI data byte.
bool isDataValue(int v) { return v >= 0 && v <= 127; }

// The ports whose devices are watched, in the order of midiportnames::Port.
constexpr std::array<const char*, 3> kWatchedPorts{midi::kOutputPortNames[0], midi::kOutputPortNames[1], "MIDI In"};

// The port of this name as its chosen device is kept.
midiportnames::Port namedPort(const std::string& port) {
    const auto at = std::find(kWatchedPorts.begin(), kWatchedPorts.end(), port);
    return static_cast<midiportnames::Port>(at - kWatchedPorts.begin());
}

// Whether the port of this name is open and waiting for its device to come back.
bool waitsForPeer(midi::MidiSystem& system, const std::string& port) {
    if (port == kWatchedPorts[0]) return system.port(midi::PortId::A).peerAway();
    if (port == kWatchedPorts[1]) return system.port(midi::PortId::B).peerAway();
    return system.input().peerAway();
}

}  // namespace

MidiIn::~MidiIn() {
    portnotices::releaseAll(this);
    if (Platform::installed()) {
        MidiInPort& in = inputPort();
        if (in.state() != MidiInPort::Closed) in.close();
    }
}

void MidiIn::listen() {
    QObject* n = &inputPort().notifier();
    if (n == notifier_ && arrivals_) return;
    QObject::disconnect(arrivals_);
    notifier_ = n;
    arrivals_ = connect(&inputPort().notifier(), &midi::InputNotifier::messagesArrived, this,
                        &MidiIn::MIDIInput1_MessagesArrived);
    // The ports' watch runs on the platform's timers, with its ports.
    peerWatch_ = platform().timers().createPeriodic();
    peerWatch_->setInterval(midiin::kPeerWatchMs);
    peerWatch_->setHandler([this] { peerWatch_Timer(); });
    peerWatch_->setEnabled(true);
}

void MidiIn::peerWatch_Timer() {
    attempt([&] {
        midi::MidiSystem& system = platform().midi();
        for (const midi::PeerChange& c : system.watchPeers()) {
            if (c.back) {
                lost_.erase(c.port);
                reportBack(c.port, c.device);
            } else if (lost_.insert(c.port).second) {
                reportLoss(c.port, c.device);
            }
        }
        // A port closed or opened anew meanwhile waits for its device no longer.
        for (auto it = lost_.begin(); it != lost_.end();) {
            if (waitsForPeer(system, *it)) {
                ++it;
                continue;
            }
            reportOver(*it);
            it = lost_.erase(it);
        }
    });
}

void MidiIn::reportLoss(const std::string& port, const std::string& device) {
    // A notice, not a box: it takes no key of the show. A port lost again
    // puts its notice up again, where the operator has dismissed it.
    QMetaObject::invokeMethod(
        this,
        [this, port, device] {
            const QString shown = QString::fromStdString(port);
            attempt([&] {
                Prompter& prompter = platform().prompter();
                const QString byPosition = midiportnames::noticeKey(namedPort(port));
                if (prompter.noticeStanding(byPosition)) {
                    prompter.withdrawNotice(byPosition);
                    byPositionAway_.insert(port);
                }
            });
            portnotices::raise(shown, QString::fromStdString(device), this);
        },
        Qt::QueuedConnection);
}

void MidiIn::reportBack(const std::string& port, const std::string& device) {
    QMetaObject::invokeMethod(
        this,
        [this, port, device] {
            portnotices::linked(QString::fromStdString(port));
            // On the device at its place again, chosen by no name still.
            if (byPositionAway_.erase(port) == 0) return;
            const midiportnames::Port named = namedPort(port);
            attempt([&] {
                platform().prompter().notice(midiportnames::noticeKey(named), midiportnames::kNoticeTitle,
                                             midiportnames::openedByPositionText(named, device));
            });
        },
        Qt::QueuedConnection);
}

void MidiIn::reportOver(const std::string& port) {
    QMetaObject::invokeMethod(
        this,
        [this, port] {
            // Opened anew, the port says afresh what it opened on.
            byPositionAway_.erase(port);
            portnotices::release(QString::fromStdString(port), this);
        },
        Qt::QueuedConnection);
}

void MidiIn::MIDIINOpen() {
    const bool refused = refuseUnusableSetting();
    listen();
    // The wait starts anew below (start() ends the one before), and an
    // input that went nowhere goes on saying so until its device is linked.
    MidiInPort& in = inputPort();
    // Left as it was: it keeps its own device, there or gone.
    const int setting = midiportnames::usableSetting(midiportnames::Port::In);
    kept_ = setting > 0 && (in.peerAway() || in.state() != MidiInPort::Closed) &&
            midiportnames::keptDevice(midiportnames::Port::In, setting);
    // Every opening switches the Active Sensing filter on, a kept input's too.
    if (kept_) in.setActiveSensingFilter(true);
    if (!kept_) {
        midiportnames::forgetOpened(midiportnames::Port::In);
        if (in.state() != MidiInPort::Closed) in.close();
        // Closed, the input is on no device: what it opened on by position is over.
        attempt([] { platform().prompter().withdrawNotice(midiportnames::noticeKey(midiportnames::Port::In)); });
    }
    wait_.start();
    if (refused) wait_.refuse(0);
}

bool MidiIn::refuseUnusableSetting() {
    const int setting = show().midiInDevice;
    if (midiportnames::usableSetting(midiportnames::Port::In) == setting) return false;
    writeLog("zel.midi", LogLevel::Warning,
             QStringLiteral("MIDI In: the show's setting %1 names no device (0 is none, 1 and up a device of the "
                            "list): it is taken as none, and the input stays closed")
                 .arg(setting));
    return true;
}

midiwait::Tried MidiIn::openInput() {
    MidiInPort& in = inputPort();
    midi::MidiSystem& system = platform().midi();
    const int setting = midiportnames::usableSetting(midiportnames::Port::In);
    if (kept_) {
        // Its device gone, it is listened to again by itself once it is
        // back, and its notice says meanwhile that it goes nowhere: no box
        // and no Settings, as for any device lost mid-show (the operator
        // left it as it was).
        awaited_ = QString::fromStdString(midiportnames::keptDevice(midiportnames::Port::In, setting).value_or(""));
        if (in.peerAway()) return midiwait::Tried::Waiting;
        const std::vector<std::string> names = system.inputNames();
        if (std::find(names.begin(), names.end(), in.deviceName()) == names.end()) return midiwait::Tried::Waiting;
        kept_ = false;
        if (in.state() != MidiInPort::Closed) {
            midistart();
            return midiwait::Tried::Done;
        }
    }
    midiportnames::forgetOpened(midiportnames::Port::In);
    // No device (0) needs no listing: with JACK it opens a client of its own.
    std::optional<std::string> device;
    bool byPosition = false;
    if (setting != 0) {
        const std::vector<std::string> names = system.inputNames();
        // The device the operator chose, wherever the list has it now.
        const auto found = midiportnames::pick(names, midiportnames::Port::In, setting, &byPosition);
        awaited_ = QString::fromStdString(midiportnames::awaitedDevice(names, midiportnames::Port::In, setting, found));
        if (!found) return midiwait::Tried::Missing;
        device = names[static_cast<std::size_t>(*found)];
    }
    try {
        if (device) {
            in.setActiveSensingFilter(true);
            in.openOn(*device);
        }
        midistart();
    } catch (const std::exception& refusal) {
        // Listed, it is not refused for good: the input waits for it.
        midistop();
        return wait_.notYet(0, refusal);
    }
    if (byPosition) midiportnames::sayOpenedByPosition(midiportnames::Port::In, *device);
    if (device) midiportnames::opened(midiportnames::Port::In, setting, in.deviceName());
    return midiwait::Tried::Done;
}

void MidiIn::showInputBox() {
    declarations::msgBox(midiin::kInputBoxText, MsgIcon::Critical, MsgButtons::OK, midiin::kInputBoxTitle);
}

void MidiIn::tellMissing() {
    declarations::withdrawableMsgBox(midiin::kMissingBoxKey, midiin::kInputBoxText, MsgIcon::Critical, MsgButtons::OK,
                                     midiin::kInputBoxTitle);
    // The device was listed while the box stood: nothing to re-map.
    if (wait_.pending(0) && wait_.missing(0)) attempt([] { registry().showWindow(WindowId::Settings); });
}

void MidiIn::midistart() {
    MidiInPort& in = inputPort();
    if (in.state() == MidiInPort::Open || in.state() == MidiInPort::Stopped) in.start();
}

void MidiIn::midistop() {
    MidiInPort& in = inputPort();
    if (in.state() == MidiInPort::Receiving) in.stop();
}

void MidiIn::filterActiveON() { inputPort().setActiveSensingFilter(true); }
void MidiIn::filterActiveOFF() { inputPort().setActiveSensingFilter(false); }
bool MidiIn::activeFilterOn() const { return inputPort().activeSensingFilter(); }

int32_t MidiIn::getCurrentTime() const { return static_cast<int32_t>(inputPort().currentTime()); }

void MidiIn::MIDIInput1_MessagesArrived() {
    const TimeCriticalScope scope("MIDI input");
    listen();
    bool recording = false;
    attempt([&] { recording = win<ISeqEdit>().seqRecording(); });
    InMessage m;
    // Taken before any consumer runs: a dispatcher run inside a consumer
    // (one that lets events run) takes the next message, never this one.
    while (inputPort().take(m)) {
        const InMessage message = std::move(m);
        if (!isWhole(message)) continue;
        if (recording) record(message);
        else dispatch(message);
    }
}

void MidiIn::record(const InMessage& m) {
    attempt([&] { win<ISeqEdit>().recIncoming(m.status(), m.data1(), m.data2(), static_cast<int32_t>(m.stamp)); });
    if (settings().midiThru == 1) attempt([&] { thru(m); });
}

void MidiIn::dispatch(const InMessage& m) {
    const int status = m.status();
    const int data1 = m.data1();
    const int data2 = m.data2();
    QString sysex;
    const bool triggers = !processValues().triggersDisabled && isDataValue(data1);
    const int listenChannel = show().listenChannel;
    // A key release sent as Note On with velocity 0 (as most keyboards do)
    // is no press: it fires nothing.
    if (triggers && data2 != 0 && midiin::onListenedChannel(status, kNoteOn, listenChannel)) postTriggers(data1, true);
    if (triggers && midiin::onListenedChannel(status, kProgramChange, listenChannel)) postTriggers(data1, false);
    if (midiin::onListenedChannel(status, kControlChange, listenChannel)) {
        attempt([&] {
            if (registry().windowShown(WindowId::DSMixer))
                win<IDSMixer>().midiFader(static_cast<int16_t>(data1), static_cast<int16_t>(data2));
        });
    }
    if (status == kQuarterFrame) attempt([&] { win<Itimecode>().qframe(data1); });
    if (status == kSysEx) {
        attempt([&] {
            sysex = midiin::sysexText(m.bytes);
            checkSysexTimecode(sysex);
        });
    }
    if (monitorOpen) {
        attempt([&] { win<ImidiMonitor>().receiveInput(status, data1, data2, sysex, QString::number(m.stamp)); });
    }
    if (settings().midiThru == 2) attempt([&] { thru(m); });
}

void MidiIn::postTriggers(int32_t value, bool isNote) {
    // The GO, or the other list operation, runs once the input has returned:
    // a box it opens must not hold up the input, the players or a count.
    QMetaObject::invokeMethod(
        this,
        [this, value, isNote] {
            attempt([&] { fireSystemTrigger(value, isNote); });
            attempt([&] {
                const MidiTrigEntry& trigger = show().midiTrigMap.at(static_cast<std::size_t>(value));
                midiin::fireTriggeredCue(isNote ? trigger.noteCue : trigger.pcCue);
            });
        },
        Qt::QueuedConnection);
}

void MidiIn::fireSystemTrigger(int32_t value, bool isNote) {
    // The rows of the system triggers, 1 to 8, and what each performs.
    struct Row {
        OperatorAction action;
        int argument;
    };
    static constexpr Row kRows[] = {{OperatorAction::go, 0},          {OperatorAction::stop, 0},
                                    {OperatorAction::previousCue, 0}, {OperatorAction::nextAct, 0},
                                    {OperatorAction::triggerList, 1}, {OperatorAction::triggerList, 2},
                                    {OperatorAction::triggerList, 3}, {OperatorAction::triggerList, 4}};
    const int row = midiin::systemTriggerRow(settings(), value, isNote);
    if (row < 1 || row > static_cast<int>(std::size(kRows))) return;
    perform(kRows[row - 1].action, kRows[row - 1].argument);
}

void MidiIn::checkSysexTimecode(const QString& text) {
    if (const auto f = midiin::fullFrameFields(text)) win<Itimecode>().fframe((*f)[0], (*f)[1], (*f)[2], (*f)[3]);
}

void MidiIn::thru(const InMessage& m) {
    midi::MidiOutPort& a = platform().midi().port(midi::PortId::A);
    if (!a.isOpen()) return;
    if (m.status() == kSysEx) {
        // The whole message, F0 to F7; a truncated one is not resent.
        if (m.bytes.size() >= 2 && m.bytes.back() == 0xF7) a.sendSysEx(m.bytes);
        return;
    }
    win<Imidiout>().MIDISendNow(m.status(), m.data1(), m.data2(), QStringLiteral("A"));
}

}  // namespace zel
