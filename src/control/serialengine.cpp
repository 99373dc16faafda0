/*
 * Keeps the show's serial ports and sends the serial events of its cues. The stored settings and
 * the isOpen flags are in show().commPorts, the live port objects in ports_, and both are indexed
 * by slot; sending goes by the flag. A cue holds the index of a group in the pool
 * show().serialEvents, with 0 for none, and a group's events start at position 1 because entry 0
 * marks whether the group is free. The window's buttons change these groups through add, apply and
 * remove, and the edit state follows the cue it began on.
 */
#include "control/serialengine.h"

#include "control/serialtext.h"
#include "core/attempt.h"
#include "core/binarycodec.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "api/iexpandedview.h"
#include "platform/log.h"
#include "platform/platform.h"

#include <optional>
#include <stdexcept>

namespace zel::serial {

namespace {

constexpr std::size_t kSlots = 4;
// The highest value an int16_t holds. It bounds both the index of a group in the pool and the
// position of an event in its group.
constexpr int kMaxPosition = 32767;

// A negative slot turns into a huge unsigned index, which at() refuses just like one past the end.
CommPortConfig& slotAt(int slot) { return show().commPorts.at(static_cast<std::size_t>(slot)); }

SerialEventGroup& groupAt(int16_t g) { return show().serialEvents.at(static_cast<std::size_t>(g)); }

// The group's last position (its event count).
int lastOf(const SerialEventGroup& g) { return static_cast<int>(g.data.size()) - 1; }

// Leaves one entry in each of the six arrays, so lastOf() gives 0 and no event is sent. The mark
// in data[0] is what add() looks for when it needs a free group.
void freeGroup(SerialEventGroup& g) {
    g = SerialEventGroup{{0}, {kEmptyGroup}, {false}, {false}, {QString()}, {QString()}};
}

bool isHeader(int16_t cue) { return cue == 0 || cueAt(cue).cueNumber == QLatin1String(kHeaderCueNumber); }

// The handshaking mode of a stored list position; nothing for a position
// outside the list (the port keeps the mode it had).
std::optional<comm::Handshake> handshakeOf(int16_t position) {
    switch (position) {
    case 0: return comm::Handshake::None;
    case 1: return comm::Handshake::RtsCts;
    case 2: return comm::Handshake::RtsCtsXonXoff;
    case 3: return comm::Handshake::XonXoff;
    default: return std::nullopt;
    }
}

// Position k must already exist in all six arrays. For a hex event, text must have been through
// storedText(), since hexData is made from it here; cueSerial() then sends hexData, while an ASCII
// event is sent from data and keeps hexData empty.
void storeEvent(SerialEventGroup& g, std::size_t k, const EditorValues& v, const QString& text) {
    g.port.at(k) = v.port;
    g.data.at(k) = text;
    g.isAscii.at(k) = v.ascii;
    g.sendCR.at(k) = v.includeCR;
    g.reserved1.at(k) = QString();
    g.hexData.at(k) = v.ascii ? QString() : createHexString(text);
}

QString storedText(const EditorValues& v) { return v.ascii ? v.text : formatHexText(v.text); }

}  // namespace

SerialEngine::SerialEngine() {
    // A replaced show holds none of the groups an edit was begun on.
    connect(&showEvents(), &ShowEvents::replaced, this, [this] { endEdit(); });
}

SerialEngine::~SerialEngine() = default;

// Returns the slot's open port, or puts a new object in place of a missing or closed one. A
// reference kept from an earlier call is therefore dead once the port has been closed and this is
// called again.
comm::SerialPort& SerialEngine::port(int slot) {
    auto& p = ports_.at(static_cast<std::size_t>(slot));
    // A closed port takes the platform's serial system as it is now.
    if (!p || !p->isOpen()) {
        p = std::make_unique<comm::SerialPort>(platform().serial(), platform().timers());
        p->dropped = [this](const QString& text) {
            status_ = text;
            emit statusChanged(text);
        };
        // Possibly inside a GO or a device's handler: the notice is posted.
        // A notice, not a box: it takes no key of the show, and a device
        // that comes and goes leaves one until the operator has seen it.
        p->lost = [this, slot](const QString& which) {
            // The name is read when the device is lost, and the finished text travels with the
            // posted call, so a show replaced in between does not alter the notice.
            const QString text = lostDeviceText(show().commPorts.at(static_cast<std::size_t>(slot)).name, which);
            QMetaObject::invokeMethod(
                this,
                [text] { attempt([&] { platform().prompter().notice(text, QStringLiteral("Serial Control"), text); }); },
                Qt::QueuedConnection);
        };
    }
    return *p;
}

QString lostDeviceText(const QString& slotName, const QString& which) {
    return QStringLiteral("Serial device lost: %1, %2. Nothing goes to it until it is back; it is opened again by "
                          "itself once it is.")
        .arg(slotName, which);
}

// The handshake comes from handshake_, not from the stored position, because a position outside
// the list keeps the slot's earlier mode. openSerial() updates handshake_ before it calls this.
comm::PortOptions SerialEngine::optionsOf(int slot) const {
    const CommPortConfig& c = show().commPorts.at(static_cast<std::size_t>(slot));
    comm::PortOptions o;
    o.line = comm::parseSettings(settingsText(c));
    o.handshake = handshake_[static_cast<std::size_t>(slot)];
    o.dtr = c.dtrEnable;
    o.rts = c.rtsEnable;
    o.nullDiscard = c.nullDiscard;
    return o;
}

// ---- ports -------------------------------------------------------------------

void SerialEngine::openSerial() {
    for (std::size_t i = 0; i < kSlots; ++i) {
        CommPortConfig& c = show().commPorts[i];
        if (!c.enabled) {
            // Its port is left as it is; the flag read from a file says what it is.
            c.isOpen = ports_[i] && ports_[i]->isOpen() ? 1 : 0;
            continue;
        }
        // Each slot has its own try block, so one port that fails to open does not keep the
        // following ones from being opened.
        try {
            if (const auto mode = handshakeOf(c.handshake)) handshake_[i] = *mode;
            // Cleared before anything below can throw, so a failed open leaves the slot marked
            // closed and send() passes over it.
            c.isOpen = 0;
            comm::SerialPort& p = port(static_cast<int>(i));
            p.close();  // a show opened again: its ports open afresh
            const comm::PortOptions options = optionsOf(static_cast<int>(i));
            // The stored index counts from 0 and open() gets a number counting from 1: index 2
            // opens port 3.
            p.open(c.portIndex + 1, options);
            if (p.isOpen()) c.isOpen = 1;
        } catch (const std::exception& e) {
            logSkipped();
            declarations::msgBox(QStringLiteral("Unable to Open Comm Port %1 with given settings. Review Settings or "
                                                "Un-enable port!\n\n%2")
                                     .arg(i + 1)
                                     .arg(QString::fromStdString(e.what())),
                                 MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Serial Settings"));
        }
    }
}

void SerialEngine::closeSerial() {
    for (std::size_t i = 0; i < kSlots; ++i) {
        attempt([&] {
            if (ports_[i]) ports_[i]->close();
        });
        // Cleared for slots that never had a port object too, so send() does nothing for them
        // after this.
        show().commPorts[i].isOpen = 0;
    }
}

// Returns 0 on success and 2 on failure, and lets no std::exception out. commPort is passed on as
// given, so it already counts from 1, unlike the stored portIndex. Only the line settings and the
// handshake are set; the other options keep their defaults and are not taken from the slot's
// configuration.
int16_t SerialEngine::testSerial(int16_t slot, int16_t commPort, const QString& settings, bool actionOpen) {
    try {
        CommPortConfig& c = slotAt(slot);
        if (!actionOpen) {
            if (ports_.at(static_cast<std::size_t>(slot))) ports_[static_cast<std::size_t>(slot)]->close();
            c.isOpen = 0;
            return 0;
        }
        c.isOpen = 0;
        comm::PortOptions o;
        o.line = comm::parseSettings(settings);
        o.handshake = handshake_.at(static_cast<std::size_t>(slot));
        comm::SerialPort& p = port(slot);
        p.open(commPort, o);
        // Brings an open() that returned without opening onto the same path as one that threw:
        // logged, and answered with 2.
        if (!p.isOpen()) throw comm::SerialError("the port did not open");
        c.isOpen = 1;
        return 0;
    } catch (const std::exception& e) {
        // The caller shows its own box; the log keeps why.
        writeLog("zel.control", LogLevel::Info,
                 QStringLiteral("Serial slot %1 not opened: %2").arg(slot + 1).arg(QString::fromStdString(e.what())));
        return 2;
    }
}

void SerialEngine::updateSerialNames() { emit namesChanged(); }

QStringList SerialEngine::portNames() const {
    QStringList names;
    for (const CommPortConfig& c : show().commPorts) names << c.name;
    return names;
}

// Each call takes a new batch number, whereas cueSerial() uses one number for all the events of a
// cue.
void SerialEngine::sendSerial(const QString& data, int16_t slot, bool cr) { send(data, slot, cr, ++batch_); }

void SerialEngine::send(const QString& data, int16_t slot, bool cr, uint64_t batch) {
    // A slot that is not open drops the data without an error, so a cue can name a port that is
    // not in use.
    if (slotAt(slot).isOpen != 1) return;
    comm::SerialPort& p = port(slot);
    p.write(toWindows1252(data), batch);
    // The carriage return is a write of its own but carries the same batch number as the text
    // before it.
    if (cr) p.write(QByteArray(1, '\r'), batch);
}

// ---- the cue list's calls ------------------------------------------------------

void SerialEngine::cueSerial(int16_t cue) {
    const int16_t g = cueAt(cue).serialEvent;
    if (g == 0) return;
    // A copy, so the loop does not depend on the pool staying in place while the events are sent.
    const SerialEventGroup group = groupAt(g);
    const uint64_t batch = ++batch_;
    // Starts at 1 to pass over the mark in entry 0: with four entries lastOf() is 3, and events 1
    // to 3 are sent in order.
    for (int i = 1; i <= lastOf(group); ++i) {
        attempt([&] {
            const auto k = static_cast<std::size_t>(i);
            send(group.isAscii.at(k) ? group.data.at(k) : group.hexData.at(k), group.port.at(k), group.sendCR.at(k),
                 batch);
        });
    }
}

void SerialEngine::updateSerial() {
    // An edit belongs to the cue it began on; another cue ends it.
    if (editing_ && editCue_ != cuePositions().selectedCue) endEdit();
    emit cueShown();
}

void SerialEngine::killcue(int16_t& group) {
    if (group == 0) return;
    // Only the pool entry is emptied; the index the caller passed in keeps its value. That lets
    // the next line still compare it with the group of the cue being edited.
    attempt([&] { freeGroup(groupAt(group)); });
    if (editing_ && cueAt(editCue_).serialEvent == group) endEdit();
}

void SerialEngine::deleteQEvent(int number, int16_t& cue) {
    // The removal and the signal are attempted separately, so the window is told to show the cue
    // again even when there was no such event to remove.
    attempt([&] { removeEvent(cue, number); });
    attempt([&] { emit cueShown(); });
    win<IExpandedView>().delexpanded();
}

// ---- the window's buttons ------------------------------------------------------

bool SerialEngine::add(const EditorValues& v) {
    const int16_t cue = cuePositions().selectedCue;
    if (isHeader(cue)) {
        declarations::msgBox(QStringLiteral("Cannot add data to default header cue!"), MsgIcon::Critical,
                             MsgButtons::OK, QStringLiteral("Serial Control"));
        return false;
    }
    Show& s = show();
    try {
        // Thrown here to reach the handler below, which shows the error box, before any group is
        // looked for or changed.
        if (v.port < 0 || v.port >= static_cast<int16_t>(kSlots)) throw std::out_of_range("no such port slot");
        int16_t g = cueAt(cue).serialEvent;
        if (g == 0) {
            // Takes the first free group, starting at 1 because index 0 means "no events" in a
            // cue. If entry 2 is free it is used again; if a pool of three entries has none free,
            // a new one is added at index 3.
            for (std::size_t i = 1; i < s.serialEvents.size() && g == 0; ++i)
                if (!s.serialEvents[i].data.empty() && s.serialEvents[i].data[0] == kEmptyGroup) g = static_cast<int16_t>(i);
            if (g == 0) {
                // With 32768 entries the last index is 32767 already, and one more would not fit
                // the int16_t a cue stores.
                if (s.serialEvents.size() > static_cast<std::size_t>(kMaxPosition))
                    throw std::length_error("the serial event pool is full");
                s.serialEvents.emplace_back();
                g = static_cast<int16_t>(s.serialEvents.size() - 1);
            }
            // Gives a new or reused group its entry 0, so the first event lands at position 1, and
            // clears what an earlier failed attempt may have left behind.
            freeGroup(groupAt(g));
        }
        SerialEventGroup& group = groupAt(g);
        if (lastOf(group) >= kMaxPosition) throw std::length_error("the cue holds the most serial events it can");
        const std::size_t n = group.data.size();
        group.port.resize(n + 1);
        group.data.resize(n + 1);
        group.isAscii.resize(n + 1);
        group.sendCR.resize(n + 1);
        group.reserved1.resize(n + 1);
        group.hexData.resize(n + 1);
        storeEvent(group, n, v, storedText(v));
        // The cue is linked and the free mark taken off only after the event has been stored. If a
        // step before this throws for a new group, it still reads as free and the next add can
        // take it.
        cueAt(cue).serialEvent = g;
        group.data[0] = QString();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("serial addEvent"), QStringLiteral("Unable to save Data"),
                                QStringLiteral("Serial Events"));
        return false;
    }
    emit cueShown();
    if (settings().expandedView) win<IExpandedView>().addexpanded();
    return true;
}

void SerialEngine::apply(const EditorValues& v) {
    if (!editing_) return;
    const int16_t cue = editCue_;
    const int k = editIndex_;
    // Edit mode ends whether or not the storing below succeeds. The cue and position were copied
    // first, so what listeners do on the signal cannot change where the values go.
    endEdit();
    try {
        if (v.port < 0 || v.port >= static_cast<int16_t>(kSlots)) throw std::out_of_range("no such port slot");
        const int16_t g = cueAt(cue).serialEvent;
        if (g == 0) throw std::logic_error("the cue has no serial events");
        SerialEventGroup& group = groupAt(g);
        // Entry 0 is not an event, so the lowest valid position is 1. The check comes before
        // storeEvent() so that nothing is overwritten when it fails.
        if (k < 1 || k > lastOf(group)) throw std::out_of_range("the event being edited is gone");
        storeEvent(group, static_cast<std::size_t>(k), v, storedText(v));
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("serial apply_click"),
                                QStringLiteral("Failure in updating serial array, data may be inconsistent"),
                                QStringLiteral("Serial Events"));
    }
    emit cueShown();
    // Names the cue the edit began on, which need not be the one selected now.
    if (settings().expandedView) win<IExpandedView>().editMIDIExp(cue);
}

