/*
 * Turns a show's cue list into a listing, either printed through a PrintSink or returned as plain
 * text. walk() takes the cues in running order and reduces each to a CueEntry, with cueLines()
 * wording its trigger and events one line at a time. print() and text() both lay out those same
 * entries, so a change to the wording reaches both, while a change to the layout has to be made in
 * each. The functions take the show as const and get the path, time and channel rows from the
 * Context.
 */
#include "ui/cuesheet.h"

#include "core/runningorder.h"
#include "core/text.h"
#include "midi/mididefinitions.h"
#include "midi/showcontrol/nametables.h"
#include "platform/log.h"
#include "platform/printing/printsink.h"
#include "ui/oplog.h"

#include <QLocale>
#include <utility>
#include <cmath>
#include <stdexcept>

namespace zel::cuesheet {

namespace {

const QString kHeading = QStringLiteral("Zel Show Control: Cuelist View for ");

// Twips from the left edge of the printable area.
constexpr int kDescriptionX = 1000;
// A twip is 1/1440 inch, so the link target starts about 4.5 inches in and the link time about
// 5.2.
constexpr int kLinkTargetX = 6500;
constexpr int kLinkTimeX = 7500;

// The heading as it goes on the page, in the sink's current font: one line
// where it fits; else the path wraps after a folder separator, a folder too
// long for a line of its own is cut where the edge falls, and the file name
// stays whole.
QStringList headingLines(PrintSink& sink, const QString& path) {
    const int width = sink.pageWidthTwips();
    // The width depends on the sink's font at this moment, so size and bold must be set before the
    // heading is split.
    const auto fits = [&](const QString& text) { return sink.textWidthTwips(text) <= width; };
    if (fits(kHeading + path)) return {kHeading + path};
    QStringList pieces;
    int from = 0;
    for (int i = 0; i < path.size(); ++i) {
        if (path[i] != QLatin1Char('/') && path[i] != QLatin1Char('\\')) continue;
        pieces << path.mid(from, i + 1 - from);
        from = i + 1;
    }
    const QString fileName = path.mid(from);
    QStringList lines;
    QString line = kHeading;
    for (QString piece : std::as_const(pieces)) {
        if (fits(line + piece)) {
            line += piece;
            continue;
        }
        lines << line;
        // A folder wider than a whole line: as much as each line holds.
        while (!fits(piece)) {
            // Starting at one character makes every round shorten the piece, so the loop ends even
            // where a single character is wider than the page.
            int take = 1;
            while (take < piece.size() && fits(piece.left(take + 1))) ++take;
            lines << piece.left(take);
            piece.remove(0, take);
        }
        line = piece;
    }
    // The file name gets a line of its own if it does not fit behind the last folder. The test for
    // an empty line keeps a blank one out of the heading.
    if (!fits(line + fileName) && !line.isEmpty()) {
        lines << line;
        line.clear();
    }
    lines << line + fileName;
    return lines;
}

// Looks up an index taken from the show's data and throws, naming the table, when it lies outside,
// so a damaged reference ends the listing instead of reading past the vector. The result refers
// into the pool and is valid only as long as the pool is unchanged.
template <class T>
const T& checkedAt(const std::vector<T>& pool, int index, const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= pool.size())
        throw std::out_of_range(std::string(what) + " outside its table");
    return pool[static_cast<std::size_t>(index)];
}

// The stored program number is shifted by cuePC0 for display: a stored 4 with a cuePC0 of 1 reads
// "Trig: MIDI PC [5]". A type other than 1 to 3 gives an empty string.
QString triggerLine(const CueRecord& q, int cuePC0) {
    switch (q.trigType) {
    case 1: return QStringLiteral("Trig: Note ON [") + QString::number(q.trigNote) + QLatin1Char(']');
    case 2: return QStringLiteral("Trig: MIDI PC [") + QString::number(q.trigPC + cuePC0) + QLatin1Char(']');
    case 3:
        return QStringLiteral("Trig: MTC [") + twoDigits(q.mtcHours) + QLatin1Char(':') + twoDigits(q.mtcMins) +
               QLatin1Char(':') + twoDigits(q.mtcSecs) + QLatin1Char(':') + twoDigits(q.mtcFrames) + QLatin1Char(']');
    default: return {};
    }
}

// Only action 0 shows the title; the others name what is done to the player. Player 2 with action
// 2 and a fade time of 2.5 reads "WAV2: FADE 02.5s" where the locale's decimal sign is a point.
QString waveLine(int player, const WavEvent& e) {
    const QString head = QStringLiteral("WAV") + QString::number(player) + QStringLiteral(": ");
    switch (e.action) {
    case 0: return head + e.title;
    case 1: return head + QStringLiteral("STOP");
    case 2: return head + QStringLiteral("FADE ") + fadeTimeText(e.fadeTime) + QLatin1Char('s');
    case 3: return head + QStringLiteral("PAUSE");
    case 4: return head + QStringLiteral("RESUME");
    default: return head;
    }
}

QString midiLine(const Show& s, const MidiEvent& e, const Context& c) {
    // A comment replaces the whole description, and returning here also means that channel and
    // port are not looked up for such an event.
    if (!e.comment.isEmpty()) return QStringLiteral("MID: ") + e.comment;
    const bool portA = e.port != 0;
    const ChannelFlags& flags = s.midiChannelFlags.at(static_cast<std::size_t>(e.channel));
    // The two tables are indexed differently: the flags by the channel itself, the names by
    // channel + 1. Channel 0 therefore takes flags entry 0 and names entry 1.
    const QString name = (portA ? s.channelNamesA : s.channelNamesB).at(static_cast<std::size_t>(e.channel + 1));
    const bool noteNames = portA ? flags.notesA : flags.notesB;
    // Only the two note actions and Key Pressure use this text; the rest show the first value as a
    // number, whatever the channel's note setting.
    const QString note = noteNames ? MIDIDefinitions::noteName(e.val1) : QString::number(e.val1);
    const QString v1 = QString::number(e.val1);
    const QString v2 = QString::number(e.val2);
    const QString sp = QStringLiteral(" ");
    const QString& a = e.action;
    if (a == QLatin1String("Note On")) return QStringLiteral("MID: Note On ") + note + QStringLiteral(" Vel: ") + v2 + sp + name;
    if (a == QLatin1String("Note Off")) return QStringLiteral("MID: Note Off ") + note + sp + name;
    if (a == QLatin1String("Key Pressure"))
        return QStringLiteral("MID: Key Pressure ") + note + sp + v2 + sp + name;
    if (a == QLatin1String("Control Change")) return QStringLiteral("MID: Control Change ") + v1 + sp + v2 + sp + name;
    if (a == QLatin1String("Pitch Bend")) return QStringLiteral("MID: Pitch Bend ") + v1 + sp + v2 + sp + name;
    if (a == QLatin1String("Channel Pressure")) return QStringLiteral("MID: Chn Pressure ") + v1 + sp + v2 + sp + name;
    if (a == QLatin1String("Program Change")) {
        // A channel flagged as counting programs from 0 shows the stored value; otherwise 1 is
        // added, so a stored 0 reads as 1. The line ends with the caller's channel row instead of
        // the channel name.
        const int offset = (portA ? flags.pc0A : flags.pc0B) ? 0 : 1;
        const QString row = c.channelRows.value(e.channel);
        return QStringLiteral("MID: Prg Chg ") + QString::number(e.val1 + offset) + sp + row;
    }
    // No action the MIDI Command window offers: the pattern of the others.
    return QStringLiteral("MID: ") + a + sp + v1 + sp + v2 + sp + name;
}

// Type 0 names the command and adds the cue number only if there is one, and type 1 names the
// command alone, both followed by the device in brackets. Any other type is listed by its length,
// so a 12-byte message reads "SYSEX: 12 bytes".
QString showControlLine(const MscEvent& e) {
    using namespace showcontrol;
    const QString device = rowText(hexValueRows, e.device);
    switch (e.eventType) {
    case 0: {
        QString line = QStringLiteral("MSC: ") + rowName(comcombo, e.command);
        if (!e.qNumber.isEmpty()) line += QLatin1Char(' ') + e.qNumber;
        return line + QStringLiteral(" [") + device + QLatin1Char(']');
    }
    case 1: return QStringLiteral("MMC: ") + rowName(actioncombo, e.command) + QStringLiteral(" [") + device + QLatin1Char(']');
    default: return QStringLiteral("SYSEX: ") + QString::number(e.message.size()) + QStringLiteral(" bytes");
    }
}

// Follows an event chain from `first` to the event whose next is 999; a
// chain longer than its pool loops and ends there.
template <class T, class F>
void walkChain(const std::vector<T>& pool, int16_t first, const char* what, F&& each) {
    int16_t slot = first;
    // A chain without a repeat can visit at most pool.size() slots, so reaching that count proves
    // a loop. In a pool of 3 where slot 1 leads to 2 and 2 back to 1, the events 1, 2, 1 are
    // listed before the warning. A slot outside the pool throws instead.
    for (std::size_t steps = 0; slot != kEndOfChain; ++steps) {
        if (steps >= pool.size()) {
            writeLog("cuesheet", LogLevel::Warning, QStringLiteral("an event chain loops; its listing ends"));
            return;
        }
        const T& e = checkedAt(pool, slot, what);
        each(e);
        slot = e.next;
    }
}

}  // namespace

