/*
 * Turns the stored events of one cue into the text rows shown beneath it, without changing the
 * show. eventRows() checks the cue index and then appends the groups in a fixed order: trigger,
 * media, wave, MIDI, show control, sequence, serial. Wave and sequence events come from a grid of
 * player by row, MIDI and show control events from slots linked by their next index, serial events
 * from a group's list. Each row carries its kind, number, text, colour and a key built from kind,
 * number and cue.
 */
#include "cues/expanded/eventrows.h"

#include "audio/engine/levellaw.h"
#include "core/binarycodec.h"
#include "core/text.h"
#include "midi/mididefinitions.h"
#include "midi/showcontrol/messages.h"
#include "midi/showcontrol/nametables.h"

#include <cmath>

namespace zel::expanded {

namespace {

// Gives null for an index outside the pool, so callers can skip or shorten a row instead of
// reading past the end. The pointer refers into the vector and holds only while the vector is not
// resized.
template <class T>
const T* at(const std::vector<T>& pool, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pool.size()) return nullptr;
    return &pool[static_cast<std::size_t>(index)];
}

// An index outside the table gives an empty text, so a name that cannot be looked up leaves a gap
// in the row and nothing worse.
template <class T, std::size_t N>
QString textAt(const std::array<T, N>& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) return {};
    return table[static_cast<std::size_t>(index)];
}

QString triggerText(const CueRecord& c, int cuePC0) {
    switch (c.trigType) {
    case 1: return QStringLiteral("Trig: Note ON [%1]").arg(c.trigNote);
    // The stored program number is shifted by the caller's offset for display: 4 with an offset of
    // 1 reads "MIDI PC [5]".
    case 2: return QStringLiteral("Trig: MIDI PC [%1]").arg(c.trigPC + cuePC0);
    case 3:
        return QStringLiteral("Trig: MTC [") + twoDigits(c.mtcHours) + QLatin1Char(':') + twoDigits(c.mtcMins) +
               QLatin1Char(':') + twoDigits(c.mtcSecs) + QLatin1Char(':') + twoDigits(c.mtcFrames) +
               QLatin1Char(']');
    default: return {};
    }
}

// The negated attenuation with one decimal; full level reads "0.0".
QString levelText(int16_t level) {
    const double shown = -ZelDSound::faderToDB(level);
    const QString text = QString::number(shown, 'f', 1);
    // Formatting keeps the minus sign of a value that rounds to zero, so -0.04 would otherwise
    // show as "-0.0".
    return text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
}

// Seconds in their shortest form with a single's precision: 5, 2.5.
QString shortSeconds(float seconds) { return QString::number(static_cast<double>(seconds), 'g', 7); }

void addWaveRows(const Show& s, int16_t cue, const CueRecord& c, const RowContext& ctx, std::vector<EventRow>& rows) {
    if (c.wavRow <= 0 || c.wavRow >= s.wavEvents.size2()) return;
    // Players are numbered from 1 and index 0 of the grid is not shown. The smaller limit wins:
    // with a player count of 16 and a first dimension of 9, the loop stops at 8.
    const int last = std::min<int>(s.playerCount, s.wavEvents.size1() - 1);
    const QRgb colour = (!ctx.dsAvailable || c.jumpOver) ? kJumpOverColour : kWaveColour;
    for (int p = 1; p <= last; ++p) {
        const WavEvent& e = s.wavEvents(p, c.wavRow);
        // Action 0 plays a file, so without a title there is nothing to show. The other actions
        // need no title and must pass this test.
        if (e.title.isEmpty() && e.action == 0) continue;
        const QString prefix =
            ctx.useWaveNames ? QLatin1Char('-') + textAt(s.playerNames, p - 1) : QStringLiteral("-WAV%1").arg(p);
        QString text;
        switch (e.action) {
        case 0: {
            // The table is read one entry above the stored output, so output 0 uses entry 1. An
            // output with no entry leaves the name blank but keeps the row.
            const BussEntry* buss = at(s.bussTable, e.output + 1);
            text = prefix + QStringLiteral(": ") + e.title + QStringLiteral(" [") + (buss ? buss->bussName : QString()) +
                   QStringLiteral(", ") + levelText(e.level) + QStringLiteral("dB]");
            break;
        }
        case 1: text = prefix + QStringLiteral(": {STOP}"); break;
        case 2:
            text = prefix + QStringLiteral(": {FADE} ") + shortSeconds(e.fadeTime) + QStringLiteral("s [") +
                   levelText(e.level) + QStringLiteral("dB]");
            break;
        case 3: text = prefix + QStringLiteral(": {PAUSE}"); break;
        case 4: text = prefix + QStringLiteral(": {RESUME}"); break;
        default: continue;  // no action the player knows: nothing to show
        }
        rows.push_back({EventKind::Wave, p, text, colour, e.autoFollow ? QStringLiteral("AUTO") : QString(),
                        eventKey(EventKind::Wave, p, cue)});
    }
}

