#include "midi/mididefinitions.h"

#include <array>

namespace zel::MIDIDefinitions {

namespace {

// Controllers 0..127; nullptr where a controller has no name.
constexpr std::array<const char*, 128> kControllers = [] {
    std::array<const char*, 128> c{};
    c[0] = "Bank Select";
    c[1] = "Modulation";
    c[2] = "Breath Controller";
    c[4] = "Foot Controller";
    c[5] = "Portamento Time";
    c[6] = "Data Entry MSB";
    c[7] = "Channel Volume";
    c[8] = "Balance";
    c[10] = "Pan";
    c[11] = "Expression Controller";
    c[12] = "Effect Control 1";
    c[13] = "Effect Control 2";
    c[16] = "General Purpose Controller 1";
    c[17] = "General Purpose Controller 2";
    c[18] = "General Purpose Controller 3";
    c[19] = "General Purpose Controller 4";
    c[32] = "LSB For Bank Select";
    c[33] = "LSB For Modulation Wheel";
    c[34] = "LSB For Breath Controller";
    c[35] = "LSB For Controller 3";
    c[36] = "LSB For Foot Controller";
    c[37] = "LSB For Portamento Time";
    c[38] = "LSB For Data Entry";
    c[39] = "LSB For Channel Volume";
    c[40] = "LSB For Balance";
    c[41] = "LSB For Controller 9";
    c[42] = "LSB For Pan";
    c[43] = "LSB For Expression";
    c[44] = "LSB For Effect Control 1";
    c[45] = "LSB For Effect Control 2";
    c[46] = "LSB For Control 14";
    c[47] = "LSB For Control 15";
    c[48] = "LSB For General Purpose Controller 1";
    c[49] = "LSB For General Purpose Controller 2";
    c[50] = "LSB For General Purpose Controller 3";
    c[51] = "LSB For General Purpose Controller 4";
    c[52] = "LSB For Control 20";
    c[53] = "LSB For Control 21";
    c[54] = "LSB For Control 22";
    c[55] = "LSB For Control 23";
    c[56] = "LSB For Control 24";
    c[57] = "LSB For Control 25";
    c[58] = "LSB For Control 26";
    c[59] = "LSB For Control 27";
    c[60] = "LSB For Control 28";
    c[61] = "LSB For Control 29";
    c[62] = "LSB For Control 30";
    c[63] = "LSB For Control 31";
    c[64] = "Sustain Pedal On/Off";
    c[65] = "Portamento On/Off";
    c[66] = "Sustenuto On/Off";
    c[67] = "Soft Pedal On/Off";
    c[68] = "Legato Footswitch";
    c[69] = "Hold 2";
    c[70] = "Sound Variation";
    c[71] = "Timbre/Harmonic Intensity";
    c[72] = "Release Time";
    c[73] = "Attack Time";
    c[74] = "Brightness/Filter";
    c[75] = "Decay Time";
    c[76] = "Vibrato Rate";
    c[77] = "Vibrato Depth";
    c[78] = "Vibrato Delay";
    c[79] = "Sound Controller 10";
    c[80] = "General Purpose Controller 5";
    c[81] = "General Purpose Controller 6";
    c[82] = "General Purpose Controller 7";
    c[83] = "General Purpose Controller 8";
    c[84] = "Portamento Control";
    c[91] = "FX 1 Depth (Reverb)";
    c[92] = "FX 2 Depth (Tremolo)";
    c[93] = "FX 3 Depth (Chorus)";
    c[94] = "FX 4 Depth (Celeste)";
    c[95] = "FX 5 Depth (Phaser)";
    c[96] = "Data Increment (Data Entry +1)";
    c[97] = "Data Decrement (Data Entry -1)";
    c[98] = "NRPN - LSB";
    c[99] = "NRPN - MSB";
    c[100] = "RPN - LSB";
    c[101] = "RPN - MSB";
    c[120] = "All Sound Off";
    c[121] = "Reset All Controllers";
    c[122] = "Local Control On/Off";
    c[123] = "All Notes Off";
    c[124] = "Omni Mode Off";
    c[125] = "Omni Mode On";
    c[126] = "Poly Mode On/Off";
    c[127] = "Poly Mode On";
    return c;
}();

// Channel messages by kind (status >> 4, 8..14), then the system messages F0..FF.
constexpr std::array<const char*, 7> kChannelKinds = {
    "Note Off", "Note On", "Polyphonic Aftertouch", "Control Change",
    "Program Change", "Channel Aftertouch", "Pitch Bend"};
constexpr std::array<const char*, 16> kSystem = {
    "System Exclusive", "MIDI Time Code Qtr Frame", "Song Position Pointer", "Song Select (Song #)",
    "Reserved", "Reserved", "Tune Request", "End of SysEx",
    "Timing Clock", "Reserved", "Start", "Continue",
    "Stop", "Reserved", "Active Sensing", "System Reset"};

constexpr std::array<const char*, 12> kPitches = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

template <typename F>
std::vector<QString> table(int size, F name) {
    std::vector<QString> t;
    t.reserve(static_cast<std::size_t>(size));
    for (int n = 0; n < size; ++n) t.push_back(name(n));
    return t;
}

}  // namespace

QString controllerName(int controller) {
    if (controller < 0 || controller > 127) return {};
    const char* name = kControllers[static_cast<std::size_t>(controller)];
    return name ? QString::fromLatin1(name) : QString();
}

QString statusName(int status) {
    if (status < 128 || status > 255) return {};
    if (status >= 0xF0) return QString::fromLatin1(kSystem[static_cast<std::size_t>(status - 0xF0)]);
    return QString::fromLatin1(kChannelKinds[static_cast<std::size_t>((status >> 4) - 8)]);
}

QString noteName(int note) {
    if (note < 0 || note > 127) return {};
    return QString::fromLatin1(kPitches[static_cast<std::size_t>(note % 12)]) + QString::number(note / 12 - 2);
}

std::vector<QString> buildControllerNames() { return table(129, controllerName); }
std::vector<QString> buildStatusNames() { return table(257, statusName); }
std::vector<QString> buildNoteNames() { return table(129, noteName); }

}  // namespace zel::MIDIDefinitions
