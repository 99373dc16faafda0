#pragma once
#include <QString>
#include <array>

namespace zel {

// Every window the registry holds. The first 29 are the tool windows in the
// order in which freezing and releasing visit them; the four editors after
// them freeze the others and are never frozen themselves.
enum class WindowId : int {
    bussRemap,
    CDplayer,
    clist,
    clock,
    clockTrigger,
    Comments,
    cueTriggerMap,
    dslist,
    DSMixer,
    DSplayer,
    hotscene,
    mediafiles,
    MIDIControl,
    midiMonitor,
    midiSeq,
    MSC,
    network,
    seqManager,
    seqDiag,
    timecode,
    toneGenerator,
    transport,
    validatemedia,
    WavPlayer,
    serial,
    zoneExplorer,
    extTrig,
    goButton,
    machineControl,
    // editors that freeze the others
    Edit,
    Settings,
    waveDisplay,
    SeqEdit,
    // other windows reached through the registry
    midiout,
    midiin,
    MIDIMapper,
    operationsLog,
    systemLevel,
    splash,
    snapshot,
    waveMapper,
    frmAbout,
    actArrange,
    renumber,
    offsetPC,
    gotocue,
    midiFx,
    seqGen,
    // Operations reached through the registry that no window of their own
    // carries: the main window's, and modules that are plain routines.
    Zel,
    ZelDSound,
    joystick,
    expandedView,
    Count
};

constexpr int kWindowCount = static_cast<int>(WindowId::Count);
constexpr int kFrozenWindowCount = 29;

// The window's name as the program's code knows it ("clist", "DSplayer").
QString windowName(WindowId id);
// The caption the window shows ("Cuelist", "MIDI Command").
QString windowCaption(WindowId id);
// False for the ids whose operations no tool window carries (the main
// window, the sound engine, the button box, the expanded view).
bool hasToolWindow(WindowId id);
// The tool windows that freezing visits, in order.
std::array<WindowId, kFrozenWindowCount> frozenWindows();

}  // namespace zel