// Builds the text of one MIDI event. A comment on the event replaces the generated text entirely;
// otherwise the port selects which channel names and which display flags apply. `previous` is the
// text of the row before, empty for the first one.
QString midiText(const Show& s, const MidiEvent& e, const RowContext& ctx, const QString& previous) {
    if (!e.comment.isEmpty()) return QStringLiteral("-MID: ") + e.comment;
    const bool portA = e.port != 0;
    // Channel names sit one place above the stored channel, whereas the flags below are indexed by
    // the channel itself.
    const QString d = textAt(portA ? s.channelNamesA : s.channelNamesB, e.channel + 1);
    ChannelFlags flags;
    // A channel outside the flag table keeps the default flags instead of failing.
    if (e.channel >= 0 && static_cast<std::size_t>(e.channel) < s.midiChannelFlags.size())
        flags = s.midiChannelFlags[static_cast<std::size_t>(e.channel)];
    const bool names = portA ? flags.notesA : flags.notesB;
    const QString n = names ? MIDIDefinitions::noteName(e.val1) : QString::number(e.val1);
    const QString& a = e.action;
    if (a == QLatin1String("Note On")) return QStringLiteral("-MID: Note On ") + n + QLatin1Char(' ') + d;
    if (a == QLatin1String("Note Off")) return QStringLiteral("-MID: Note Off ") + n + QLatin1Char(' ') + d;
    if (a == QLatin1String("Key Pressure")) return QStringLiteral("-MID: Key Pr ") + n + QLatin1Char(' ') + d;
    if (a == QLatin1String("Control Change"))
        return QStringLiteral("-MID: Cnt Chg ") + QString::number(e.val1) + QLatin1Char(' ') + d;
    if (a == QLatin1String("Pitch Bend")) return QStringLiteral("-MID: Pitch ") + d;
    if (a == QLatin1String("Channel Pressure"))
        return (ctx.refresh ? QStringLiteral("-MID: Chn Pres ") : QStringLiteral("-MID: Chn Pr ")) + d;
    if (a == QLatin1String("Program Change")) {
        // The flag for numbering from 0 shows the stored value as it is; without it, one is added,
        // so a stored 0 reads "Prg Chg 1".
        const int offset = (portA ? flags.pc0A : flags.pc0B) ? 0 : 1;
        return QStringLiteral("-MID: Prg Chg ") + QString::number(e.val1 + offset) + QLatin1Char(' ') + d;
    }
    return previous;  // an action without a text of its own keeps the row before's
}

