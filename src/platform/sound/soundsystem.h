#pragma once
// The sound system: device enumeration, device objects (one per output buss)
// and the sound buffers that play on them. Every call comes from the UI
// thread and none waits for the audio thread.
//
// Starting together: commands (play, stop, position, level) issued one after
// another without returning to the event loop are handed to the audio thread
// as one batch, at the next turn of the event loop (or at commit()), so plays
// issued back to back start in the same mix period at the same sample.

#include "platform/sound/mixer.h"
#include "platform/sound/soundtypes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace zel {
class Clock;
}

namespace zel::sound {

class SoundDevice;

// State shared between a device, its buffers and its backend's audio thread.
class DeviceCore {
public:
    explicit DeviceCore(int sampleRate);
    ~DeviceCore();

    Mixer& mixer() { return mixer_; }
    // Set by the backend: the device has gone (server gone, sink removed).
    void markLost() { lost_.store(true, std::memory_order_release); }
    bool lost() const { return lost_.load(std::memory_order_acquire); }
    // Set by the backend once its audio thread will never render again.
    void markStopped() { stopped_.store(true, std::memory_order_release); }
    // Set by a backend that acts on each batch of commands at once: called on
    // the UI thread after every publish; it must not block.
    void setCommitHook(void (*hook)(void*), void* context) {
        hook_ = hook;
        hookContext_ = context;
    }
    // Set by a backend that stops rendering while nothing may sound: called
    // on the UI thread when a buffer that held only silence is written
    // sound (no command comes with it); it must not block.
    void setSoundHook(void (*hook)(void*), void* context) {
        soundHook_ = hook;
        soundHookContext_ = context;
    }
    void gotSound() {
        if (soundHook_) soundHook_(soundHookContext_);
    }
    // Audio thread: the server found the device's queue empty.
    void noteUnderrun() { underruns_.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    // Audio thread: a cycle of the server ran for this device (a plain clock read: real-time safe).
    void noteCycle() {
        lastCycle_.store(monotonicNs(), std::memory_order_relaxed);
        dueSince_.store(0, std::memory_order_relaxed);
    }
    // Audio thread: the server has been handed something to sound at sinceNs
    // (monotonic clock) that it has not yet come to: cycles are due from
    // then (or from an earlier such time) until the next one runs, whatever
    // became of it meanwhile.
    void noteDue(std::int64_t sinceNs) {
        if (dueSince_.load(std::memory_order_relaxed) == 0) dueSince_.store(sinceNs, std::memory_order_relaxed);
    }
    // When the latest cycle ran, on the monotonic clock in nanoseconds (0: none yet).
    std::int64_t lastCycleNs() const { return lastCycle_.load(std::memory_order_relaxed); }
    // UI thread: the server should be running cycles for this device (it
    // has something to sound, or commands wait to be carried out) and has
    // run none for longer than stillNs up to nowNs (monotonic clock). A
    // device that stopped its cycles by design while nothing may sound
    // (setSoundHook) does not stand still.
    bool standsStill(std::int64_t nowNs, std::int64_t stillNs) const;

    // Where the latest batch of commands is on its way to the server, on the
    // monotonic clock in nanoseconds (0: not yet), for the benchmarks that
    // split a GO's delay: handed to the audio side (commit, UI thread), the
    // backend's thread woken for it, and its commands carried out into what
    // the server takes (written over a queue, or rendered in a cycle).
    struct Trace {
        std::int64_t committed = 0;
        std::int64_t woke = 0;
        std::int64_t placed = 0;
        // Written over a queue: how far ahead of the sounding frame the
        // commands were placed, and how long their write took to go out
        // after that place was found, in microseconds (0: not known).
        std::int64_t aheadUsec = 0;
        std::int64_t writeUsec = 0;
    };
    Trace trace() const {
        return {committed_.load(std::memory_order_relaxed), woke_.load(std::memory_order_relaxed),
                placed_.load(std::memory_order_relaxed), aheadUsec_.load(std::memory_order_relaxed),
                writeUsec_.load(std::memory_order_relaxed)};
    }
    // Backend threads: the stages after commit (a plain clock read: real-time safe).
    void noteWoke() { woke_.store(monotonicNs(), std::memory_order_relaxed); }
    void notePlaced() { placed_.store(monotonicNs(), std::memory_order_relaxed); }
    void notePlacement(std::int64_t aheadUsec, std::int64_t writeUsec) {
        aheadUsec_.store(aheadUsec, std::memory_order_relaxed);
        writeUsec_.store(writeUsec, std::memory_order_relaxed);
    }
    static std::int64_t monotonicNs();
    // The clock a start's lateness is judged by, on both sides: the
    // monotonic clock, or the one set (tests of the offline backend; set
    // before anything plays, and real-time safe to read).
    void setClock(const Clock* clock);
    std::int64_t nowNs() const;

    // UI thread: queue bookkeeping.
    int allocateSlot();
    void releaseSlot(int slot, std::shared_ptr<BufferMemory> memory);
    std::uint32_t nextGeneration() { return ++generation_; }
    // Queued a command: make sure it is published at the next event-loop turn.
    void queued(std::uint64_t seq);
    void commit();
    void reclaim();

private:
    struct Grave {
        std::uint64_t seq;
        std::shared_ptr<BufferMemory> memory;
    };
    Mixer mixer_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<std::int64_t> lastCycle_{0};
    std::atomic<std::int64_t> dueSince_{0};
    std::int64_t waitingSince_ = 0;  // UI thread: the commit that found no command waiting
    std::atomic<std::int64_t> committed_{0}, woke_{0}, placed_{0}, aheadUsec_{0}, writeUsec_{0};
    void (*hook_)(void*) = nullptr;
    void* hookContext_ = nullptr;
    void (*soundHook_)(void*) = nullptr;
    void* soundHookContext_ = nullptr;
    const Clock* clock_ = nullptr;
    std::vector<int> freeSlots_;
    std::vector<Grave> graveyard_;
    std::uint32_t generation_ = 0;
    bool commitPending_ = false;
    std::unique_ptr<QObject> commitContext_;
};

// A block of PCM audio on a device: play once or looping, stop, cursor,
// volume and pan. Releasing (destroying) it stops it.
class SoundBuffer {
public:
    SoundBuffer(std::shared_ptr<DeviceCore> core, std::size_t bytes, const PcmFormat& format);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    std::size_t size() const { return memory_->bytes.size(); }
    const PcmFormat& format() const { return memory_->format; }