void SerialEngine::remove(int k) {
    const int16_t cue = cuePositions().selectedCue;
    try {
        removeEvent(cue, k);
    } catch (...) {
        // A failed removal is only logged: no box is shown, and the views are not refreshed since
        // the checks in removeEvent() come before its changes.
        logSkipped();
        return;
    }
    emit cueShown();
    if (settings().expandedView) win<IExpandedView>().delexpanded();
}

void SerialEngine::test(const EditorValues& v) {
    attempt([&] {
        // Puts the values through the same conversion as a stored event, so the test sends what
        // the cue would send, but nothing is written to the show.
        const QString text = storedText(v);
        sendSerial(v.ascii ? text : createHexString(text), v.port, v.includeCR);
    });
}

// ---- edit mode and removal -------------------------------------------------------

void SerialEngine::beginEdit(int k) {
    // The position is not checked here; apply() does that when the values are stored. All three
    // fields are set before the signal, so a listener already finds the new state.
    editIndex_ = k;
    editCue_ = cuePositions().selectedCue;
    editing_ = true;
    emit editModeChanged(true);
}

void SerialEngine::endEdit() {
    if (!editing_) return;
    // Cleared before the signal, so a listener that calls this again returns at the check above
    // and no second signal goes out.
    editing_ = false;
    emit editModeChanged(false);
}

