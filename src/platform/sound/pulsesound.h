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
// report: its read index, moved on by the time since the report (or the
// stream's clock, when further: a sink that woke late catches up at once)
// and the transport time, plus the most the sink was seen to read ahead of
// what it sounds, plus a landing margin that follows the measured time of
// our own write (landingMarginUsec; ZEL_PULSE_REWRITE_MS, 2 ms, until the
// first report); the commands take effect at that very
// frame. Commands go out at the end of the queue
// (a queue late) only when no such frame is found (QueueCommands). The
// device's main loop, which places them, runs real time where the process
// may (as the server's sink threads do on a desktop). The deep queue must not make the sink's own
// buffer deep too (what the sink holds can no longer be overwritten): the
// stream asks for early requests of ZEL_PULSE_PERIOD_MS (5 ms), which is the
// latency the sink is then asked for, while the queue stays deep.
// While nothing plays the queue is not kept up (IdleFeed, below): no silence
// is mixed or written, and once the queue has run dry the server stops
// asking for more, so an idle device costs next to nothing. A play on a dry
// queue needs no re-mix: it goes out at once at the end of the empty queue,
// after as much silence as the sink was seen to read ahead while the stream
// played and the margin, and waits there in the server's prebuffer until the
// server has answered a request sent after it; our trigger then starts it,
// and the server asks for the rest of the deep queue. A server that stands
// still takes such a write whenever it goes on, and would sound it at once:
// held, it sounds nothing, and a server that has not answered for
// Mixer::kLateStartNs is told to drop it, and its starts are refused as late
// (the mixer goes back to before it). The place over a queue allows for the longest
// transport time of the latest reports, not only the last one's.
// ZEL_PULSE_REWRITE_MS=0 turns re-mixing off: the queue is then the delay,
// ZEL_PULSE_LATENCY_MS (then 8 ms by default) must be small and the sink's
// share of it is left to the server.

#include "platform/sound/outputpairs.h"
#include "platform/sound/soundsystem.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace zel::sound {

class PulseSystem : public SoundSystem {
public:
    // server: a PulseAudio server address; empty for the usual one (PULSE_SERVER, the session's).
    explicit PulseSystem(std::string server = {}) : server_(std::move(server)) {}
    std::string backendName() const override { return "pulse"; }
    // Default sink first, the others in order of their names.
    std::vector<DeviceInfo> enumerate() override;
    // An open that finds no server throws ServerUnanswered.
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override;
    // False once a look found no server to connect to (none runs yet: a
    // desktop's server starts with the login, maybe after the program), until
    // one connects again: it is waited for as one that is slow, never taken
    // for a machine without the devices.
    bool answered() const override { return reached_->load(std::memory_order_acquire); }
    // A connection attempt to a server that hangs waits for its timeout:
    // it may run on a helper thread (each call has its own main loop).
    std::function<std::vector<DeviceInfo>()> detachedEnumeration() const override {
        return [server = server_] { return PulseSystem(server).enumerate(); };
    }

private:
    const char* server() const { return server_.empty() ? nullptr : server_.c_str(); }
    std::vector<OutputPair> pairs();
    std::string server_;
    // The last look connected to a server (looks may run on helper threads).
    std::shared_ptr<std::atomic<bool>> reached_ = std::make_shared<std::atomic<bool>>(true);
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
    int latencyMs = 200;  // the amount queued at the server
    int rewriteMs = 2;    // landing margin until one is measured (landingMarginUsec); 0: never overwrite
    int periodMs = 5;     // early requests of this size (the sink's latency); 0: the server splits latencyMs
};
PulseQueue pulseQueue();

// A timing report of a playback stream, in the stream's frames.
struct PulseReport {
    std::int64_t sounding = 0;  // the frame sounding when the server reported (read index less the sink's latency)
    std::uint64_t ageUsec = 0;  // since then
    std::uint64_t transportUsec = 0;  // the time a message takes to the server
};
// The first frame of the queue that a write sent now can still change.
// The server reads the queue ahead of the sounding frame (now: the reported
// one moved on by the report's age, or heard, the stream's clock, when that
// is further) by at most sinkLeadUsec; the write reaches it a transport time
// later; marginUsec covers the server's own scheduling.
std::int64_t firstChangeableFrame(const PulseReport& report, std::int64_t heard, std::uint64_t sinkLeadUsec,
                                  std::uint64_t marginUsec, int rate);

