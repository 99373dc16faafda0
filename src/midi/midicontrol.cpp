/*
 * Sends the MIDI events of cues, edits the chains that hold them and runs the mixer program-change
 * tools. Events live in a pool in the show and are addressed by slot; a cue holds its first slot
 * and each event links to the next. CueMIDI walks that chain through sendMidiEvent and sendEvent,
 * and records what went out so that a late-drop report can be traced back to its cue. Operations
 * that free slots pass them to endEditOfFreed, so edit mode does not outlive its event. The window
 * follows through the signals emitted here.
 */
#include "midi/midicontrol.h"

#include "api/iclistview.h"
#include "api/iexpandedview.h"
#include "api/imidiout.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/refusedstarts.h"
#include "core/runningorder.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/mididefinitions.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"

#include <algorithm>
#include <stdexcept>

namespace zel {

namespace {

const MidiEvent& eventIn(const Show& s, int16_t slot) {
    // Slot 0 stands for no event and ends a chain, so it is refused here like a negative one; a
    // slot past the pool makes at() throw instead. Callers that must carry on wrap the call in
    // attempt.
    if (slot <= 0) throw std::out_of_range("MIDI event slot outside the pool");
    return s.midiEvents.at(static_cast<std::size_t>(slot));
}

void send(const midievents::ShortMessage& m) { win<Imidiout>().MIDISendNow(m.status, m.data1, m.data2, m.port); }

}  // namespace

MIDIControlEngine::MIDIControlEngine() {
    // A replaced show holds none of the slots an edit was begun on.
    connect(&showEvents(), &ShowEvents::replaced, this, [this] { endEdit(); });
    // The handler captures this, which is why the destructor replaces it with an empty one.
    midi::setLateDropHandler([this](std::span<const std::uint8_t> head) { attempt([&] { lateDropped(head); }); });
}

MIDIControlEngine::~MIDIControlEngine() { midi::setLateDropHandler({}); }

void MIDIControlEngine::load() {
    noteNames_ = MIDIDefinitions::buildNoteNames();
    win<Imidiout>().OpenMIDI();
}

midievents::MixerChannel MIDIControlEngine::mixer() { return {settings().mixerPC, settings().mixerPort}; }

// ---- Sending -----------------------------------------------------------------

void MIDIControlEngine::CueMIDI(int16_t cue) {
    const Show& s = show();
    sendingCue_ = cue;
    // The guard resets sendingCue_ however the function is left. Sends made outside a cue, such as
    // a trial of the window's fields, then see 0 and are not recorded under this cue.
    struct Done {
        int16_t& cue;
        ~Done() { cue = 0; }
    } done{sendingCue_};
    attempt([&] {
        // The inner attempt confines a failure to one event, so the walk goes on to the next. The
        // outer one covers reading the cue and following the chain.
        midievents::forEachInChain(s, cueAt(s, cue).midiEvent,
                                   [&](int16_t slot) { attempt([&] { sendMidiEvent(slot); }); });
    });
    attempt([&] { UpdateMIDI(); });
}

void MIDIControlEngine::sendMidiEvent(int16_t slot) { sendEvent(eventIn(show(), slot)); }

void MIDIControlEngine::sendEvent(const MidiEvent& e) {
    // One event may yield several messages, such as a bank select before its program change, and
    // they are sent in the order returned. An empty result is logged and nothing is sent.
    const std::vector<midievents::ShortMessage> messages = midievents::messagesOf(e, settings().sendCC, settings().mixerPC);
    if (messages.empty())
        writeLog("zel.midi", LogLevel::Warning,
                 QStringLiteral("program value %1 names no program: nothing sent").arg(e.val1));
    for (const midievents::ShortMessage& m : messages) {
        send(m);
        // Recorded after the send, so a message whose send throws is not remembered.
        if (sendingCue_ != 0) noteSent(m);
    }
}

void MIDIControlEngine::noteSent(const midievents::ShortMessage& m) {
    // Enough for the messages of the cues given while a server stands still
    // past the limit; a drop is reported at most a second or so after it.
    constexpr std::size_t kKept = 256;
    Sent s;
    const int bytes[] = {m.status, m.data1, m.data2};
    // The length depends on the status byte: a program change keeps 2 bytes and a note on keeps 3.
    // The clamp holds the size within head, and the comparison in lateDropped relies on it.
    s.size = static_cast<std::size_t>(std::clamp(midi::shortMessageLength(m.status), 0, 3));
    for (std::size_t i = 0; i < s.size; ++i) s.head[i] = static_cast<std::uint8_t>(bytes[i]);
    s.cue = sendingCue_;
    sent_.push_back(s);
    // The oldest entry gives way once there are more than 256, so the list stays bounded through a
    // long show.
    if (sent_.size() > kKept) sent_.pop_front();
}

void MIDIControlEngine::lateDropped(std::span<const std::uint8_t> head) {
    // The latest cue that sent a message of those bytes.
    const auto it = std::find_if(sent_.rbegin(), sent_.rend(), [&](const Sent& s) {
        // Sizes are compared first, so std::equal cannot read past the three stored bytes. The
        // search runs from the newest entry, so if cues 3 and 8 sent the same bytes, cue 8 is
        // named.
        return s.size == head.size() && std::equal(head.begin(), head.end(), s.head.begin());
    });
    if (it == sent_.rend()) return;  // sent by no cue (the backend's own line says it was dropped)
    QStringList bytes;
    // Each byte is padded to two hex digits: 144 reads "90" and 7 reads "07".
    for (std::uint8_t b : head) bytes << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    const QString name = refusedStarts::cueName(it->cue);
    writeLog("zel.midi", LogLevel::Warning,
             name + QStringLiteral(": its MIDI message ") + bytes.join(QLatin1Char(' ')) +
                 QStringLiteral(" could not be sent in time (the MIDI server ran no cycles); it was dropped, not sent late"));
    refusedStarts::midiDropped(name);
}

void MIDIControlEngine::sendBankSelect(int16_t slot, int16_t bank) {
    send(midievents::bankSelect(eventIn(show(), slot), bank));
}

void MIDIControlEngine::UpdateMIDI() { emit eventListChanged(); }

void MIDIControlEngine::Device_Update() { emit channelsChanged(true); }

void MIDIControlEngine::Device_UpdateB() { emit channelsChanged(false); }

QStringList MIDIControlEngine::channelRows() {
    const Show& s = show();
    QStringList rows;
    // One array holds both ports' names, port A's first, so channel n of port B is found
    // kMidiChannelCount places further on.
    for (int n = 0; n < kMidiChannelCount; ++n)
        rows << s.midiChannelNames[static_cast<std::size_t>(listedPortA_ ? n : kMidiChannelCount + n)];
    return rows;
}

void MIDIControlEngine::zoneExplorerInput(int16_t chan, int16_t d1, const QString& description, const QString& port) {
    // The fields that take the key are the window's: it is loaded (hidden) first.
    attempt([] { registry().windowObject(WindowId::MIDIControl); });
    emit zoneInput(chan, d1, description, port);
}

// ---- The window's edits ------------------------------------------------------

int16_t MIDIControlEngine::addEvent(const MidiEvent& e) {
    return midievents::appendEvent(show(), cuePositions().selectedCue, e);
}

bool MIDIControlEngine::deleteEvent(int16_t slot) {
    Show& s = show();
    const int16_t cue = cuePositions().selectedCue;
    const std::vector<int16_t> chain = midievents::chainOf(s, cue);
    // Looks the slot up in the selected cue's chain before touching anything, since a slot number
    // alone does not tell which cue owns it.
    const auto at = std::find(chain.begin(), chain.end(), slot);
    if (at == chain.end()) return false;
    // removeEvent counts places from 1, so the first event, at index 0, is passed as 1.
    midievents::removeEvent(s, cue, static_cast<int>(at - chain.begin()) + 1);
    endEditOfFreed({slot});
    return true;
}

// ---- Edit mode -----------------------------------------------------------------

void MIDIControlEngine::beginEdit(int16_t slot, int16_t cue) {
    // The slot, cue and flag are set before the signal, so a listener that reads them back sees
    // the new edit.
    editSlot_ = slot;
    editCue_ = cue;
    editing_ = true;
    emit editModeChanged(true);
}

void MIDIControlEngine::endEdit() {
    // Returning early makes a second call harmless and keeps the signal to real changes. The slot
    // and cue keep their old values afterwards, so they mean something only while editing() is
    // true.
    if (!editing_) return;
    editing_ = false;
    emit editModeChanged(false);
}

void MIDIControlEngine::endEditOfFreed(const std::vector<int16_t>& freed) {
    if (editing_ && std::find(freed.begin(), freed.end(), editSlot_) != freed.end()) endEdit();
}

void MIDIControlEngine::applyEdit(const MidiEvent& values) {
    if (!editing_) throw std::logic_error("no event is being edited");
    Show& s = show();
    // The chain is read afresh because the event may have been unlinked since the edit began.
    // Writing regardless could overwrite an event that now belongs to another cue.
    const std::vector<int16_t> chain = midievents::chainOf(s, editCue_);
    if (std::find(chain.begin(), chain.end(), editSlot_) == chain.end()) {
        endEdit();
        throw std::logic_error("the event being edited is no longer in its cue's chain");
    }
    MidiEvent& e = s.midiEvents.at(static_cast<std::size_t>(editSlot_));
    // The link is saved across the assignment because values carries its own next, which is 0 when
    // built from the window's fields. Copying that would cut off the events that follow.
    const int16_t next = e.next;
    e = values;
    e.next = next;
    endEdit();
}

// ---- Freeing -----------------------------------------------------------------

void MIDIControlEngine::DeleteAll() {
    // The slots are collected before freeing, while the links can still be followed. If that
    // fails, the list stays empty and the chain is still freed, but no edit is ended.
    std::vector<int16_t> chain;
    attempt([&] { chain = midievents::chainOf(show(), cuePositions().selectedCue); });
    attempt([] { midievents::freeChain(show(), cuePositions().selectedCue); });
    endEditOfFreed(chain);
}

void MIDIControlEngine::DeleteMIDIEvent(int number, int16_t& cue) {
    bool removed = false;
    attempt([&] {
        if (number < 0) throw std::invalid_argument("no event has a place before the chain's first");
        // number counts from 0 and removeEvent from 1, so 0 removes the first event. The slot it
        // returns is the one freed, and an edit of that slot ends with it.
        endEditOfFreed({midievents::removeEvent(show(), cue, number + 1)});
        // Reached only if nothing above threw, so a failed removal takes no row from the expanded
        // view.
        removed = true;
    });
    attempt([&] { UpdateMIDI(); });
    // The expanded view drops one row of the selected cue: only when one went.
    if (removed && settings().expandedView) attempt([] { win<IExpandedView>().delexpanded(); });
}

// ---- Mixer program changes ------------------------------------------------------

QString MIDIControlEngine::getMixerPC(int16_t& cue) {
    QString text;
    attempt([&] { text = midievents::mixerDisplay(show(), cue, mixer()); });
    return text;
}

int16_t MIDIControlEngine::getMixerVal(int16_t cue) {
    // -1 means that the cue has no mixer program change or that the lookup failed; callers cannot
    // tell the two apart.
    int16_t value = -1;
    attempt([&] {
        const Show& s = show();
        const int16_t slot = midievents::mixerEventSlot(s, cue, mixer());
        if (slot != 0) value = eventIn(s, slot).val1;
    });
    return value;
}

void MIDIControlEngine::addMixerPC(int16_t cue, int16_t value) {
    try {
        MidiEvent e;
        e.action = QString::fromLatin1(midievents::kProgramChange);
        // The setting counts channels from 1 and the event from 0, so mixer channel 1 is stored as
        // 0. The value is taken in stored form, as getMixerVal returns it.
        e.channel = static_cast<int16_t>(settings().mixerPC - 1);
        e.val1 = value;
        e.port = settings().mixerPort;
        midievents::appendEvent(show(), cue, e);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl_addMixerPC"), QStringLiteral("Unable to replicate MIDI data"),
                                QStringLiteral("Replicate Mixer PC"));
    }
}