    // Copies bytes into the buffer at a byte offset; callers write only into
    // the part the play cursor has left while the buffer plays.
    void write(std::size_t offset, const void* data, std::size_t bytes);
    // Plays from the cursor, wrapping at the end when looping, else stopping
    // there (with the cursor back at 0). Harmless while already playing.
    void play(bool looping);
    // Stops; the cursor stays.
    void stop();
    // The latest stop has been carried out and the device has sounded up to
    // it: the cursor now stands where the sound stopped.
    bool stopHeard() const;
    // 0 when stopped (also after playing once to the end, when the device
    // is lost, or when the start was refused as late); otherwise
    // kStatusPlaying, with kStatusLooping when looping.
    int status() const;
    // The latest play was refused as late: the device had not carried it
    // out Mixer::kLateStartNs after it was handed over (its server stood
    // still), so it never sounds. Judged now, on the device's clock.
    bool startRefusedLate();
    // The latest play has been carried out by the device (or was a play of
    // a buffer that played). A device may still take it back and refuse it
    // as late (PulseAudio, a write to a stream that had run dry, while its
    // server has not yet shown that it runs): only startRefusedLate() tells.
    bool startCarriedOut() const;
    // The play cursor as a byte offset (a whole number of frames).
    std::size_t position() const;
    void setPosition(std::size_t byteOffset);
    // Hundredths of a decibel, -10000 (silent) to 0; read back as set.
    void setVolume(int volume);
    int volume() const { return volume_; }
    // -10000 (left only) to 10000 (right only); read back as set.
    void setPan(int pan);
    int pan() const { return pan_; }
    // The device it plays on has gone (server gone, sink removed): it is silent for good.
    bool lost() const { return core_->lost(); }

private:
    void send(std::uint64_t seq);

    std::shared_ptr<DeviceCore> core_;
    std::shared_ptr<BufferMemory> memory_;
    int slot_ = -1;
    int volume_ = 0;
    int pan_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    std::uint32_t generation_ = 0;
    std::uint64_t positionSeq_ = 0;   // last command that set the cursor
    std::uint64_t stopSeq_ = 0;       // the latest stop
    std::size_t positionSet_ = 0;
};

// One open output device: a buss's way to the speakers.
class SoundDevice {
public:
    virtual ~SoundDevice();