// The landing margin: how far past the sink's lead and the transport time
// already allowed for (the most the latest reports showed, which is the
// server's measured jitter: a slower write than that is a stall none of them
// saw) a start is placed over a queue, or how much silence beyond the sink's
// lead goes before it on a queue that ran dry. It follows what was measured
// rather than a fixed figure: the longest of the latest placements' own
// writes (from finding the place to the write sent), plus
// kMinLandingMarginUsec for what no report shows: the server's scheduling (a
// stall of its main thread after the place was found delays the write past
// it), and the sink's lead, which the reports sample at random points of its
// blocks and so may catch short of its top. On a null sink a floor of 300 us
// lost a few frames of two starts in a thousand on a quiet machine, 600 us
// half a millisecond of one in a thousand with a busy loop on every core.
// Unknown (no report yet): fallbackUsec. A stalled write counts up to
// kMaxLandingMarginUsec.
inline constexpr std::uint64_t kMinLandingMarginUsec = 1000;
inline constexpr std::uint64_t kMaxLandingMarginUsec = 20000;
// On a queue that ran dry the server starts the write from where the sink
// plays when it takes it: neither the transport nor our write moves the
// start, so only the sink's lead (allowed for apart) and the floor count.
struct LandingHistory {
    int reports = 0;                            // timing reports in so far
    const std::uint64_t* writesUsec = nullptr;  // the latest placements' writes
    int writes = 0;
    bool dry = false;  // a start on a queue that ran dry
};
std::uint64_t landingMarginUsec(const LandingHistory& history, std::uint64_t fallbackUsec);

}  // namespace zel::sound

namespace zel::sound {

// When the commands a deep queue's re-mix waits for are carried out at the
// end of the queue instead (a whole queue late): only by a decision (no
// answer in time, no request sent, no usable answer or nothing queued past
// the changeable frame), never because a write came before their wake.
class QueueCommands {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kAnswerTimeout = std::chrono::milliseconds(250);

    // Whether to ask the server where it is: commands wait and no request is out.
    bool shouldAsk(bool pending) const { return pending && !asking_; }
    // The request was sent (or could not be).
    void asked(bool sent, Clock::time_point now) {
        if (!sent) {
            carryAtEnd_ = true;
            return;
        }
        asking_ = true;
        askedAt_ = now;
    }
    // The answer came: placed, whether it had the commands carried out over what is queued.
    void answered(bool placed) {
        asking_ = false;
        carryAtEnd_ = !placed;
    }
    // A write is due: whether it carries the waiting commands out at its start.
    bool writeCarries(Clock::time_point now) {
        if (asking_ && now - askedAt_ > kAnswerTimeout) {
            // No answer: rather late than held back for good.
            asking_ = false;
            carryAtEnd_ = true;
        }
        const bool carry = carryAtEnd_;
        carryAtEnd_ = false;
        return carry;
    }

private:
    bool asking_ = false;      // a timing request is on its way
    bool carryAtEnd_ = false;  // the next write carries waiting commands out
    Clock::time_point askedAt_;
};

// Whether a stream is fed while nothing plays. A queue of silence is not
// kept up: nothing is mixed or written and the server, once the queue has run
// dry, stops asking, so an idle device costs next to nothing. A stream that
// has run dry (or never had anything) takes the next play's audio at the end
// of its empty queue at once, and the server starts it from its first frame
// on our trigger: that play needs no timing request and cannot lose its start.
class IdleFeed {
public:
    // A write is due; silent: nothing plays and no command waits. False:
    // leave the queue to run dry.
    bool feeds(bool silent) {
        if (silent) {
            idle_ = true;
            return false;
        }
        fed();
        return true;
    }
    // Audio was written.
    void fed() { idle_ = dry_ = false; }
    // The server found the queue empty: true when that is a dropout, not a
    // queue left to run dry.
    bool underflow() {
        if (!idle_) return true;
        dry_ = true;
        return false;
    }
    // Waiting commands are written at once at the end of the queue, which is empty.
    bool dry() const { return dry_; }
    // What was written was dropped from the queue before it was read.
    void takenBack() { idle_ = dry_ = true; }

private:
    bool idle_ = true;  // a new stream holds nothing
    bool dry_ = true;
};

}  // namespace zel::sound