// Throws when the cue has no group or k is not one of its events, before anything is changed. The
// callers catch this in their own way.
void SerialEngine::removeEvent(int16_t cue, int k) {
    CueRecord& c = cueAt(cue);
    if (c.serialEvent == 0) throw std::logic_error("the cue has no serial events");
    SerialEventGroup& g = groupAt(c.serialEvent);
    const int n = lastOf(g);
    if (k < 1 || k > n) throw std::out_of_range("no such serial event in the cue");
    const auto at = static_cast<std::ptrdiff_t>(k);
    // The same position goes out of all six arrays; missing one would pair later events with
    // another event's port or text.
    g.port.erase(g.port.begin() + at);
    g.data.erase(g.data.begin() + at);
    g.isAscii.erase(g.isAscii.begin() + at);
    g.sendCR.erase(g.sendCR.begin() + at);
    g.reserved1.erase(g.reserved1.begin() + at);
    g.hexData.erase(g.hexData.begin() + at);
    // n was counted before the removal, so this is true when the only event has gone. The group is
    // marked free and the cue unlinked, but the pool entry stays, because erasing it would shift
    // the indices other cues hold.
    if (n - 1 == 0) {
        g.data[0] = kEmptyGroup;
        c.serialEvent = 0;
    }
    // An edit of this cue keeps to its own event, or ends with it.
    if (editing_ && editCue_ == cue) {
        // With event 4 being edited, removing event 2 moves it to position 3, so the index
        // follows; removing event 4 itself ends the edit, and removing event 5 changes nothing.
        if (k == editIndex_) endEdit();
        else if (k < editIndex_) --editIndex_;
    }
}

}  // namespace zel::serial
