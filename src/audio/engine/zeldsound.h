#pragma once
// The sound engine's device layer and output levels (module ZelDSound): the
// show's output busses opened on the machine's sound devices, one buffer per
// wave player so that every later operation finds one, the optional silent
// keep-alive buffers, and each player's level, pan and the output mute.
//
// Everything runs on the UI thread. The sound system is the platform's
// (platform().sound()); its device list is fetched afresh by every routine
// that reads it, so counts, numbers and descriptions are always the
// machine's current ones.

#include "api/soundengine.h"
#include "audio/engine/busses.h"
#include "audio/engine/levellaw.h"
#include "platform/sound/soundsystem.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel::ZelDSound {

// Every buffer of the engine: pan control, volume control, global focus and
// a precise play cursor.
inline constexpr int kBufferFlags = 0x180C0;
inline constexpr std::size_t kPlaceholderBytes = 10000;
inline constexpr std::size_t kKeepAliveBytes = 15000;
inline constexpr int kKeepAliveSlots = 16;

// How the next buffer is made. The format keeps the last value written into
// it (the last loaded file's, or the keep-alive format); all zero at first.
struct BufferDesc {
    int lFlags = kBufferFlags;
    std::size_t lBufferBytes = 0;
    sound::PcmFormat format;
};

struct EngineState {
    // One device per buss number (0..upper bound of the buss table); element
    // 0, the spare and every virtual buss stay empty.
    std::vector<std::unique_ptr<sound::SoundDevice>> dsDevices;
    // Buss numbers whose device is open, in buss order, after an empty element 0.
    std::vector<int16_t> devicesInUse = std::vector<int16_t>(1, 0);
    // One buffer per player 0..playerCount (0 stays empty).
    std::vector<std::unique_ptr<sound::SoundBuffer>> playerBuffers;
    // Slots 1..16: one silent looping buffer per buss in use.
    std::array<std::unique_ptr<sound::SoundBuffer>, kKeepAliveSlots + 1> keepAliveBuffers;
    BufferDesc bufferDesc;
    // What getSoundDeviceName found.
    QString deviceName;
    // 1.0 while the outputs are not muted; while muted, the system level to
    // return to (a system level of +1 dB never occurs).
    double savedMasterLevel = 1.0;
    // The engine has an open device and can play.
    bool available = false;
};

EngineState& state();
// The engine has an open device and can play (ISoundEngine::dsAvailable).
inline bool dsAvailable() { return state().available; }
// Where the engine announces whether the players can play
// (ISoundEngine::events); the main window's WavPlayer items follow it.
SoundEngineEvents& events();
// The player's buffer; throws when the player has none.
sound::SoundBuffer& playerBuffer(int player);

// ---- Devices and busses ----------------------------------------------------

// Start-up on the first device as buss 1 "Primary Sound Driver". With no
// device the engine stays unavailable and announces so (the "&WavPlayer" and
// "WavPlayer &Files" menus are disabled), without a box. A failure shows
// "Failure in Primary Sound Driver: ..." (title "Zel DirectSound"). Both
// (re)initialisations first stop and disarm every player that runs, and keep
// the output mute.
void initDirectSound();
// Opens every buss of newBussTable: -1 on success; 0 with no device or no
// buss (the engine becomes unavailable, the WavPlayer and overview windows
// are hidden and it announces them closed); otherwise the number of the buss
// being opened when opening failed (one past the last buss when the failure
// came after them). No box: the caller reports it and, on -1 only, copies
// newBussTable into bussTable. Each buss opens the device its stored
// description names when present, else the device of its stored number;
// the entry is then set to that device's description and number, and to its
// identity only when the buss moved to another device or had none.
int16_t reInitSoundDevices();
// Busses of newBussTable with a device of their own whose description names
// no present device; -1 when none.
int16_t countMissingDevices();
// Some present device has exactly this description (case-sensitive);
// "Primary Sound Driver" is the first device.
bool soundDeviceExists(const QString& description);
// Sets state().deviceName to the description of device n (1-based).
void getSoundDeviceName(int16_t device);
// One row of the device report.
struct SoundDeviceRow {
    QString position;     // "n."
    QString description;
    QString number;       // n; 0 for the virtual programming port
    QString identity;     // "VPP" for the virtual programming port
    bool virtualPort = false;  // a view shows its description in blue
};
// The device report: "n." with the description, n and the identity for
// every device, then the virtual programming port row.
std::vector<SoundDeviceRow> listSoundDevices();
// Some player 1..playerCount holds a loaded buffer (playing or paused).
bool anyPlayerPlaying();
// One silent looping buffer on every device in use.
void startKeepAliveBuffers();
void clearKeepAliveBuffers();
// Program end: every buffer and device of the engine closed.
void releaseSoundRoot();

// ---- Levels, pans and the output mute --------------------------------------

// Keeps the attenuation and sets the player's volume to the system level
// minus it (floored at -100 dB). With the engine unavailable it only hides
// the WavPlayer window (its shown flag stays).
void setPlayerLevel(double attenuation, int player);
// Sets the player's buffer pan by the pan law (-100..100).
void setPlayerPan(int16_t pan, int player);
// The buffer's pan in pan units, as setPlayerPan set it (full pans read +-100).
float getPlayerPan(int player);
// The player's level as a fader position.
double getPlayerLevel(int player);
// Minus the player's attenuation, in dB.
double getPlayerVolumeDB(int player);
bool outputsMuted();
// Silences every active player; the system level is kept to return to.
void muteOutputs();
// Restores the system level and every active player's volume.
void unmuteOutputs();
// Restores the system level without touching players (at program end).
void clearOutputMute();

}  // namespace zel::ZelDSound
