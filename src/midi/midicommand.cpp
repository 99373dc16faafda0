/*
 * Converts between what the MIDI Command window shows and the event that is stored, using plain
 * functions that keep no state. Typed text passes through numberEnd and boxNumber, then storedVal1
 * turns it into the stored value, which eventOf, programSendable and fieldsDescribe share so that
 * they agree on it. In the other direction eventLine turns a stored event into its list text.
 * Program changes are the case to watch: they are stored counting from 0 but may be shown counting
 * from 1.
 */
#include "midi/midicommand.h"

#include "midi/midievents.h"

#include <algorithm>
#include <cmath>

namespace zel::midicommand {

namespace {

// The end of the number at the start of text; 0 when there is none.
int numberEnd(const QString& text, double* value) {
    // Scans blanks, one optional sign, digits and an optional fraction, and ignores whatever
    // follows. With "  12.5x" it returns 6 and sets value to 12.5. "5." and ".5" count as numbers,
    // while "-" and "." return 0 and leave value untouched.
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    const int start = i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    const int digitsFrom = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
    bool digits = i > digitsFrom;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        const int fractionFrom = ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
        digits = digits || i > fractionFrom;
    }
    if (!digits) return 0;
    if (value) *value = text.mid(start, i - start).toDouble();
    return i;
}

}  // namespace

bool isNoteAction(const QString& action) {
    return action == QLatin1String("Note On") || action == QLatin1String("Note Off");
}
bool isProgramChange(const QString& action) { return action == QLatin1String(midievents::kProgramChange); }
bool needsVal2(const QString& action) {
    return action == QLatin1String("Control Change") || action == QLatin1String("Pitch Bend") ||
           action == QLatin1String("Channel Pressure") || action == QLatin1String("Key Pressure");
}

bool beginsWithNumber(const QString& text) { return numberEnd(text, nullptr) > 0; }

int16_t boxNumber(const QString& text) {
    double value = 0;
    if (numberEnd(text, &value) == 0) return 0;
    const double rounded = std::nearbyint(value);  // halves to even
    // Clamped while still a double, because converting an out-of-range double to a 16-bit integer
    // is undefined. So 2.5 gives 2, 3.5 gives 4 and 40000 gives 32767.
    return static_cast<int16_t>(std::clamp(rounded, -32768.0, 32767.0));
}

PortFlags flagsOf(const Show& s, int channel, uint8_t port) {
    // The check comes before the cast: a channel of -1, meaning none chosen, would otherwise
    // become a huge index.
    if (channel < 0 || channel >= kMidiChannelCount) return {};
    const ChannelFlags& f = s.midiChannelFlags[static_cast<std::size_t>(channel)];
    return port != 0 ? PortFlags{f.notesA, f.pc0A} : PortFlags{f.notesB, f.pc0B};
}

QString eventLine(const Show& s, const MidiEvent& e, const std::vector<QString>& noteNames) {
    // A comment replaces the whole line, including the port tag.
    if (!e.comment.isEmpty()) return e.comment;
    const auto& names = e.port != 0 ? s.channelNamesA : s.channelNamesB;
    // Names are read one place above the channel, so channel 0 takes entry 1. A channel outside
    // the table leaves the description empty, though its joining space remains.
    const QString desc = e.channel >= 0 && e.channel + 1 < kChannelNameSlots
                             ? names[static_cast<std::size_t>(e.channel + 1)]
                             : QString();
    const QString tag = e.port != 0 ? QStringLiteral("[Port A]") : QStringLiteral("[Port B]");
    const PortFlags flags = flagsOf(s, e.channel, e.port);
    QStringList parts{desc, e.action};
    if (isProgramChange(e.action)) {
        // A stored 4 reads as 4 when the channel counts programs from 0, otherwise as 5.
        parts << QString::number(flags.pc0 ? e.val1 : e.val1 + 1);
    } else if (isNoteAction(e.action)) {
        // The bounds are tested before the lookup, so a note without a name falls back to its
        // number.
        const bool named = flags.notes && e.val1 >= 0 && static_cast<std::size_t>(e.val1) < noteNames.size();
        parts << (named ? noteNames[static_cast<std::size_t>(e.val1)] : QString::number(e.val1));
        if (e.action == QLatin1String("Note On")) parts << QString::number(e.val2);
    } else {
        parts << QString::number(e.val1) << QString::number(e.val2);
    }
    parts << tag;
    return parts.join(QLatin1Char(' '));
}

bool admitValueKey(const QString& text, int selectedLength, QChar key) {
    if (key == QChar(8)) return true;
    // "12" takes a third digit. "127" takes one only when all three characters are selected, as
    // the digit then replaces them.
    if (text.size() <= 2 || selectedLength > 2) return key >= QLatin1Char('0') && key <= QLatin1Char('9');
    return false;
}

Range val1Range(const QString& action, bool pcFromZero) {
    // Both ranges cover the same stored values, 0 to 762; counting from 1 merely shifts what is
    // typed.
    if (isProgramChange(action)) return pcFromZero ? Range{0, 762} : Range{1, 763};
    return {0, 127};
}

std::optional<QString> clampedText(const QString& text, Range range) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    // Text that is not a number reads as 0, so it becomes "1" under the range 1 to 763. Text
    // within the range is left exactly as typed.
    const int n = boxNumber(text);
    if (n < range.bottom) return QString::number(range.bottom);
    if (n > range.top) return QString::number(range.top);
    return std::nullopt;
}

int16_t storedVal1(const Fields& f, const QString& action) {
    // The index of the chosen entry is itself the note number, so the box's text, which may be a
    // note name, is not parsed.
    if (isNoteAction(action) && f.noteMode) return static_cast<int16_t>(f.noteIndex);
    const int16_t n = boxNumber(f.val1Text);
    if (isProgramChange(action) && !f.pcFromZero) return static_cast<int16_t>(n - 1);
    return n;
}

bool programSendable(const Fields& f) {
    return !isProgramChange(f.action) || midievents::splitProgram(storedVal1(f, f.action)).has_value();
}

MidiEvent eventOf(const Fields& f) {
    MidiEvent e;
    e.channel = static_cast<int16_t>(f.channel);
    e.action = f.action;
    e.val1 = storedVal1(f, f.action);
    e.val2 = boxNumber(f.val2Text);
    e.comment = f.comment;
    e.port = f.portA ? kPortA : kPortB;
    return e;
}

bool fieldsDescribe(const Fields& f, const MidiEvent& e) {
    if (f.action != e.action || f.channel != e.channel) return false;
    if (storedVal1(f, e.action) != e.val1) return false;
    // Val 2 is skipped for the two actions whose list line does not show it either.
    if (e.action == QLatin1String("Note Off") || isProgramChange(e.action)) return true;
    return boxNumber(f.val2Text) == e.val2;
}

QString addedLine(const QString& channelText, const Fields& f) {
    if (!f.comment.isEmpty()) return f.comment;
    // Unlike eventLine, this joins the raw texts: a program number stays as typed, and a Note Off
    // includes its Val 2.
    QStringList parts{channelText, f.action, f.val1Text};
    if (!isProgramChange(f.action)) parts << f.val2Text;
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" [Port ") +
           (f.portA ? QStringLiteral("A") : QStringLiteral("B")) + QLatin1Char(']');
}

}  // namespace zel::midicommand