void MIDIControlEngine::replicateMixerPC() {
    const QString question =
        QStringLiteral("This will replicate all MIDI Mixer Program Change values down through the cuelist, adding a "
                       "value to each cue. This should only be used if the mixer will not send a mute command upon "
                       "receipt of Program Change. This action is non-reversable.\r\n\nAre you sure you wish to "
                       "continue?");
    if (declarations::msgBox(question, MsgIcon::Question, MsgButtons::YesNo,
                             QStringLiteral("Replicate MIDI Mixer PC")) != MsgAnswer::Yes)
        return;
    try {
        // Carries the last value seen down the running order. Cues reading none, 5, none, 8, none
        // end as none, 5, 5, 8, 8: those before the first value stay without one, and existing
        // values are not changed. addMixerPC handles its own errors, so a cue that fails there
        // shows a message and the loop goes on.
        int16_t last = -1;
        for (int16_t cue : runningOrder(show())) {
            const int16_t value = getMixerVal(cue);
            if (value != -1 && value != last) last = value;
            else if (value == -1 && last != -1) addMixerPC(cue, last);
        }
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl replicateMixerPC"),
                                QStringLiteral("Replication failure. Data may be inconsistent."),
                                QStringLiteral("Replicate MIDI PC"));
        return;
    }
    refreshCueList();
}

void MIDIControlEngine::offsetPC(int16_t offsetVal, int16_t startArr, int16_t endArr) {
    try {
        Show& s = show();
        // The first failure ends the loop. Cues already offset keep their new values, and the cue
        // list is not refreshed.
        for (int16_t cue : midievents::runningRange(s, startArr, endArr))
            midievents::offsetMixerPCs(s, cue, offsetVal, mixer());
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MIDIControl offsetPC"),
                                QStringLiteral("Data error. The operation may be incomplete."),
                                QStringLiteral("Offset MIDI Mixer PC"));
        return;
    }
    refreshCueList();
}

void MIDIControlEngine::refreshCueList() {
    attempt([] { win<IclistView>().UpdateCuelist(); });
    // Kept apart from the rebuild so that a failure there does not stop the focus change. The
    // shown check keeps a closed cue list from being asked to take the focus.
    attempt([] {
        if (registry().windowShown(WindowId::clist)) registry().focusWindow(WindowId::clist);
    });
}

}  // namespace zel
