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

#include "api/isoundengine.h"
#include "audio/engine/busses.h"
#include "audio/engine/levellaw.h"
#include "platform/sound/soundsystem.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel::ZelDSound {

// Every buffer of the engine: pan control, volume control, global focus and
// a precise play cursor.
inline constexpr int kBufferFlags = 0x180C0;
inline constexpr std::size_t kPlaceholderBytes = 10000;
inline constexpr std::size_t kKeepAliveBytes = 15000;
inline constexpr int kKeepAliveSlots = 16;
// A lost device is tried again this long after its loss, then at doubling
// intervals up to the longest: a server that answers again has its devices
// back within about that, plus the time it takes to open them. While the
// look finds no device at all (its server is down: asking costs a refused
// connection) it goes on at the first interval, so a restarted server has
// its devices back as soon as it answers.
inline constexpr int kReopenFirstMs = 250;
inline constexpr int kReopenLongestMs = 1000;
// A PulseAudio or PipeWire server that has run no cycles for this long for a
// device that has something to sound or commands waiting stands still: the
// operator is told (the notice below), well before a start is refused as late.
inline constexpr std::int64_t kServerStillMs = 1500;
inline constexpr char kServerStillNotice[] = "sound-server-still";
// The notice that the sound server has not answered yet (title "Sound").
inline constexpr char kServerAwaitedNotice[] = "sound-server-awaited";
// A server that was waited for lists a device a moment after it answers
// (a sink its session manager or its start-up script adds): the show's
// busses take it for missing only once it has listed devices this long.
inline constexpr std::int64_t kDeviceSettleMs = 2000;

// How the next buffer is made. The format keeps the last value written into
// it (the last loaded file's, or the keep-alive format); all zero at first.
struct BufferDesc {
    int lFlags = kBufferFlags;
    std::size_t lBufferBytes = 0;
    sound::PcmFormat format;
};

// A buss whose device went away while open (its server died, its card was
// unplugged): its players are silent until the device is opened again.
struct LostBuss {
    int16_t buss = 0;
    QString bussName;      // "Buss 2"
    QString description;   // the device's, as it was opened
    std::string identity;  // what it is opened by again
};

// An enumeration running on a helper thread for the reopen watch.
struct DeviceProbe;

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
    // Busses whose device is lost, in the order they were found, and when
    // the next attempt to open them again is due (platform clock, ms).
    std::vector<LostBuss> lostBusses;
    std::int64_t nextReopenMs = 0;
    int reopenDelayMs = kReopenFirstMs;
    std::shared_ptr<DeviceProbe> probe;
    // The server did not answer when the devices were opened: the watch
    // looks for it and, once it has devices, opens them again this way.
    enum class Awaited { Nothing, Primary, Busses } awaited = Awaited::Nothing;
    // When the awaited server was first seen listing devices that the
    // show's busses do not all find (platform clock, ms).
    std::optional<std::int64_t> serverSeenAtMs;
    // Since when the server has listed devices without a break (platform
    // clock, ms), once it was seen listing none or not answering: a server
    // answers a moment before its sinks are there. A server that listed
    // devices at the first look had them all along.
    std::optional<std::int64_t> listedSinceMs;
    bool listingSeen = false;
    // What the notice of a server waited for says while it stands: that the
    // server answers (and lists no output device yet), or that it does not.
    std::optional<bool> awaitedNoticeAnswers;
    // The device-loss notices standing (their keys): taken down once every
    // lost buss plays again, as their promise says.
    QStringList lossNotices;
    // The server was found standing still (its notice raised) and has not run since.
    bool serverStill = false;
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
// The last look at the sound server got its answer in time: false while a
// server that is there has not answered yet (what it lists then is no
// evidence of a missing device).
bool serverAnswered();
// The server answers and has listed devices for kDeviceSettleMs (or since
// the first look): only then is a device it lacks missing.
bool devicesSettled();
// Some present device has exactly this description (case-sensitive);
// "Primary Sound Driver" is the first device.
bool soundDeviceExists(const QString& description);
// Sets state().deviceName to the description of device n (1-based).
void getSoundDeviceName(int16_t device);
// One row of the device report.
struct SoundDeviceRow {
    QString position;  // "n."
    QString description;
    QString number;            // n; 0 for the virtual programming port
    QString identity;          // "VPP" for the virtual programming port
    bool virtualPort = false;  // a view shows its description in blue
};
// The device report: "n." with the description, n and the identity for
// every device, then the virtual programming port row.
std::vector<SoundDeviceRow> listSoundDevices();
// Some player 1..playerCount holds a loaded buffer (playing or paused) on a
// device that is not lost.
bool anyPlayerPlaying();
// Some player 1..playerCount is active, on whatever device.
bool anyPlayerActive();
// Hands what the players were told so far to every open device now, rather
// than at the next turn of the event loop.
void commitDevices();
// One silent looping buffer on every device in use.
void startKeepAliveBuffers();
void clearKeepAliveBuffers();
// A keep-alive buffer starts like a player, so a server that stood still
// as it started had its start refused: it is started again once its
// device's server runs (the device watch asks).
void restartRefusedKeepAlives();
// Program end: every buffer and device of the engine closed.
void releaseSoundRoot();

