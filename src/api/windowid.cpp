/*
 * Turns a window id into its name or caption and answers which windows are tool windows or get
 * frozen. Nothing is searched: the id's numeric value is the index into one constant table, and
 * the two group questions are settled by where an id stands in the enum. Reordering WindowId
 * therefore changes the results of all the functions here.
 */
#include "api/windowid.h"

#include <iterator>

namespace zel {

namespace {
struct WindowInfo {
    const char* name;
    const char* caption;
};

// Row i belongs to the id with value i: clist is 2 and finds "Cuelist" in the third row. Two
// swapped rows would still compile and give each window the other's texts.
constexpr WindowInfo kInfo[kWindowCount] = {
    {"bussRemap", "Device & Buss Remapper"},
    {"CDplayer", "CD Player"},
    {"clist", "Cuelist"},
    {"clock", "Clock"},
    {"clockTrigger", "Clock Triggers"},
    {"Comments", "Notepad"},
    {"cueTriggerMap", "Cue MIDI Trigger Map"},
    {"dslist", "WavPlayer File Overview"},
    {"DSMixer", "WavPlayer Live Mixer"},
    {"DSplayer", "WavPlayers"},
    {"hotscene", "Hot Cues"},
    {"mediafiles", "Media Files In Show"},
    {"MIDIControl", "MIDI Command"},
    {"midiMonitor", "MIDI Input Monitor"},
    {"midiSeq", "MIDI Sequence Players"},
    {"MSC", "MIDI Show Control"},
    {"network", "Network Messaging"},
    {"seqManager", "MIDI Sequence Manager"},
    {"seqDiag", "Add/Edit MIDI Sequence Event"},
    {"timecode", "Timecode"},
    {"toneGenerator", "Line-Up Tone Generator"},
    {"transport", "Transport"},
    {"validatemedia", "Validate Show Integrity..."},
    {"WavPlayer", "Media Player"},
    {"serial", "Serial Control"},
    {"zoneExplorer", "MIDI Keyzone Explorer"},
    {"extTrig", "External Trigger Lists"},
    {"goButton", "Simple Go Button"},
    {"machineControl", "Machine Control"},
    {"Edit", "Add/Edit Cue"},
    {"Settings", "Settings"},
    {"waveDisplay", "Waveform Viewer"},
    {"SeqEdit", "MIDI Sequence List Editor"},
    {"midiout", "MIDI Output"},
    {"midiin", "MIDI Input"},
    {"MIDIMapper", "MIDI Channel Setup"},
    {"operationsLog", "Operations Log"},
    {"systemLevel", "System Level"},
    {"splash", "Zel Show Control"},
    {"snapshot", "WavPlayer Snapshot List"},
    {"waveMapper", "WavPlayer Name Setup"},
    {"frmAbout", "About Zel"},
    {"actArrange", "Cue Management"},
    {"renumber", "Renumber Cues"},
    {"offsetPC", "Offset MIDI Mixer Program Change"},
    {"gotocue", "Goto Cue..."},
    {"midiFx", "MIDI Sequence Functions"},
    {"seqGen", "MIDI Controller Sweep Generator"},
    {"Zel", "Zel Show Control"},
    {"ZelDSound", "Sound Engine"},
    {"joystick", "Button Box"},
    {"expandedView", "Expanded Cue List"},
};
static_assert(std::size(kInfo) == kWindowCount);
}  // namespace

QString windowName(WindowId id) {
    int i = static_cast<int>(id);
    // WindowId::Count, or a number cast from outside the enum, gives an empty string instead of a
    // read beyond the table.
    if (i < 0 || i >= kWindowCount) return {};
    return QString::fromLatin1(kInfo[i].name);
}

// Captions are no unique key: splash and Zel share one.
QString windowCaption(WindowId id) {
    int i = static_cast<int>(id);
    if (i < 0 || i >= kWindowCount) return {};
    return QString::fromLatin1(kInfo[i].caption);
}

// Holds only while Zel and the other ids without a tool window stay last in the enum.
bool hasToolWindow(WindowId id) { return id < WindowId::Zel; }

std::array<WindowId, kFrozenWindowCount> frozenWindows() {
    std::array<WindowId, kFrozenWindowCount> out{};
    // Values 0 to 28 are bussRemap to machineControl; Edit, at 29, is the first left out.
    for (int i = 0; i < kFrozenWindowCount; ++i) out[i] = static_cast<WindowId>(i);
    return out;
}

}  // namespace zel
