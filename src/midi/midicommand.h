#pragma once
// The MIDI Command window's rules that need no widget: how an event reads in
// its list, how a value box reads, which keys it takes and the range it is
// held to, and whether the window's fields still describe an event.

#include "core/records.h"
#include "core/show.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zel::midicommand {

inline constexpr int kMaxWindowEvents = 16;
inline constexpr uint8_t kPortA = 255;
inline constexpr uint8_t kPortB = 0;

bool isNoteAction(const QString& action);  // "Note On" or "Note Off"
bool isProgramChange(const QString& action);
// The four actions that refuse an empty Val 2.
bool needsVal2(const QString& action);

// The number at the start of a box's text: optional blanks, a sign and
// decimal digits with an optional fraction, rounded half to even and held
// to 16 bits; 0 when the text does not begin with a number.
int16_t boxNumber(const QString& text);
// The text begins with a number (after blanks).
bool beginsWithNumber(const QString& text);

// The channel's two flags for a port (false when the channel is outside 0..15).
struct PortFlags {
    bool notes = false;
    bool pc0 = false;
};
PortFlags flagsOf(const Show& s, int channel, uint8_t port);

// The line of an event in the window's list, in its stored form.
QString eventLine(const Show& s, const MidiEvent& e, const std::vector<QString>& noteNames);

// A value box's key rule: Backspace always; a digit while the text has at
// most two characters or more than two are selected; nothing else.
bool admitValueKey(const QString& text, int selectedLength, QChar key);

// The range a value box is held to when it loses the focus.
struct Range {
    int bottom = 0;
    int top = 127;
};
// Val 1 for the action (a number box; program numbers reach 762 stored).
Range val1Range(const QString& action, bool pcFromZero);
// The box's text after the range: nullopt when it stays as it is (in range,
// or empty: an empty box is no number).
std::optional<QString> clampedText(const QString& text, Range range);

// What the window's fields read as an event, before the conversions.
struct Fields {
    int channel = -1;   // DeviceCombo's index
    QString action;     // ActionCombo's text
    QString val1Text;   // Val1Combo's text
    int noteIndex = -1; // Val1Combo's chosen entry (a note while noteMode)
    QString val2Text;
    QString comment;
    bool portA = true;
    bool noteMode = false;
    bool pcFromZero = false;
};
// val1 as stored for an event of `action`: the chosen note for a note
// action while noteMode, one less than the number for a program change
// unless pcFromZero, else the number.
int16_t storedVal1(const Fields& f, const QString& action);
// Whether the fields' program can be sent: a program change whose stored
// value names no bank and program (typed 255, 382, 509, 636 or 763, one less
// each while counting from 0) would be stored and then never sent. Every
// other action is sendable.
bool programSendable(const Fields& f);
inline constexpr char kProgramRefusedText[] =
    "Program %1 cannot be sent: it names no bank and program. Please choose another program number.";
// The event the fields describe (next left at 0).
MidiEvent eventOf(const Fields& f);
// Delete's check: action, channel, Val 1 by the event's own action and, but
// for "Note Off" and "Program Change", Val 2; port and comment are not compared.
bool fieldsDescribe(const Fields& f, const MidiEvent& e);

// The line written right after Add, from the window's texts as typed.
QString addedLine(const QString& channelText, const Fields& f);

}  // namespace zel::midicommand