// ---- Lost devices ----------------------------------------------------------
// A device can go away while open. The engine finds it (lostBussesFound), the
// wave engine stops the players on it and reports it once, the other busses
// play on, a play on its buss does nothing, and reopenLostDevices opens it
// again once it is back. Nothing here opens a box or waits for a server that
// does not answer (only the opening of one that has just answered).

// Busses whose device was found lost since the last call, each listed once
// and logged (the buss and the device named); from then on reopenLostDevices
// tries them.
std::vector<LostBuss> lostBussesFound();
// The device a buss plays on (a virtual buss: the one of the buss it names)
// is lost.
bool bussLost(int16_t buss);
// The player's buffer is on a device that is lost.
bool playerOnLostDevice(int player);
// The player's latest start was refused as late: its device had not carried
// it out in time (its server stood still), so it never sounds.
bool playerStartLate(int player);
// When an attempt is due, and only then: looks for the lost devices (on a
// helper thread where the backend allows it, the answer taken at a later
// call) and opens again each one that is present, with placeholders for the
// idle players whose buffers were lost and its keep-alive buffer. Returns
// the busses that play again; the others are tried later, less often.
std::vector<LostBuss> reopenLostDevices();
// When the devices were opened while the sound server did not answer, and
// only when an attempt is due: looks for its devices (on a helper thread
// where the backend allows it) and, once there are some (for a show's
// busses: once they are all there, or the server has listed devices for
// kDeviceSettleMs), returns how the devices are to be opened again
// (initDirectSound or reInitSoundDevices); Awaited::Nothing until then.
EngineState::Awaited serverBack();
// Opens the devices again as they were to be opened when the server did
// not answer; logged. A show's busses go through the main window's device
// set-up of a show just read (its re-mapper for devices the server does not
// have). Not from a time-critical handler: post it.
void reopenAfterServerBack(EngineState::Awaited how);

// ---- A server that stands still ----------------------------------------------
// Whether a PulseAudio or PipeWire server now stands still for some open
// device, when that changed since the last call (a JACK server is watched
// by its backend); never waits for the server.
std::optional<bool> serverStillChanged();
// Raises the one notice that the server stands still (title "Sound and
// MIDI"), or takes it down again. Never from a time-critical handler: post it.
void showServerStill(bool still);

// The box text naming the busses and devices lost.
QString lostDevicesText(const std::vector<LostBuss>& lost);
// The notice (title "Zel DirectSound"), beside the show and never taking its
// keys; one stands until every lost buss plays again (or the operator has
// seen it). Never from a time-critical handler: post it.
void showDeviceLoss(const QString& text);
// Takes the device-loss notices down: every lost buss plays again.
void withdrawDeviceLoss();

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
// Sets every active player's volume again from its kept attenuation, below
// the present system level (after the system level moved).
void reapplyPlayerLevels();
// Restores the system level without touching players (at program end).
void clearOutputMute();

}  // namespace zel::ZelDSound
