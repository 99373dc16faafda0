#pragma once
// The builders of show-control messages: MIDI Show Control (MSC), MIDI
// Machine Control (MMC) and free system-exclusive data, each a pure function
// of the editor's values. Every builder has a preview twin that writes the
// same message as upper-case hexadecimal pairs for the editor's preview box.
//
// Messages are byte strings; an event keeps its message as one character per
// byte through the show file's Windows-1252 table (fromWindows1252).

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zel::showcontrol {

// The five time boxes as the editor shows them: digits, or "hh", "mm",
// "ss", "fr", "sf" while disabled (which read as 0).
struct TimeBoxes {
    QString hours;
    QString mins;
    QString secs;
    QString frames;
    QString subframes;
};

// The time as sent: hours, minutes, seconds, frames and subframes as plain
// values, with no frame-rate or flag bits.
struct TimeBytes {
    QString timeHex;                     // "17 3B 3B 1D 1E" for 23:59:59:29:30
    std::array<uint8_t, 5> timeBytes{};  // hours first
};

// Each box read as the decimal number of its leading digits (none gives 0;
// a damaged stored text saturates at 255 rather than wrapping).
TimeBytes buildTimeBytes(const TimeBoxes& time);

// The values of the MIDI Show Control tab: row indexes of its lists (-1 for
// no row) and the texts of its boxes.
struct MscFields {
    int catcombo = 0;    // command format, separators counted
    int comcombo = 0;    // command
    int devcombo = 0;    // device ID
    int cont1combo = 0;  // SET: control number bytes and value bytes
    int cont2combo = 0;
    int val1Combo = 0;
    int val2Combo = 0;
    int macrocombo = 0;  // FIRE: macro number
    QString hexstring;   // Reserved: the operator's hex text
    QString qnum;        // Q Num, Q List, Q Path: sent as their Windows-1252 bytes
    QString qlist;
    QString qpath;
    TimeBoxes time;
};

// The "Hex String:" text regrouped: blanks left out, the characters joined
// in pairs with one blank between them, an odd last character given a "0"
// in front, and one blank after the last pair ("12 34 5" gives "12 34 05 ").
// An empty text gives the empty text.
QString hexstringFormat(QStringView hexstring);

// The preview of the MSC message: "F0 7F 01 02 10 01 31 2E 35 00 00 F7".
// No preview (the box keeps what it shows) when no command row is chosen.
// Data bytes above 7F are shown as they are; the builder refuses them.
std::optional<QString> previewMsc(const MscFields& fields);

enum class MscBuildStatus {
    Built,
    NoCommand,     // no command row chosen: nothing to build, nothing to say
    HighDataByte,  // a data byte of 80 hex or above: refuse with kMscHighDataByteText
};

struct MscBuild {
    MscBuildStatus status = MscBuildStatus::NoCommand;
    QByteArray message;  // F0 7F device 02 format command data F7, when built
    explicit operator bool() const { return status == MscBuildStatus::Built; }
};

// A byte of 80 hex or above is a MIDI status byte: inside a system-exclusive
// message it cuts the message off at every receiver. Such an MSC message is
// never stored or sent; Add, Apply and Play show this box (error icon).
inline constexpr std::string_view kMscRefusalTitle = "MSC Control";
inline constexpr std::string_view kMscHighDataByteText =
    "Cannot use data bytes of 80 (hex) or above in a MIDI Show Control message.";

// The MSC message of the editor's values, or why there is none. The data
// bytes (a Q character outside ASCII, a Hex String pair above 7F) are
// checked; the header bytes come from the lists and are always below 80.
MscBuild buildMscMessage(const MscFields& fields);

// The values of the MIDI Machine Control tab.
struct MmcFields {
    int actioncombo = 0;  // command
    int mmcdev = 0;       // device ID
    TimeBoxes time;       // read for Locate only
};

// "F0 7F 00 06 01 F7"; Locate adds " 06 01 " and the time pairs.
QString previewMmc(const MmcFields& fields);
// F0 7F device 06 command F7; Locate is F0 7F device 06 44 06 01 hh mm ss ff sf F7,
// each time field held to its box's maximum (timeBoxMaximum), so a stored
// time above it never builds a status byte into the message.
QByteArray buildMmcMessage(const MmcFields& fields);

// The system-exclusive text regrouped as hexstringFormat does but with no
// blank at the end: "F07F7F0601F7" shows as "F0 7F 7F 06 01 F7". Blanks do
// not separate bytes; the digits alone pair up, so "F0 7F 7 F7" is
// "F0 7F 7F 07". Empty, or blanks only, gives the empty text.
QString previewSysex(QStringView sysexdata);
// The typed bytes exactly, nothing added: one byte per pair of the preview
// (a pair holding other characters counts with the value of its leading hex
// digits). Built from the SysEx text itself, never from whatever the preview
// box shows at the time. Whether it can be sent is sysexSendable's question.
QByteArray buildSysexMessage(QStringView sysexdata);

// Whether a port can send the bytes as one system-exclusive message: F0,
// data bytes below 80 hex, F7. Anything else is cut off or refused by every
// port and receiver, so it is never stored or sent from the editor (Add,
// Apply and Play show kSysexRefusedText with kMscRefusalTitle).
bool sysexSendable(const QByteArray& message);
inline constexpr std::string_view kSysexRefusedText =
    "System exclusive data must begin with F0 and end with F7, with no byte of 80 (hex) or above between them.";

}  // namespace zel::showcontrol
