#pragma once
// The public operations that windows call on each other through the
// registry: `registry().get<IDSplayer>(WindowId::DSplayer)->cuePlay()`.
// A window implements the interface of its own operations; a window that is
// not built yet is a StubWindow, which implements every interface by
// recording the call, so callers never need to know which is which.
// Each interface holds what the rest of the program relies on; a window's
// issue extends its interface when new callers need more of it.

#include <QString>
#include <cstdint>

namespace zel {

// Wave player window.
class IDSplayer {
public:
    virtual ~IDSplayer() = default;
    virtual void cuePlay() = 0;
    virtual void killauto() = 0;
    virtual void backcue(int16_t cue) = 0;
    virtual void stopallplayers() = 0;
    virtual bool stopcurrentfade() = 0;  // true when a fade was running
    virtual void fadeAllAudio(double fadeTime) = 0;
    virtual void autoFadePlayer(double fadeTime, int16_t player) = 0;
    virtual void completeFades() = 0;
    virtual void stopFade(int16_t player) = 0;
    virtual void updatedsplayer() = 0;
    virtual void dslistselect(int16_t player) = 0;
    virtual void killcue(int16_t& row) = 0;
    virtual void Clear_click() = 0;
    virtual void dsplayerload() = 0;
};

// Media player window.
class IWavPlayer {
public:
    virtual ~IWavPlayer() = default;
    virtual void CueWave() = 0;
    virtual void Preload() = 0;
    virtual void stopwave() = 0;
    virtual void SelWave() = 0;
    virtual void Clear_click() = 0;
    // A command to one of the two media controls (1 or 2), with a file name.
    virtual void MMControl(int16_t control, const QString& command, const QString& fileName) = 0;
};

// MIDI Command window.
class IMIDIControl {
public:
    virtual ~IMIDIControl() = default;
    virtual void CueMIDI() = 0;
    virtual void UpdateMIDI() = 0;
    virtual QString getMixerPC(int16_t& cue) = 0;
    virtual void DeleteAll() = 0;
    virtual void DeleteMIDIEvent(int row, int16_t& cue) = 0;
    virtual void Device_Update() = 0;
};

// MIDI output ports (a hidden window).
class Imidiout {
public:
    virtual ~Imidiout() = default;
    virtual void ALLNOTESOFF() = 0;
    virtual void MIDISendMMC(int16_t command) = 0;
    virtual void OpenMIDI() = 0;
    virtual void closeMIDI() = 0;
};

// MIDI input port (a hidden window).
class Imidiin {
public:
    virtual ~Imidiin() = default;
    virtual void MIDIINOpen() = 0;
};

class Itimecode {
public:
    virtual ~Itimecode() = default;
    virtual void buildTCTable() = 0;
};

class IMIDIMapper {
public:
    virtual ~IMIDIMapper() = default;
    virtual void UpdateMIDINames() = 0;
};

// MIDI Show Control window.
class IMSC {
public:
    virtual ~IMSC() = default;
    virtual void CueMSC() = 0;
    virtual void updatemsc() = 0;
    virtual void DeleteAll() = 0;
    virtual void DeleteMSCEvent(int row, int16_t& cue) = 0;
};

// Sequence players window.
class ImidiSeq {
public:
    virtual ~ImidiSeq() = default;
    virtual void cuePlay() = 0;
    virtual void updateSeqView() = 0;
    virtual void stopAllSeq() = 0;
    virtual void killcue(int16_t& block) = 0;
    virtual void cueDelete(const QString& player) = 0;
};

// Serial window.
class Iserial {
public:
    virtual ~Iserial() = default;
    virtual void cueSerial() = 0;
    virtual void updateSerial() = 0;
    virtual void killcue(int16_t& group) = 0;
    virtual void deleteQEvent(int row, int16_t& cue) = 0;
    virtual void openSerial() = 0;
    virtual void closeSerial() = 0;
};

// Network window.
class Inetwork {
public:
    virtual ~Inetwork() = default;
    virtual void advance(const QString& key) = 0;
    virtual void advanceDataOnly(const QString& key) = 0;
    virtual void stopcue() = 0;
    virtual void restartcue() = 0;
    virtual void mastersendupdate() = 0;
    virtual void enableMaster() = 0;
    virtual void enableSlave() = 0;
    virtual void disableNetwork() = 0;
};

// External trigger lists window.
class IextTrig {
public:
    virtual ~IextTrig() = default;
    virtual void updateTriglist() = 0;
    virtual void refreshTrigList() = 0;
    virtual void deletecueassign(int16_t& cue) = 0;
    virtual void fillCueNames() = 0;
};

class IclockTrigger {
public:
    virtual ~IclockTrigger() = default;
    virtual void updateFromArray() = 0;
};

// Wave player overview.
class Idslist {
public:
    virtual ~Idslist() = default;
    virtual void updatedslist() = 0;
    virtual void redrawDSlist() = 0;
};

// Live mixer.
class IDSMixer {
public:
    virtual ~IDSMixer() = default;
    virtual void updateMixer() = 0;
    // Moves a strip's fader or pan without running the strip's own handlers.
    virtual void changeFader(int16_t strip, double level) = 0;
    virtual void changePan(int16_t strip, double pan) = 0;
};

// Device and buss remapper.
class IbussRemap {
public:
    virtual ~IbussRemap() = default;
    virtual void mapTest() = 0;
};

// Notepad.
class IComments {
public:
    virtual ~IComments() = default;
    virtual void UpdateComments() = 0;
};

// Operations log.
class IoperationsLog {
public:
    virtual ~IoperationsLog() = default;
    virtual void opEvent(const QString& text) = 0;
};

// Hot cues window.
class Ihotscene {
public:
    virtual ~Ihotscene() = default;
    virtual void HotKeyPress(int16_t keyAscii) = 0;
    virtual void deletecueassign(int16_t& cue) = 0;
    virtual void updatebuttons() = 0;
};

// Cue editor.
class IEdit {
public:
    virtual ~IEdit() = default;
    virtual void buildActNames() = 0;
    // Loads the cue editor, hidden, so its first opening is quick.
    virtual void Preload() = 0;
    virtual void updatePC() = 0;
};

}  // namespace zel
