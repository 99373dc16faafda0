#pragma once
// The main window's commands: every menu item, submenu, pop-up menu item and
// toolbar button, so that code anywhere below the main window can name the
// item it enables or ticks without knowing how the window is built. Plain
// C++: no Qt, so engines that link no widgets can use it too.

#include <cstddef>
#include <cstdint>

namespace zel {

// Menu items and submenus carry their control name; toolbar buttons are
// named by what they do (their place on screen is the main window's own
// affair). Count is no command: it ends the list.
enum class Cmd : std::uint16_t {
    // File
    mnuNewChoose, mnuNew, mnuNewCue, mnuOpen, mnuSave, mnuSaveas, mnuAutoSave, mnuCopyAudio, mnuValidate,
    mnuPrintCue, mnuPrint, mnuPrintText, mnuClose,
    mnuRecentFile1, mnuRecentFile2, mnuRecentFile3, mnuRecentFile4,
    mnuQuit,
    // Cue
    mnuAdd, mnuEditCue, mnuInsert, mnuDelete, mnuRearrange, mnuCuelistOps, mnuRenumber, mnuReplicatePC,
    mnuOffsetPC, mnuSendcue, mnuSendPrev, mnuGoThisCue, mnuSendCur, mnuNextAct, mnuStandby, mnuGotoCue,
    mnuRestart,
    // View
    mnuCuelist, mnuComments, mnuHotScene, mnuSerial, mnuExtTrig, mnuCD, mnuClock, mnuClockTriggers,
    mnuMessaging, mnuTransport, mnuGoButton, mnuCColumns, mnuColNum, mnuColLink, mnuColTime, mnuColPage,
    mnuColMem, mnuQExpand,
    // Audio
    mnuWave, mnuDsplayer, mnuDslist, mnuMediaFiles, mnuSnapshots, mnuDSMixer, mnuToneGen, mnuWavMapper,
    mnuPauseWav, mnuResumeWav, mnuStopDS, mnuCompFades, mnuFadeAll,
    // MIDI
    mnuControl, mnuShowControl, mnuMidiSeq, mnuSeqMan, mnuCueTrigTable, mnuMap, mnuKeyzone, mnuMidiMonitor,
    mnuTimecode, mnuMachineControl, mnuFullNotesOff, mnuMIDIReset, mnuMIDInotesoff,
    // Tools
    mnuStopCurrent, mnuForceUpdate, mnuSysLevel, mnuOpLog, mnuSettings,
    // Window
    mnuTilevert, mnuTilehor, mnuCascade, mnuClosewin,
    // Help
    mnuAbout,
    // Pop-up "Cuelist"
    mnuQadd, mnuQinsert, mnuQstandby, mnuQsendthis, mnuQsendCue, mnuQsendNext, mnuQNextAct, mnuQdelete,
    mnuRefreshList,
    // Pop-up "Cuelist-Events"
    mnuQEdelete,
    // Pop-up "Hot Scenes"
    mnuHotAssign, mnuHotClear, mnuPageUp, mnuPageDown,
    // Pop-up "WavOverview"
    mnuNumPlayers, mnuWav4, mnuWav8, mnuWav12, mnuWav16, mnuListFont, mnuList8, mnuList10, mnuList12,
    mnuList14, mnulist18, mnuWavFadeProgress,
    // Pop-up "wavOverview2"
    mnuStopOver, mnuPauseOver, mnuFadeOver, mnuCancelFadeOver,
    // Pop-up "WavDisplay"
    mnuWDStart, mnuWDend, mnuWDcursorStart, mnuWDcursorEnd, mnuWDjump, mnuWDzoomSample,
    // Toolbar
    tbNewShow, tbOpenShow, tbSaveShow, tbPrintCueSheet, tbShowCuelist, tbShowMidiCommand, tbShowNotepad,
    tbShowMediaPlayer, tbShowWavPlayer, tbShowMessaging, tbShowCdPlayer, tbShowWavMixer, tbSettings,
    tbRecordSequence, tbPauseAll, tbResumeAll, tbStopAll, tbCompleteFades, tbRewindAll, tbForwardAll,
    tbSnapshot, tbFadeAll, tbTopOfShow, tbSendCurrentCue, tbGo, tbStopCurrent, tbNotesOff,
    tbDisableTriggers, tbMute,
    Count
};

constexpr std::size_t kCommandCount = static_cast<std::size_t>(Cmd::Count);

// The pop-up menus other windows show at the pointer.
enum class Popup : std::uint8_t {
    mnuQ,             // "Cuelist"
    mnuQE,            // "Cuelist-Events"
    mnuHot,           // "Hot Scenes"
    mnuWavoverview,   // "WavOverview"
    mnuWavoverview2,  // "wavOverview2"
    mnuWavDisplay,    // "WavDisplay"
    Count
};

constexpr std::size_t kPopupCount = static_cast<std::size_t>(Popup::Count);

}  // namespace zel