// Seven significant digits are about what a float holds, so 0.1 reads "0.1s" and not the longer
// tail it has as a double. Trailing zeros are dropped, and thousands are not grouped: 1500 reads
// "1500s".
QString linkTimeText(float seconds) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(seconds), 'g', 7) + QLatin1Char('s');
}

QString fadeTimeText(float seconds) {
    // Halves away from zero, as the stored single's decimal reads.
    const double tenths = std::round(static_cast<double>(seconds) * 10.0);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString digits = locale.toString(std::fabs(tenths) / 10.0, 'f', 1);
    // With exactly one decimal, the decimal sign is the second character from the end, so its
    // index equals the number of whole digits. Padding brings that to two: 2.5 becomes 02.5, 12.5
    // stays, and 0.25 rounds to 00.3.
    const qsizetype point = digits.size() - 2;
    if (point < 2) digits.prepend(QString(2 - point, QLatin1Char('0')));
    // The digits were made from the absolute value, so the sign goes in front of the padding: -2.5
    // reads -02.5. A value that rounds to zero gets no sign.
    return tenths < 0 ? QLatin1Char('-') + digits : digits;
}

// Builds the lines below a cue in a fixed order: trigger, media, wave players, MIDI, show control,
// sequences. A 0 in one of the cue's reference fields means it has nothing of that kind, so entry
// 0 of those tables is not reached from here.
QStringList cueLines(const Show& s, const CueRecord& q, const Context& c) {
    QStringList lines;
    if (q.trigType != 0) lines << triggerLine(q, c.cuePC0);
    if (q.mediaEvent != 0) lines << QStringLiteral("MP: ") + checkedAt(s.mediaEvents, q.mediaEvent, "media event").title;
    if (q.wavRow != 0) {
        for (int p = 1; p <= s.playerCount; ++p) {
            const WavEvent& e = s.wavEvents(p, q.wavRow);
            // A player is skipped only when both fields are blank, so a STOP without a title is
            // still listed.
            if (e.title.isEmpty() && e.action == 0) continue;
            lines << waveLine(p, e);
        }
    }
    if (q.midiEvent != 0)
        walkChain(s.midiEvents, q.midiEvent, "MIDI event", [&](const MidiEvent& e) { lines << midiLine(s, e, c); });
    if (q.mscEvent != 0)
        walkChain(s.mscEvents, q.mscEvent, "show-control event", [&](const MscEvent& e) { lines << showControlLine(e); });
    if (q.seqRow != 0) {
        for (int p = 1; p <= s.seqPlayerCount; ++p) {
            const SeqAssignment& a = s.cueSeqPlayers(p, q.seqRow);
            if (a.sequence == 0 && a.action == 0) continue;
            const QString head = QStringLiteral("SEQ") + QString::number(p) + QStringLiteral(": ");
            // STOP is handled before the directory is consulted, so its sequence number does not
            // matter.
            if (a.action == 1) lines << head + QStringLiteral("STOP");
            else lines << head + checkedAt(s.seqDirectory, a.sequence, "sequence").title;
        }
    }
    return lines;
}

