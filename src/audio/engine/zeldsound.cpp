#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/commandtable.h"

#include "api/idsplayer.h"
#include "api/itonegenerator.h"
#include "api/izel.h"
#include "audio/engine/playerstate.h"
#include "core/declarations.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "audio/engine/wavefile.h"
#include "platform/log.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace zel::ZelDSound {

namespace {

sound::SoundSystem& soundRoot() { return platform().sound(); }

int playerCount() { return show().playerCount; }

// Whether the players can play: the WavPlayer item follows it (unticked
// when the players were closed), and so do the other rooms' items that
// listen.
void announce(bool available, bool closed) {
    if (closed) commands().setTicked(Cmd::mnuDsplayer, false);
    commands().setEnabled(Cmd::mnuDsplayer, available);
    emit events().playersAvailable(available, closed);
}

// No buss is waiting for its device: the devices are opened anew or closed.
// A probe still running finishes on its own, unread.
void forgetLostBusses(EngineState& st) {
    st.lostBusses.clear();
    st.probe.reset();
    st.reopenDelayMs = kReopenFirstMs;
    st.awaited = EngineState::Awaited::Nothing;
    st.serverSeenAtMs.reset();
}

// The watch looks again at its first interval: for a device just lost, for
// a server awaited, and while a server lists nothing (it is down, and
// asking costs a refused connection).
void nextAttemptSoon(EngineState& st, std::int64_t now) {
    st.reopenDelayMs = kReopenFirstMs;
    st.nextReopenMs = now + kReopenFirstMs;
}

// What a look at the server found: since when it has listed devices.
void noteListing(EngineState& st, const std::vector<sound::DeviceInfo>& devices) {
    if (devices.empty() || !soundRoot().answered()) {
        st.listingSeen = true;
        st.listedSinceMs.reset();
        return;
    }
    if (!st.listedSinceMs)
        st.listedSinceMs = st.listingSeen ? platform().clock().nowMs() : std::numeric_limits<std::int64_t>::min() / 2;
    st.listingSeen = true;
}

std::vector<sound::DeviceInfo> listDevices() {
    std::vector<sound::DeviceInfo> devices = soundRoot().enumerate();
    noteListing(state(), devices);
    return devices;
}

// The notice of a server waited for names what is missing: a server that
// does not answer, or one that answers and lists no output device yet (its
// sink not there), as it is now. Said again only when that changes.
void sayAwaited(EngineState& st) {
    const bool answers = soundRoot().answered();
    if (st.awaitedNoticeAnswers == answers) return;
    st.awaitedNoticeAnswers = answers;
    const QString server = QString::fromStdString(soundRoot().backendName());
    const QString text =
        answers ? QStringLiteral("The sound server (%1) answers but has no output device yet: it is waited for, and "
                                 "the sound devices open as soon as it lists one.")
                      .arg(server)
                : QStringLiteral("The sound server (%1) has not answered yet: it is waited for, and the sound "
                                 "devices open as soon as it answers.")
                      .arg(server);
    writeLog("zel.audio", LogLevel::Warning, text);
    // A notice, not a box: the show opens and runs meanwhile.
    attempt([&] {
        platform().prompter().notice(QString::fromLatin1(kServerAwaitedNotice), QStringLiteral("Sound"), text);
    });
}

// No devices because the server did not answer in time: the watch looks
// for it from now on.
void awaitServer(EngineState& st, EngineState::Awaited how) {
    // A server that answers but has not listed its sinks for the settle yet
    // is waited for as one that has not answered: its sink may come a moment
    // after it.
    if (devicesSettled()) return;
    st.awaited = how;
    st.serverSeenAtMs.reset();
    nextAttemptSoon(st, platform().clock().nowMs());
    // Devices listed, a moment ago: nothing to say while they settle.
    if (soundRoot().answered() && st.listedSinceMs) return;
    st.awaitedNoticeAnswers.reset();
    sayAwaited(st);
}

// Every player's buffer and keep-alive buffer released, the list of devices
// in use emptied.
void discardBuffers(EngineState& st) {
    st.playerBuffers.clear();
    st.playerBuffers.resize(static_cast<std::size_t>(playerCount()) + 1);
    st.devicesInUse.assign(1, 0);
    clearKeepAliveBuffers();
    forgetLostBusses(st);
}

// The players' buffers are about to go: every player that runs is stopped
// and disarmed first, so none stays marked playing on a buffer that no
// longer sounds, and no armed one fires a GO when its stream finds it silent.
void stopPlayers() {
    if (anyPlayerActive()) win<IDSplayer>().stopallplayers();
}

// The devices a set-up had open, for the next set-up to take again.
using Spares = std::vector<std::unique_ptr<sound::SoundDevice>>;

Spares takeDevices(EngineState& st) {
    Spares spares = std::move(st.dsDevices);
    st.dsDevices.clear();
    std::erase_if(spares, [](const auto& d) { return !d || d->lost(); });
    return spares;
}

// A device already open on this identity is taken again rather than opened
// anew: its stream runs on without a gap, and a new stream's first cycles
// (its server's links and start) do not meet the first GO after a show opens.
void openDevice(EngineState& st, std::size_t slot, const std::string& identity, Spares& spares) {
    const auto same =
        std::find_if(spares.begin(), spares.end(), [&](const auto& d) { return d->info().identity == identity; });
    if (same != spares.end()) {
        st.dsDevices[slot] = std::move(*same);
        spares.erase(same);
    } else {
        st.dsDevices[slot] = soundRoot().createDevice(identity);
    }
    st.dsDevices[slot]->setCooperativeLevel();
}

// One placeholder buffer per player on this device, replacing the previous ones.
void createPlaceholders(EngineState& st, sound::SoundDevice& device) {
    st.bufferDesc.lFlags = kBufferFlags;
    st.bufferDesc.lBufferBytes = kPlaceholderBytes;
    for (int p = 1; p <= playerCount(); ++p)
        st.playerBuffers[static_cast<std::size_t>(p)] =
            device.createBuffer(st.bufferDesc.lBufferBytes, st.bufferDesc.format);
}

double& masterLevel() { return settings().masterLevel; }

// The cue list fires the wave players only while the engine can play.
void setAvailable(bool on) { state().available = on; }

}  // namespace

