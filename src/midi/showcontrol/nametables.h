#pragma once
// The fixed lists of the MIDI Show Control window. Events store row indexes
// into them (MscEvent.category, command, device, control1, control2, val1,
// val2, macro), so the order of the rows, separator rows included, is part
// of the meaning of a saved show: never insert, remove or reorder a row.
//
// A command or format row reads "<two hex digits>  <name>"; its code is the
// first two characters read as a hexadecimal number and its name the text
// from the fifth character on. The cue sheet and the expanded cue list name
// stored events through these tables.

#include <QString>
#include <array>
#include <span>
#include <string_view>

namespace zel::showcontrol {

// "Category:" (catcombo): the command formats, with "--  -------" rows
// between the groups. Row 8 is "10  Sound (General)", row 63 "7F  All-types".
inline constexpr std::array<std::string_view, 64> catcombo = {
    "00  Reserved", "01  Lighting (General)", "02  Moving Lights", "03  Colour Changers",
    "04  Strobes", "05  Lasers", "06  Chasers",
    "--  -------",
    "10  Sound (General)", "11  Music", "12  CD Players", "13  EPROM Playback",
    "14  Audio Tape Machines", "15  Intercoms", "16  Amplifiers", "17  Audio Effects Devices",
    "18  Equalisers",
    "--  -------",
    "20  Machinery (General)", "21  Rigging", "22  Flys", "23  Lifts", "24  Turntables",
    "25  Trusses", "26  Robots", "27  Animation", "28  Floats", "29  Breakaways", "2A  Barges",
    "--  -------",
    "30  Video (General)", "31  Video Tape Machines", "32  Video Cassette Machines",
    "33  Video Disc Players", "34  Video Switchers", "35  Video Effects",
    "36  Video Character Generators", "37  Video Still Stores", "38  Video Monitors",
    "--  -------",
    "40  Projection (General)", "41  Film Projectors", "42  Slide Projectors",
    "43  Video Projectors", "44  Dissolvers", "45  Shutter Controls",
    "--  -------",
    "50  Process Control (General)", "51  Hydraulic Oil", "52  H2O", "53  CO2",
    "54  Compressed Air", "55  Natural Gas", "56  Fog", "57  Smoke", "58  Cracked Haze",
    "--  -------",
    "60  Pyrotechnics (General)", "61  Fireworks", "62  Explosions", "63  Flame", "64  Smoke Pots",
    "--  -------",
    "7F  All-types",
};

// "Command:" (comcombo): the MIDI Show Control commands. The row, not the
// code, selects the command's data layout.
inline constexpr std::array<std::string_view, 27> comcombo = {
    "00  Reserved", "01  GO", "02  STOP", "03  RESUME", "04  TIMED_GO", "05  LOAD", "06  SET",
    "07  FIRE", "08  ALL_OFF", "09  RESTORE", "0A  RESET", "0B  GO_OFF", "10  GO/JAM_CLOCK",
    "11  STANDBY_+", "12  STANDBY_-", "13  SEQUENCE_+", "14  SEQUENCE_-", "15  START_CLOCK",
    "16  STOP_CLOCK", "17  ZERO_CLOCK", "18  SET_CLOCK", "19  MTC_CHASE_ON", "1A  MTC_CHASE_OFF",
    "1B  OPEN_CUE_LIST", "1C  CLOSE_CUE_LIST", "1D  OPEN_CUE_PATH", "1E  CLOSE_CUE_PATH",
};

// "Action:" (actioncombo): the MIDI Machine Control commands. "Deffered"
// is the name shows have always displayed.
inline constexpr std::array<std::string_view, 12> actioncombo = {
    "01  Stop", "02  Play", "03  Deffered Play", "04  Fast Forward", "05  Rewind",
    "06  Record Strobe (Punch In)", "07  Record Exit (Punch Out)", "08  Record Pause",
    "09  Pause", "0A  Eject", "0D  MMC Reset", "44  Locate",
};

// The rows of comcombo by name: the row, not the code, decides what data a
// command carries and which fields the editor offers for it.
namespace msccommand {
enum Row : int {
    Reserved, GO, STOP, RESUME, TIMED_GO, LOAD, SET, FIRE, ALL_OFF, RESTORE, RESET, GO_OFF,
    GO_JAM_CLOCK, STANDBY_PLUS, STANDBY_MINUS, SEQUENCE_PLUS, SEQUENCE_MINUS, START_CLOCK,
    STOP_CLOCK, ZERO_CLOCK, SET_CLOCK, MTC_CHASE_ON, MTC_CHASE_OFF, OPEN_CUE_LIST,
    CLOSE_CUE_LIST, OPEN_CUE_PATH, CLOSE_CUE_PATH,
};
static_assert(CLOSE_CUE_PATH + 1 == int(comcombo.size()));
}  // namespace msccommand

// The data a MIDI Show Control command carries between its command byte and
// F7, by comcombo row. The editor enables exactly the fields of this data.
enum class MscData {
    HexString,  // the Hex String pairs
    Cue,        // Q number, 00, Q list, 00, Q path
    TimedCue,   // time, then as Cue
    Set,        // control 1, control 2, value 1, value 2, time
    Macro,      // macro number
    None,
    QList,
    TimedQList,  // time, Q list
    QPath,
};
// The data of a comcombo row; None for an index outside the list.
MscData mscDataOf(int command);

// The row of actioncombo whose message carries a time.
inline constexpr int kLocateRow = 11;

namespace detail {
inline constexpr std::array<char, 256> kHexPairChars = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 256> chars{};
    for (int v = 0; v < 128; ++v) {
        chars[2 * v] = digits[v >> 4];
        chars[2 * v + 1] = digits[v & 15];
    }
    return chars;
}();
}  // namespace detail

// "00" .. "7F": the rows of devcombo, cont1combo, cont2combo, val1Combo,
// val2Combo, macrocombo and mmcdev; a row's index equals its value.
inline constexpr std::array<std::string_view, 128> hexValueRows = [] {
    std::array<std::string_view, 128> rows{};
    for (int v = 0; v < 128; ++v) rows[v] = std::string_view(detail::kHexPairChars.data() + 2 * v, 2);
    return rows;
}();

// The row's whole text; empty for an index outside the list (no row chosen,
// or a damaged stored index).
QString rowText(std::span<const std::string_view> rows, int index);
// The row's name: its text from the fifth character on ("GO" of "01  GO").
QString rowName(std::span<const std::string_view> rows, int index);
// A separator row of catcombo, which the editor never leaves selected.
bool isSeparatorRow(std::span<const std::string_view> rows, int index);

// The code of a row: its first two characters read as a hexadecimal number;
// 0 for a separator row or an index outside the list.
int rowCode(std::span<const std::string_view> rows, int index);

}  // namespace zel::showcontrol