void addMidiRows(const Show& s, int16_t cue, const CueRecord& c, const RowContext& ctx, std::vector<EventRow>& rows) {
    const QRgb colour = c.jumpOver ? kJumpOverColour : kMidiColour;
    QString text;
    int16_t slot = c.midiEvent;
    // Follows the linked slots from the cue's first event; 0 or the end marker finishes the chain.
    // The bound on k also ends a chain that loops back on itself, since no sound chain has more
    // events than the pool.
    for (int k = 0; slot != 0 && slot != kEndOfChain && static_cast<std::size_t>(k) < s.midiEvents.size(); ++k) {
        const MidiEvent* e = at(s.midiEvents, slot);
        // A link outside the pool ends the walk, and the rows collected so far stay.
        if (!e) return;
        text = midiText(s, *e, ctx, text);
        rows.push_back({EventKind::Midi, k, text, colour, {}, eventKey(EventKind::Midi, k, cue)});
        slot = e->next;
    }
}

// Event type 0 is worded as MSC and type 1 as MMC; everything else is treated as a system
// exclusive message. The device text is worked out first because both of the named types end with
// it.
QString showControlText(const MscEvent& e) {
    using namespace showcontrol;
    const QString d = rowText(hexValueRows, e.device);
    if (e.eventType == 0) {
        const QString q = e.qNumber.isEmpty() ? QString() : QLatin1Char(' ') + e.qNumber;
        return QStringLiteral("-MSC: ") + rowName(comcombo, e.command) + q + QStringLiteral(" [") + d +
               QLatin1Char(']');
    }
    if (e.eventType == 1) {
        const QString name = rowName(actioncombo, e.command);
        // Locate is the one command whose row shows the event's time fields.
        if (name == QLatin1String("Locate"))
            return QStringLiteral("-MMC: Locate {") + e.hours + QLatin1Char(':') + e.mins + QLatin1Char(':') +
                   e.secs + QLatin1Char(':') + e.frames + QStringLiteral("} [") + d + QLatin1Char(']');
        return QStringLiteral("-MMC: ") + name + QStringLiteral(" [") + d + QLatin1Char(']');
    }
    // System exclusive, and any type the editor does not know.
    // One the port would refuse (kept from a show file) says so here, where
    // the operator reads the cue, rather than only in the log at GO.
    const QString bytes = QStringLiteral("-SYSEX: %1 bytes").arg(e.message.size());
    // The check runs on the Windows-1252 bytes of the message, not on its Unicode text.
    return sysexSendable(toWindows1252(e.message)) ? bytes : bytes + QStringLiteral(" (not sent: not F0..F7)");
}

void addShowControlRows(const Show& s, int16_t cue, const CueRecord& c, std::vector<EventRow>& rows) {
    const QRgb colour = c.jumpOver ? kJumpOverColour : kShowControlColour;
    int16_t slot = c.mscEvent;
    // Walks the chain under the same limits as the MIDI rows, but each text depends on its own
    // event alone.
    for (int k = 0; slot != 0 && slot != kEndOfChain && static_cast<std::size_t>(k) < s.mscEvents.size(); ++k) {
        const MscEvent* e = at(s.mscEvents, slot);
        if (!e) return;
        rows.push_back({EventKind::ShowControl, k, showControlText(*e), colour, {},
                        eventKey(EventKind::ShowControl, k, cue)});
        slot = e->next;
    }
}

void addSequenceRows(const Show& s, int16_t cue, const CueRecord& c, std::vector<EventRow>& rows) {
    if (c.seqRow <= 0 || c.seqRow >= s.cueSeqPlayers.size2()) return;
    const QRgb colour = c.jumpOver ? kJumpOverColour : kSequenceColour;
    const int last = std::min<int>(s.seqPlayerCount, s.cueSeqPlayers.size1() - 1);
    for (int p = 1; p <= last; ++p) {
        const SeqAssignment& a = s.cueSeqPlayers(p, c.seqRow);
        // An assignment counts as empty only when it names no sequence and has no positive action,
        // so a stop without a sequence still gets its row.
        if (a.sequence == 0 && a.action <= 0) continue;
        QString text = QStringLiteral("-SEQ%1: ").arg(p);
        // Stop takes precedence over the sequence number: an assignment with both reads "STOP" and
        // no title is looked up.
        if (a.action == 1) {
            text += QStringLiteral("STOP");
        } else {
            const SeqDirEntry* entry = at(s.seqDirectory, a.sequence);
            // With no directory entry for the number, the row stays and shows just its prefix,
            // such as "-SEQ2: ".
            if (entry) text += entry->title;
        }
        rows.push_back({EventKind::Sequence, p, text, colour, {}, eventKey(EventKind::Sequence, p, cue)});
    }
}