EngineState& state() {
    static EngineState s;
    return s;
}

SoundEngineEvents& events() {
    static SoundEngineEvents e;
    return e;
}

sound::SoundBuffer& playerBuffer(int player) {
    auto& buffers = state().playerBuffers;
    if (player < 0 || static_cast<std::size_t>(player) >= buffers.size() || !buffers[static_cast<std::size_t>(player)])
        throw std::runtime_error("the player has no sound buffer");
    return *buffers[static_cast<std::size_t>(player)];
}

// ---- Devices and busses ----------------------------------------------------

void initDirectSound() {
    QCoreApplication::processEvents();
    EngineState& st = state();
    setAvailable(false);
    // The output mute, and the system level it returns to, are the
    // operator's: a new or closed show keeps them.
    std::vector<sound::DeviceInfo> devices;
    try {
        stopPlayers();
        devices = listDevices();
        discardBuffers(st);
        // The device co-operates with the main window, which loads (hidden)
        // here; its WavPlayer items follow what the engine announces.
        registry().mainWindowObject();
        if (devices.empty()) {
            st.dsDevices.clear();
            announce(false, false);
            awaitServer(st, EngineState::Awaited::Primary);
            return;
        }
        Spares spares = takeDevices(st);
        st.dsDevices.resize(3);
        openDevice(st, 1, devices[0].identity, spares);
        createPlaceholders(st, *st.dsDevices[1]);

        writeBussesAsProgram(show(), [&] {
            std::vector<BussEntry>& table = show().bussTable;
            table.assign(3, BussEntry{});
            table[1].deviceIndex = 1;
            table[1].deviceName = QString::fromLatin1(kPrimarySoundDriver);
            table[1].bussName = QStringLiteral("Buss 1");
            table[1].deviceGuid = QString::fromStdString(devices[0].identity);
        });

        setAvailable(true);
        st.devicesInUse.push_back(1);
        // A show closed while no device was there left the menus disabled.
        announce(true, false);
        if (settings().softwareSync) startKeepAliveBuffers();
    } catch (...) {
        logSkipped();
        if (!soundRoot().answered()) {
            // The server stopped answering while the device opened: absent
            // for now, as when it has no device, and looked for again.
            st.dsDevices.clear();
            announce(false, false);
            awaitServer(st, EngineState::Awaited::Primary);
            return;
        }
        const QString description = devices.empty() ? QString() : QString::fromStdString(devices[0].description);
        attempt([&] {
            declarations::msgBox(QStringLiteral("Failure in Primary Sound Driver: ") + description +
                                     QStringLiteral(". You may need to change the preferred device in Control Panel."),
                                 MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Zel DirectSound"));
        });
    }
}

int16_t reInitSoundDevices() {
    QCoreApplication::processEvents();
    EngineState& st = state();
    int buss = 0;  // the buss being opened, for the result of a failure
    try {
        stopPlayers();
        Spares spares = takeDevices(st);
        const std::vector<sound::DeviceInfo> devices = listDevices();
        discardBuffers(st);

        std::vector<BussEntry>& table = show().newBussTable;
        const int count = bussCount(table);
        if (devices.empty() || count == 0) {
            if (devices.empty() && count > 0) awaitServer(st, EngineState::Awaited::Busses);
            setAvailable(false);
            announce(false, true);
            WindowRegistry& reg = registry();
            if (reg.windowShown(WindowId::DSplayer)) reg.hideWindow(WindowId::DSplayer);
            if (reg.windowShown(WindowId::dslist)) reg.hideWindow(WindowId::dslist);
            return 0;
        }

        st.dsDevices.resize(table.size());
        for (buss = 1; buss <= count; ++buss) {
            BussEntry& entry = table[static_cast<std::size_t>(buss)];
            if (entry.isVirtual) continue;
            const int d = deviceForBuss(entry, devices);
            if (d < 0) throw sound::SoundError("the buss has no device on this machine");
            const sound::DeviceInfo& device = devices[static_cast<std::size_t>(d)];
            // The identifier the buss was set up with stays while the buss
            // opens the device its description names; a buss that moved to
            // another device (its own is gone), or had none, takes this one's.
            const bool moved = findDeviceByName(entry.deviceName, devices) != d;
            writeBussesAsProgram(show(), [&] {
                if (moved || entry.deviceGuid.isEmpty()) entry.deviceGuid = QString::fromStdString(device.identity);
                entry.deviceName = QString::fromStdString(device.description);
                entry.deviceIndex = static_cast<int16_t>(d + 1);
            });
            openDevice(st, static_cast<std::size_t>(buss), device.identity, spares);
            createPlaceholders(st, *st.dsDevices[static_cast<std::size_t>(buss)]);
            st.devicesInUse.push_back(static_cast<int16_t>(buss));
        }

        setAvailable(true);
        announce(true, false);
        if (settings().softwareSync) startKeepAliveBuffers();
        return -1;
    } catch (...) {
        logSkipped();
        awaitServer(st, EngineState::Awaited::Busses);
        return static_cast<int16_t>(buss);
    }
}

bool serverAnswered() { return soundRoot().answered(); }

bool devicesSettled() {
    const EngineState& st = state();
    return soundRoot().answered() && st.listedSinceMs &&
           platform().clock().nowMs() - *st.listedSinceMs >= kDeviceSettleMs;
}

int16_t countMissingDevices() {
    return static_cast<int16_t>(ZelDSound::countMissingDevices(show().newBussTable, listDevices()));
}

bool soundDeviceExists(const QString& description) {
    return findDeviceByName(description, soundRoot().enumerate()) >= 0;
}

void getSoundDeviceName(int16_t device) {
    const std::vector<sound::DeviceInfo> devices = soundRoot().enumerate();
    if (device < 1 || device > static_cast<int>(devices.size())) throw std::out_of_range("no such sound device");
    state().deviceName = QString::fromStdString(devices[static_cast<std::size_t>(device - 1)].description);
}

std::vector<SoundDeviceRow> listSoundDevices() {
    const std::vector<sound::DeviceInfo> devices = soundRoot().enumerate();
    std::vector<SoundDeviceRow> rows;
    int n = 0;
    for (const sound::DeviceInfo& d : devices) {
        ++n;
        rows.push_back({QString::number(n) + QLatin1Char('.'), QString::fromStdString(d.description),
                        QString::number(n), QString::fromStdString(d.identity)});
    }
    rows.push_back({QString::number(n + 1) + QLatin1Char('.'), QStringLiteral("{Virtual Programming Port}"),
                    QStringLiteral("0"), QStringLiteral("VPP"), true});
    return rows;
}

bool anyPlayerPlaying() {
    const WavePlayers& wp = wavePlayers();
    // A player on a lost device sounds no more, whether or not the engine
    // has stopped it yet: it holds nothing back (the Settings window).
    for (int p = 1; p <= playerCount(); ++p)
        if (wp.playerActive.at(static_cast<std::size_t>(p)) && !playerOnLostDevice(p)) return true;
    return false;
}

bool anyPlayerActive() {
    const WavePlayers& wp = wavePlayers();
    for (int p = 1; p <= playerCount(); ++p)
        if (wp.playerActive.at(static_cast<std::size_t>(p))) return true;
    return false;
}

void commitDevices() {
    for (const auto& device : state().dsDevices)
        if (device) device->commit();
}

namespace {

// The silent keep-alive buffer of a buss's device, not yet playing.
void createKeepAlive(EngineState& st, int buss) {
    const int16_t optimize = settings().optimize;
    const int rate = optimize == 0 ? 22050 : optimize == 2 ? 48000 : 44100;
    st.bufferDesc.format = sound::PcmFormat{2, rate, 16};
    st.bufferDesc.lFlags = kBufferFlags;
    st.bufferDesc.lBufferBytes = kKeepAliveBytes;
    const std::vector<char> silence(kKeepAliveBytes, 0);
    auto buffer =
        st.dsDevices.at(static_cast<std::size_t>(buss))->createBuffer(st.bufferDesc.lBufferBytes, st.bufferDesc.format);
    buffer->write(0, silence.data(), silence.size());
    buffer->setVolume(sound::kVolumeMin);
    st.keepAliveBuffers[static_cast<std::size_t>(buss)] = std::move(buffer);
}

}  // namespace

void startKeepAliveBuffers() {
    EngineState& st = state();
    for (std::size_t i = 1; i < st.devicesInUse.size(); ++i) {
        const int buss = st.devicesInUse[i];
        // Slots 1..16 only: a buss above 16 goes without one.
        if (buss < 1 || buss > kKeepAliveSlots) continue;
        createKeepAlive(st, buss);
    }
    for (auto& buffer : st.keepAliveBuffers)
        if (buffer) buffer->play(true);
}

void restartRefusedKeepAlives() {
    EngineState& st = state();
    const std::int64_t now = sound::DeviceCore::monotonicNs();
    for (std::size_t buss = 1; buss < st.keepAliveBuffers.size(); ++buss) {
        auto& buffer = st.keepAliveBuffers[buss];
        // Stopped only by a refused start: it loops and is never stopped.
        if (!buffer || buffer->lost() || buffer->status() != 0) continue;
        const sound::SoundDevice* device = buss < st.dsDevices.size() ? st.dsDevices[buss].get() : nullptr;
        if (!device || device->lost() || device->standsStill(now, kServerStillMs * 1'000'000)) continue;
        attempt([&] { buffer->play(true); });
    }
}

void clearKeepAliveBuffers() {
    for (auto& buffer : state().keepAliveBuffers) buffer.reset();
}

void releaseSoundRoot() {
    EngineState& st = state();
    clearKeepAliveBuffers();
    st.playerBuffers.clear();
    st.dsDevices.clear();
    st.devicesInUse.assign(1, 0);
    forgetLostBusses(st);
    // With the devices gone nothing can play.
    setAvailable(false);
}

// ---- Lost devices ----------------------------------------------------------

struct DeviceProbe {
    std::atomic<bool> done{false};
    std::vector<sound::DeviceInfo> devices;  // written before done, read after
};

namespace {

// The buss a buss's players play on: a virtual buss names it.
int16_t deviceBuss(int16_t buss) {
    const auto& table = show().bussTable;
    if (buss >= 1 && static_cast<std::size_t>(buss) < table.size() && table[static_cast<std::size_t>(buss)].isVirtual)
        return table[static_cast<std::size_t>(buss)].deviceIndex;
    return buss;
}

QString bussNameOf(int16_t buss) {
    const auto& table = show().bussTable;
    if (buss >= 1 && static_cast<std::size_t>(buss) < table.size() &&
        !table[static_cast<std::size_t>(buss)].bussName.isEmpty())
        return table[static_cast<std::size_t>(buss)].bussName;
    return QStringLiteral("Buss ") + QString::number(buss);
}

QString named(const LostBuss& b) {
    return b.bussName + QStringLiteral(" (\"") + b.description + QLatin1Char('"') + QLatin1Char(')');
}

// Runs the backend's detached enumeration on a thread of its own; the
// probe's owner reads the answer once done is set.
std::shared_ptr<DeviceProbe> startProbe(std::function<std::vector<sound::DeviceInfo>()> enumerate) {
    auto probe = std::make_shared<DeviceProbe>();
    std::thread([probe, enumerate = std::move(enumerate)] {
        try {
            probe->devices = enumerate();
        } catch (...) {
            // No answer counts as no device; the next attempt asks again.
            logSkipped();
            probe->devices.clear();
        }
        probe->done.store(true, std::memory_order_release);
    }).detach();
    return probe;
}

// Opens the lost buss's device again; false (logged) when it cannot.
bool reopen(EngineState& st, const LostBuss& lost) {
    try {
        auto device = soundRoot().createDevice(lost.identity);
        device->setCooperativeLevel();
        // Idle players whose buffers went with the device get placeholders
        // on it (players on a lost device were stopped when it was found),
        // all made before anything changes.
        st.bufferDesc.lFlags = kBufferFlags;
        st.bufferDesc.lBufferBytes = kPlaceholderBytes;
        const WavePlayers& wp = wavePlayers();
        std::vector<std::pair<std::size_t, std::unique_ptr<sound::SoundBuffer>>> placeholders;
        for (std::size_t p = 1; p <= static_cast<std::size_t>(playerCount()) && p < st.playerBuffers.size(); ++p) {
            const auto& buffer = st.playerBuffers[p];
            if (wp.playerActive.at(p) || (buffer && !buffer->lost())) continue;
            placeholders.emplace_back(p, device->createBuffer(st.bufferDesc.lBufferBytes, st.bufferDesc.format));
        }
        const auto slot = static_cast<std::size_t>(lost.buss);
        st.dsDevices.at(slot) = std::move(device);
        for (auto& [p, buffer] : placeholders) st.playerBuffers[p] = std::move(buffer);
        if (settings().softwareSync && lost.buss <= kKeepAliveSlots)
            attempt([&] {
                createKeepAlive(st, lost.buss);
                st.keepAliveBuffers[slot]->play(true);
            });
        return true;
    } catch (...) {
        logSkipped();
        return false;
    }
}

}  // namespace

std::vector<LostBuss> lostBussesFound() {
    EngineState& st = state();
    std::vector<LostBuss> found;
    for (std::size_t i = 1; i < st.devicesInUse.size(); ++i) {
        const int16_t buss = st.devicesInUse[i];
        const auto& device = st.dsDevices.at(static_cast<std::size_t>(buss));
        if (!device || !device->lost()) continue;
        if (std::any_of(st.lostBusses.begin(), st.lostBusses.end(), [&](const LostBuss& b) { return b.buss == buss; }))
            continue;
        LostBuss b{buss, bussNameOf(buss), QString::fromStdString(device->info().description), device->info().identity};
        writeLog("zel.audio", LogLevel::Warning,
                 QStringLiteral("The sound device of ") + named(b) +
                     QStringLiteral(" is lost: its players stop; it is opened again once it is back"));
        if (st.lostBusses.empty()) nextAttemptSoon(st, platform().clock().nowMs());
        st.lostBusses.push_back(b);
        found.push_back(std::move(b));
    }
    return found;
}

bool bussLost(int16_t buss) {
    const EngineState& st = state();
    const int16_t d = deviceBuss(buss);
    if (d < 1 || static_cast<std::size_t>(d) >= st.dsDevices.size()) return false;
    const auto& device = st.dsDevices[static_cast<std::size_t>(d)];
    return device && device->lost();
}

bool playerOnLostDevice(int player) {
    const auto& buffers = state().playerBuffers;
    if (player < 1 || static_cast<std::size_t>(player) >= buffers.size()) return false;
    const auto& buffer = buffers[static_cast<std::size_t>(player)];
    return buffer && buffer->lost();
}

bool playerStartLate(int player) {
    const auto& buffers = state().playerBuffers;
    if (player < 1 || static_cast<std::size_t>(player) >= buffers.size()) return false;
    const auto& buffer = buffers[static_cast<std::size_t>(player)];
    return buffer && buffer->startRefusedLate();
}

namespace {

// The devices present, when an attempt is due and its answer is there: from
// a probe on a helper thread where the backend allows it (the answer is
// taken at a later call), else asked here.
std::optional<std::vector<sound::DeviceInfo>> lookForDevices(EngineState& st, std::int64_t now) {
    if (st.probe) {
        if (!st.probe->done.load(std::memory_order_acquire)) return std::nullopt;
        std::vector<sound::DeviceInfo> devices = std::move(st.probe->devices);
        st.probe.reset();
        noteListing(st, devices);
        return devices;
    }
    if (now < st.nextReopenMs) return std::nullopt;
    if (auto enumerate = soundRoot().detachedEnumeration()) {
        st.probe = startProbe(std::move(enumerate));
        return std::nullopt;
    }
    return listDevices();
}

void nextAttemptLater(EngineState& st, std::int64_t now) {
    st.nextReopenMs = now + st.reopenDelayMs;
    st.reopenDelayMs = std::min(st.reopenDelayMs * 2, kReopenLongestMs);
}

}  // namespace

EngineState::Awaited serverBack() {
    EngineState& st = state();
    if (st.awaited == EngineState::Awaited::Nothing) return EngineState::Awaited::Nothing;
    const std::int64_t now = platform().clock().nowMs();
    const auto devices = lookForDevices(st, now);
    if (!devices) return EngineState::Awaited::Nothing;
    if (devices->empty()) {
        // The server may have come without its sink, or gone again.
        if (st.awaitedNoticeAnswers) sayAwaited(st);
        nextAttemptLater(st, now);
        return EngineState::Awaited::Nothing;
    }
    if (st.awaited == EngineState::Awaited::Busses &&
        ZelDSound::countMissingDevices(show().newBussTable, *devices) != -1) {
        if (!st.serverSeenAtMs) st.serverSeenAtMs = now;
        if (now - *st.serverSeenAtMs < kDeviceSettleMs) {
            nextAttemptSoon(st, now);
            return EngineState::Awaited::Nothing;
        }
    }
    const EngineState::Awaited how = st.awaited;
    st.awaited = EngineState::Awaited::Nothing;
    st.serverSeenAtMs.reset();
    return how;
}

void reopenAfterServerBack(EngineState::Awaited how) {
    writeLog("zel.audio", LogLevel::Info, QStringLiteral("The sound server answers again: its devices are opened"));
    // Raised again if it stops answering on the way.
    state().awaitedNoticeAnswers.reset();
    attempt([] { platform().prompter().withdrawNotice(QString::fromLatin1(kServerAwaitedNotice)); });
    if (how == EngineState::Awaited::Primary) {
        // The first device as buss 1, written into the show by the program
        // (marked so where it is written). A show opened meanwhile (the
        // set-up runs the events first) has busses of its own, which that
        // would replace: they are set up as the show's instead.
        bool replaced = false;
        const QMetaObject::Connection watch = QObject::connect(&showEvents(), &ShowEvents::replaced, &showEvents(),
                                                               [&replaced] { replaced = true; });
        attempt(initDirectSound);
        QObject::disconnect(watch);
        if (replaced && bussCount(show().newBussTable) > 0) attempt([] { win<IZel>().reInitDS(); });
    } else if (how == EngineState::Awaited::Busses) {
        // The show's busses are checked against what the server has now,
        // as when the show was read.
        attempt([] { win<IZel>().reInitDS(); });
    }
}

std::vector<LostBuss> reopenLostDevices() {
    EngineState& st = state();
    if (st.lostBusses.empty()) return {};
    const std::int64_t now = platform().clock().nowMs();
    const auto found = lookForDevices(st, now);
    if (!found) return {};
    const std::vector<sound::DeviceInfo>& devices = *found;
    std::vector<LostBuss> back;
    std::erase_if(st.lostBusses, [&](const LostBuss& lost) {
        const bool present = std::any_of(devices.begin(), devices.end(),
                                         [&](const sound::DeviceInfo& d) { return d.identity == lost.identity; });
        if (!present || !reopen(st, lost)) return false;
        writeLog(
            "zel.audio", LogLevel::Info,
            QStringLiteral("The sound device of ") + named(lost) + QStringLiteral(" is back: the buss plays again"));
        back.push_back(lost);
        return true;
    });
    if (!st.lostBusses.empty()) {
        if (devices.empty()) nextAttemptSoon(st, now);
        else nextAttemptLater(st, now);
    }
    return back;
}

namespace {

// The servers whose cycles are watched here, by the backend's name, as the operator knows them.
QString stillWatchedServer(const std::string& backend) {
    if (backend == "pulse") return QStringLiteral("PulseAudio");
    if (backend == "pipewire") return QStringLiteral("PipeWire");
    return {};
}

}  // namespace

std::optional<bool> serverStillChanged() {
    EngineState& st = state();
    bool still = false;
    if (!stillWatchedServer(soundRoot().backendName()).isEmpty()) {
        const std::int64_t now = sound::DeviceCore::monotonicNs();
        for (const auto& device : st.dsDevices)
            if (device && !device->lost() && device->standsStill(now, kServerStillMs * 1'000'000)) still = true;
    }
    if (still == st.serverStill) return std::nullopt;
    st.serverStill = still;
    return still;
}

void showServerStill(bool still) {
    const QString key = QString::fromLatin1(kServerStillNotice);
    if (!still) {
        writeLog("zel.audio", LogLevel::Info, QStringLiteral("The sound server runs its cycles again"));
        attempt([&] { platform().prompter().withdrawNotice(key); });
        return;
    }
    const QString server = stillWatchedServer(soundRoot().backendName());
    const QString text = QStringLiteral("The sound server (") + server + QStringLiteral(") has run no cycles for ") +
                         QString::number(double(kServerStillMs) / 1000.0) +
                         QStringLiteral(" s: no sound can start until it runs again.");
    writeLog("zel.audio", LogLevel::Warning, text);
    // A notice, not a box: it takes none of the show's keys, and one stands however often it stops.
    attempt([&] { platform().prompter().notice(key, QStringLiteral("Sound and MIDI"), text); });
}

QString lostDevicesText(const std::vector<LostBuss>& lost) {
    QStringList names;
    for (const LostBuss& b : lost) names << named(b);
    return QStringLiteral("Sound device lost: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(
               ". Its players were stopped; the other busses play on, and it plays again by itself "
               "once the device is back.");
}

void showDeviceLoss(const QString& text) {
    // A notice, not a box: it takes no key of the show, and a device that
    // comes and goes leaves one until the operator has seen it.
    attempt([&] { platform().prompter().notice(text, QString::fromLatin1(kDSoundTitle), text); });
    if (!state().lossNotices.contains(text)) state().lossNotices << text;
}

void withdrawDeviceLoss() {
    EngineState& st = state();
    if (!st.lostBusses.empty()) return;
    for (const QString& key : std::exchange(st.lossNotices, {}))
        attempt([&] { platform().prompter().withdrawNotice(key); });
}

// ---- Levels, pans and the output mute --------------------------------------

bool outputsMuted() { return state().savedMasterLevel != 1.0; }

void setPlayerLevel(double attenuation, int player) {
    if (!dsAvailable()) {
        registry().hideFrame(WindowId::DSplayer);
        return;
    }
    wavePlayers().playerAtten.at(static_cast<std::size_t>(player)) = attenuation;
    playerBuffer(player).setVolume(bufferVolume(masterLevel(), attenuation));
}

void setPlayerPan(int16_t pan, int player) {
    if (!dsAvailable()) {
        registry().hideFrame(WindowId::DSplayer);
        return;
    }
    playerBuffer(player).setPan(bufferPan(pan));
}

float getPlayerPan(int player) { return panFromBuffer(playerBuffer(player).pan()); }

double getPlayerLevel(int player) {
    const double a = outputsMuted() ? wavePlayers().playerAtten.at(static_cast<std::size_t>(player))
                                    : masterLevel() - playerBuffer(player).volume() / 100.0;
    return dbToFader(a);
}

double getPlayerVolumeDB(int player) {
    if (outputsMuted()) return -wavePlayers().playerAtten.at(static_cast<std::size_t>(player));
    return playerBuffer(player).volume() / 100.0 - masterLevel();
}

void muteOutputs() {
    // A line-up tone at full scale would sound on through the mute.
    attempt([] {
        if (!registry().windowLoaded(WindowId::toneGenerator)) return;
        ItoneGenerator& tone = win<ItoneGenerator>();
        if (tone.activeON()) tone.stopTone();
    });
    EngineState& st = state();
    st.savedMasterLevel = masterLevel();
    masterLevel() = -100;
    const WavePlayers& wp = wavePlayers();
    for (int p = 1; p <= playerCount(); ++p)
        attempt([&] {
            if (wp.playerActive.at(static_cast<std::size_t>(p))) setPlayerLevel(-getPlayerVolumeDB(p), p);
        });
}

void unmuteOutputs() {
    EngineState& st = state();
    masterLevel() = st.savedMasterLevel;
    st.savedMasterLevel = 1.0;
    reapplyPlayerLevels();
}

void reapplyPlayerLevels() {
    const WavePlayers& wp = wavePlayers();
    for (int p = 1; p <= playerCount(); ++p)
        attempt([&] {
            if (wp.playerActive.at(static_cast<std::size_t>(p)))
                setPlayerLevel(wp.playerAtten.at(static_cast<std::size_t>(p)), p);
        });
}

void clearOutputMute() {
    EngineState& st = state();
    if (st.savedMasterLevel == 1.0) return;
    masterLevel() = st.savedMasterLevel;
    st.savedMasterLevel = 1.0;
}

}  // namespace zel::ZelDSound