    const DeviceInfo& info() const { return info_; }
    // Who opened it, when not a buss of the wave players (createDeviceFor):
    // "media player"; empty for a buss.
    const std::string& user() const { return user_; }
    // The device's name with its user after it, "Zel PipeWire A (media
    // player)": what the log calls this stream of it.
    std::string shownName() const { return user_.empty() ? info_.description : info_.description + " (" + user_ + ")"; }
    int sampleRate() const { return core_->mixer().sampleRate(); }
    // Kept for the engine's call order; there is nothing to co-operate with.
    void setCooperativeLevel() {}
    // A new stopped buffer with its cursor at 0. Throws SoundError when the
    // device refuses the format or the device is lost.
    std::unique_ptr<SoundBuffer> createBuffer(std::size_t bytes, const PcmFormat& format);
    // The device went away while open: its buffers are silent; open it anew.
    bool lost() const { return core_->lost(); }
    // Hands every queued command to the audio thread now.
    void commit() { core_->commit(); }
    // Frames rendered so far (diagnostics and tests).
    std::uint64_t framesRendered() const { return core_->mixer().framesRendered(); }
    // Times the server found nothing to play: each one a dropout (diagnostics and tests).
    std::uint64_t underruns() const { return core_->underruns(); }
    // Where the latest batch of commands is on its way (benchmarks).
    DeviceCore::Trace trace() const { return core_->trace(); }
    // Its server should run cycles for it and has run none for stillNs (DeviceCore::standsStill).
    bool standsStill(std::int64_t nowNs, std::int64_t stillNs) const { return core_->standsStill(nowNs, stillNs); }

protected:
    SoundDevice(DeviceInfo info, int sampleRate, std::string user = {});
    // Whether this device plays the format; the base accepts formatSupported().
    virtual bool accepts(const PcmFormat& format) const;
    std::shared_ptr<DeviceCore> core_;

private:
    DeviceInfo info_;
    std::string user_;
};

// The formats every device accepts: 8 or 16 bits, 1 to 8 channels, 1 kHz to
// 384 kHz; or the all-zero placeholder format.
bool formatSupported(const PcmFormat& format);

class SoundSystem {
public:
    virtual ~SoundSystem();
    virtual std::string backendName() const = 0;
    // The output devices now present, fetched afresh on every call; the first
    // is the default output. Empty when no server is reachable.
    virtual std::vector<DeviceInfo> enumerate() = 0;
    // Opens a device by its identity text; throws SoundError when it cannot.
    virtual std::unique_ptr<SoundDevice> createDevice(const std::string& identity) = 0;
    // The same for a user other than the wave players' busses ("media
    // player"): the device's stream, and what the log says of it, carry the
    // user after the device's name (SoundDevice::shownName), so that two
    // streams of the program on one device are told apart. A backend that
    // names no streams opens it as createDevice does.
    virtual std::unique_ptr<SoundDevice> createDeviceFor(const std::string& identity, const std::string& user) {
        static_cast<void>(user);
        return createDevice(identity);
    }
    // The same enumeration as a call of its own, sharing nothing with this
    // object, that may run on any thread: a watcher asks it whether a server
    // that went away is back without the UI thread waiting for a server
    // that does not answer. Empty when the backend's enumeration must stay
    // on the caller's thread (then it returns at once when no server is there).
    virtual std::function<std::vector<DeviceInfo>()> detachedEnumeration() const { return {}; }
    // False when the last enumeration or open found a server that did not
    // answer in time (withDeadline): no devices for now, but a server to
    // look for again.
    virtual bool answered() const { return true; }
};

// A backend whose enumeration and opening of a device run on a thread of
// their own, the caller waiting for them no longer than deadline (five times
// that for an open, which takes a server longer): a server
// that is stopped or hung answers nothing, and its library waits for it for
// as long as it hangs. A server that does not answer in time counts as
// absent for that call (no devices; an open fails), logged once until it
// answers again; while that call still waits for it, later ones do not
// start another and count it absent at once, for a few seconds: a call that
// never returns holds up none after that. An open the server has not
// finished by the deadline goes on: the device it brings is what the next
// call for that device returns, and none opens it twice meanwhile.
std::unique_ptr<SoundSystem> withDeadline(std::unique_ptr<SoundSystem> backend, std::chrono::milliseconds deadline);
// The deadline of the program's sound systems: 1000 ms, or ZEL_SOUND_DEADLINE_MS.
std::chrono::milliseconds soundDeadline();

// The backend named by name ("pipewire", "pulse", "jack" or "offline"); an
// empty name takes ZEL_SOUND_BACKEND from the environment, and without it the
// first server that answers: PipeWire, PulseAudio, JACK (PulseAudio when none does).
// The real backends come withDeadline(soundDeadline()).
std::unique_ptr<SoundSystem> createSoundSystem(const std::string& name = {});

}  // namespace zel::sound