std::vector<CueEntry> walk(const Show& s, const Context& c) {
    std::vector<CueEntry> cues;
    for (const int16_t slot : reachableRunningOrder(s)) {
        const CueRecord& q = s.cueList[static_cast<std::size_t>(slot)];
        CueEntry e;
        e.number = q.cueNumber;
        e.description = q.description;
        // A target takes precedence and is shown even with a link time of 0. Without one, a time
        // other than 0 means a link to the next cue: linkTo 0 with linkTime 3 gives Next and "3s".
        // With both at 0 the cue has no link.
        if (q.linkTo != 0) {
            e.link = CueEntry::Link::Target;
            e.linkTarget = checkedAt(s.cueList, q.linkTo, "link target").cueNumber;
            e.linkTime = linkTimeText(q.linkTime);
        } else if (q.linkTime != 0) {
            e.link = CueEntry::Link::Next;
            e.linkTime = linkTimeText(q.linkTime);
        }
        e.lines = cueLines(s, q, c);
        cues.push_back(std::move(e));
    }
    return cues;
}

void print(PrintSink& sink, const Show& s, const Context& c) {
    // Collecting the entries first means that a bad reference in the show throws before the sink
    // has received anything.
    const std::vector<CueEntry> cues = walk(s, c);
    sink.setFontSize(10);
    sink.line();
    sink.setBold(true);
    sink.setUnderline(true);
    // The heading is measured inside this call, in the bold 10 point type set above, so it must
    // stay after those settings.
    for (const QString& l : headingLines(sink, c.showPath)) sink.line(l);
    sink.setBold(false);
    sink.setUnderline(false);
    sink.line();
    sink.setFontSize(10);
    for (const CueEntry& e : cues) {
        sink.setBold(true);
        sink.text(0, e.number);
        sink.text(kDescriptionX, e.description);
        if (e.link != CueEntry::Link::None) {
            sink.text(kLinkTargetX, e.link == CueEntry::Link::Target ? e.linkTarget : QStringLiteral("Next"));
            sink.text(kLinkTimeX, e.linkTime);
        }
        sink.setBold(false);
        // The text calls above place their pieces side by side at their own positions; the line
        // ends only here, after the link columns.
        sink.endLine();
        for (const QString& l : e.lines) {
            sink.text(kDescriptionX, l);
            sink.endLine();
        }
    }
    sink.line();
    sink.setFontSize(8);
    sink.line(QString(60, QLatin1Char('_')));
    sink.line(generatedLine(c.now));
    sink.endDoc();
}

// Lays out the same entries with tabs in place of page positions, so the link gets a line of its
// own under the cue. The heading is not wrapped, since there is no page width to keep to.
QString text(const Show& s, const Context& c) {
    const QString tab = QStringLiteral("\t");
    QStringList out;
    out << kHeading + c.showPath << QString(68, QLatin1Char('=')) << QString();
    for (const CueEntry& e : walk(s, c)) {
        out << e.number + tab + e.description;
        if (e.link == CueEntry::Link::Target)
            out << tab + QStringLiteral("Link to: ") + e.linkTarget + tab + e.linkTime;
        else if (e.link == CueEntry::Link::Next)
            out << tab + QStringLiteral("Next") + tab + e.linkTime;
        for (const QString& l : e.lines) out << tab + l;
    }
    out << QString() << QString(77, QLatin1Char('_')) << generatedLine(c.now);
    // join() puts line ends only between the lines, so the last one is added by hand to finish the
    // text with CR LF too.
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace zel::cuesheet