void addSerialRows(const Show& s, int16_t cue, const CueRecord& c, std::vector<EventRow>& rows) {
    const SerialEventGroup* g = c.serialEvent != 0 ? at(s.serialEvents, c.serialEvent) : nullptr;
    if (!g) return;
    const QRgb colour = c.jumpOver ? kJumpOverColour : kSerialColour;
    // Entries count from 1; index 0 is passed over, so a group holding one element yields no rows.
    for (std::size_t i = 1; i < g->data.size(); ++i) {
        QString name;
        // Ports and data are separate lists that may differ in length. Both the position and the
        // port slot are checked, and a failed check leaves the name blank while the row is still
        // added.
        if (i < g->port.size()) {
            const int slot = g->port[i];
            if (slot >= 0 && static_cast<std::size_t>(slot) < s.commPorts.size())
                name = s.commPorts[static_cast<std::size_t>(slot)].name;
        }
        rows.push_back({EventKind::Serial, static_cast<int>(i), QStringLiteral("-SER: ") + name, colour, {},
                        eventKey(EventKind::Serial, static_cast<int>(i), cue)});
    }
}

}  // namespace

QString kindTag(EventKind kind) {
    switch (kind) {
    case EventKind::Trigger: return QStringLiteral("TRIG");
    case EventKind::Media: return QStringLiteral("MP");
    case EventKind::Wave: return QStringLiteral("DS");
    case EventKind::Midi: return QStringLiteral("MID");
    case EventKind::ShowControl: return QStringLiteral("MSC");
    case EventKind::Sequence: return QStringLiteral("SEQ");
    case EventKind::Serial: return QStringLiteral("SER");
    case EventKind::None: break;
    }
    return {};
}

// Builds the key that identifies a row: player 3's wave event in cue 12 gives "DS|3|12". A cue has
// at most one trigger row and one media row, so their keys leave the number out, as in "TRIG|12".
// For MIDI and show control the number is the position in the chain, not the slot, so removing the
// first event moves the later ones to new keys.
QString eventKey(EventKind kind, int number, int16_t cue) {
    if (kind == EventKind::Trigger || kind == EventKind::Media)
        return kindTag(kind) + QLatin1Char('|') + QString::number(cue);
    return kindTag(kind) + QLatin1Char('|') + QString::number(number) + QLatin1Char('|') + QString::number(cue);
}

std::vector<EventRow> eventRows(const Show& s, int16_t cue, const RowContext& context) {
    std::vector<EventRow> rows;
    // Cue 0 is the header and has no rows; an index past the list also gives an empty result
    // instead of throwing.
    if (cue <= 0 || static_cast<std::size_t>(cue) >= s.cueList.size()) return rows;
    const CueRecord& c = s.cueList[static_cast<std::size_t>(cue)];
    if (c.trigType != 0)
        rows.push_back({EventKind::Trigger, 0, triggerText(c, context.cuePC0), kTriggerColour, {},
                        eventKey(EventKind::Trigger, 0, cue)});
    if (c.mediaEvent != 0) {
        // A media index that resolves to no event adds no row at all.
        if (const MediaEvent* m = at(s.mediaEvents, c.mediaEvent))
            rows.push_back({EventKind::Media, 0, QStringLiteral("-MP: ") + m->title, kMediaColour, {},
                            eventKey(EventKind::Media, 0, cue)});
    }
    addWaveRows(s, cue, c, context, rows);
    addMidiRows(s, cue, c, context, rows);
    addShowControlRows(s, cue, c, rows);
    addSequenceRows(s, cue, c, rows);
    addSerialRows(s, cue, c, rows);
    return rows;
}

}  // namespace zel::expanded
