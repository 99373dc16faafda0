#include "midi/midicontrol.h"

#include "api/clist.h"
#include "api/expandedview.h"
#include "api/midiout.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/runningorder.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/mididefinitions.h"

namespace zel {

namespace {

const MidiEvent& eventIn(const Show& s, int16_t slot) {
    if (slot <= 0) throw std::out_of_range("MIDI event slot outside the pool");
    return s.midiEvents.at(static_cast<std::size_t>(slot));
}

void send(const midievents::ShortMessage& m) { win<Imidiout>().MIDISendNow(m.status, m.data1, m.data2, m.port); }

}  // namespace

void MIDIControlEngine::load() {
    noteNames_ = MIDIDefinitions::buildNoteNames();
    win<Imidiout>().OpenMIDI();
}

midievents::MixerChannel MIDIControlEngine::mixer() { return {settings().mixerPC, settings().mixerPort}; }

// ---- Sending -----------------------------------------------------------------

void MIDIControlEngine::CueMIDI() {
    const Show& s = show();
    attempt([&] {
        midievents::forEachInChain(s, cueAt(s, cuePositions().selectedCue).midiEvent,
                                   [&](int16_t slot) { attempt([&] { sendMidiEvent(slot); }); });
    });
    attempt([&] { UpdateMIDI(); });
}

void MIDIControlEngine::sendMidiEvent(int16_t slot) {
    const MidiEvent& e = eventIn(show(), slot);
    const std::vector<midievents::ShortMessage> messages = midievents::messagesOf(e, settings().sendCC, settings().mixerPC);
    if (messages.empty())
        writeLog("zel.midi", LogLevel::Warning,
                 QStringLiteral("program value %1 names no program: nothing sent").arg(e.val1));
    for (const midievents::ShortMessage& m : messages) send(m);
}

void MIDIControlEngine::sendBankSelect(int16_t slot, int16_t bank) {
    send(midievents::bankSelect(eventIn(show(), slot), bank));
}

void MIDIControlEngine::UpdateMIDI() { emit eventListChanged(); }

void MIDIControlEngine::Device_Update() { emit channelsChanged(); }

// ---- Freeing -----------------------------------------------------------------

void MIDIControlEngine::DeleteAll() {
    attempt([] { midievents::freeChain(show(), cuePositions().selectedCue); });
}

void MIDIControlEngine::DeleteMIDIEvent(int row, int16_t& cue) {
    bool removed = false;
    attempt([&] {
        // The cue's MIDI rows stand together above this one, below its other rows.
        int above = row - 1;
        while (above >= 1 && win<Iclist>().rowDescription(above).startsWith(QLatin1String("-MI"))) --above;
        midievents::removeEvent(show(), cue, row - above);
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
    attempt([] { win<Iclist>().UpdateCuelist(); });
    attempt([] {
        if (registry().windowShown(WindowId::clist)) registry().window(WindowId::clist)->setFocus();
    });
}

}  // namespace zel
