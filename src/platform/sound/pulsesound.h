#pragma once
// PulseAudio backend (also serves PipeWire desktops through their pulse
// server): devices are the sinks (each stereo pair of a multichannel sink
// its own device, see outputpairs.h), one playback stream per open device, kept
// running while the device is open and fed from the mixer in the stream's
// write callback.
//
// A play must be heard at once, yet a loaded machine stalls the server or
// this program for tens of milliseconds now and then. By default the stream
// keeps a deep queue (ZEL_PULSE_LATENCY_MS, 200 ms; at most 400 ms, below), and each batch of
// commands (play, stop, level, position) wakes the stream's thread, which
// asks the server where it is and mixes again from the first frame the
// server has not yet taken from the queue, overwriting what is queued from
// there: the change is heard within a few milliseconds and a stall shorter
// than the queue causes no dropout. That frame is bounded from the server's
// report: its read index, moved on by the time since the report and the
// transport time, plus the most the sink was seen to read ahead of what it
// sounds, plus a margin for the server's own scheduling
// (ZEL_PULSE_REWRITE_MS, 2 ms). The deep queue must not make the sink's own
// buffer deep too (what the sink holds can no longer be overwritten): the
// stream asks for early requests of ZEL_PULSE_PERIOD_MS (5 ms), which is the
// latency the sink is then asked for, while the queue stays deep.
// ZEL_PULSE_REWRITE_MS=0 turns re-mixing off: the queue is then the delay,
// ZEL_PULSE_LATENCY_MS (then 8 ms by default) must be small and the sink's
// share of it is left to the server.

#include "platform/sound/outputpairs.h"
#include "platform/sound/soundsystem.h"

namespace zel::sound {

class PulseSystem : public SoundSystem {
public:
    // server: a PulseAudio server address; empty for the usual one (PULSE_SERVER, the session's).
    explicit PulseSystem(std::string server = {}) : server_(std::move(server)) {}
    std::string backendName() const override { return "pulse"; }
    // Default sink first, the others in order of their names.
    std::vector<DeviceInfo> enumerate() override;
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override;
    // A connection attempt to a server that hangs waits for its timeout:
    // it may run on a helper thread (each call has its own main loop).
    std::function<std::vector<DeviceInfo>()> detachedEnumeration() const override {
        return [server = server_] { return PulseSystem(server).enumerate(); };
    }

private:
    const char* server() const { return server_.empty() ? nullptr : server_.c_str(); }
    std::vector<OutputPair> pairs();
    std::string server_;
};

// The deepest queue ZEL_PULSE_LATENCY_MS may set; deeper settings are cut
// to it. The mixer reads a player's buffer up to the queue ahead of the
// heard cursor, while the wave players' stream service refills a half of
// that one-second buffer only once the heard cursor has left it, at its next
// 30 ms tick: the mixer comes back to a half 500 ms - queue after the cursor
// left it. At 400 ms the refill has 100 ms, 70 ms after a tick on time, so
// one late tick still refills it first; a deeper queue would have the mixer
// replay the stale half second.
inline constexpr int kMaxPulseLatencyMs = 400;

// How new PulseAudio devices queue their audio, from the environment.
struct PulseQueue {
    int latencyMs = 200; // the amount queued at the server
    int rewriteMs = 2;   // margin beyond where the server may have read; 0: never overwrite
    int periodMs = 5;    // early requests of this size (the sink's latency); 0: the server splits latencyMs
};
PulseQueue pulseQueue();

}  // namespace zel::sound
