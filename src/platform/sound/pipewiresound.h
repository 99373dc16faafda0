#pragma once
// PipeWire backend: devices are the audio sinks (each stereo pair of a
// multichannel sink its own device, see outputpairs.h), default sink first,
// the others in order of their names. Each open device is a playback stream
// of its own, on a thread loop of its own, targeted at its sink and never
// moved elsewhere; the mixer runs in the stream's process callback on its
// data thread, so the stream holds no queue beyond one quantum and a batch of
// commands is heard from the next cycle on (the next one that will be heard
// whole: a cycle the data thread is late for starts nothing new).
//
// The stream asks the graph for a small quantum: the graph runs at the
// smallest quantum its streams ask for, so this bounds the delay from a GO to
// the sound. That delay is about two and a half quanta: half a cycle's wait on
// average, the cycle that renders it, and the sink, which as the graph's
// driver takes at the start of a cycle what the one before rendered (plus
// what the device itself queues). The data thread runs real time where the
// system grants it (RTKit, or the process's own rights), and then the stream
// starts at 128 frames; where it is refused, the thread runs at normal
// priority and misses far more cycles under load, so it starts at 256 and the
// log says so, once per device opened. ZEL_PIPEWIRE_QUANTUM (16 to 8192
// frames) sets the first quantum whatever the priority.
//
// A cycle the data thread misses is a lost quantum: a gap in the sound, or a
// cut start. What the machine sustains is not known in advance, so the quantum
// follows a load that lasts, not a lone miss (a page fault, the start): the
// device's loop thread looks at the underruns every kQuantumCheckMs, doubles
// the quantum it asks for when two checks in a row saw some, or when misses
// recur within seconds while sound plays, and halves it
// again after a quiet time that doubles with each failure of the smaller
// quantum, once nothing sounds (QuantumSteps), each step said in the log. It
// never goes below the first quantum (so never below what
// ZEL_PIPEWIRE_QUANTUM asks).
//
// A miss is a hole in what the sink took, seen in the graph's clock
// (CycleLedger): cycles the graph ran without calling the stream, or a
// cycle whose buffer the stream handed over after the next one was due. One
// hole however many cycles in a row it lasts. Each is counted with the
// device's underruns, and those heard while sound played are told in the
// log, the first at once, then at most every ten seconds, with the longest
// one's length when it was a break. A graph that ran no cycle at all for a
// while (its server stood still) is no miss: it is one outage, told on its
// own, whatever its catching up afterwards costs.
//
// A stream that has played nothing for kIdleAfterMs (a silent keep-alive
// buffer plays nothing) leaves the graph's cycles (it is made inactive), so an
// idle device costs next to nothing: the data thread is no longer woken for
// every quantum. The next batch of commands (or sound written into a buffer
// that held only silence) wakes the device's loop thread, which makes it
// active again; the commands are carried out in its first cycle, as in any
// other.
//
// A stream on a pair of a multichannel sink has all the sink's channels, in
// its layout, with silence outside the pair, so nothing is remixed on the way.

#include "platform/sound/soundsystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace zel::sound {

class PipeWireSystem : public SoundSystem {
public:
    // remote: a PipeWire socket, a path or a name in the runtime folder;
    // empty for the usual one (PIPEWIRE_REMOTE, else pipewire-0).
    explicit PipeWireSystem(std::string remote = {});
    std::string backendName() const override { return "pipewire"; }
    std::vector<DeviceInfo> enumerate() override;
    std::unique_ptr<SoundDevice> createDevice(const std::string& identity) override;
    // The stream is named "Zel <user>" (a buss's "Zel buss"), and the log
    // names the device with the user after it.
    std::unique_ptr<SoundDevice> createDeviceFor(const std::string& identity, const std::string& user) override;
    // Each call a session of its own: it may run on a helper thread.
    std::function<std::vector<DeviceInfo>()> detachedEnumeration() const override;
    // False once a look found no server to connect to, or one with neither
    // sinks nor a session manager yet (a desktop's server and its session
    // manager start with the login, maybe after the program), until a look
    // finds it so: it is waited for as one that is slow, never taken for a
    // machine without the devices. An open that finds no server throws
    // ServerUnanswered.
    bool answered() const override { return reached_->load(std::memory_order_acquire); }

private:
    // linkingOnly: nothing until a session manager runs. reached, when
    // given: whether the server answered as above.
    static std::vector<DeviceInfo> devices(const std::string& remote, bool linkingOnly,
                                           std::atomic<bool>* reached = nullptr);
    std::string remote_;
    // The last look found the server (looks may run on helper threads).
    std::shared_ptr<std::atomic<bool>> reached_ = std::make_shared<std::atomic<bool>>(true);
};

// Whether a PipeWire server accepts connections on its socket (remote as
// above). Cheap: a socket connect, no PipeWire session.
bool pipewireAnswers(const std::string& remote = {});

// ZEL_PIPEWIRE_QUANTUM's quantum; 0 when it is not set (or out of range).
int explicitPipewireQuantum();

// The first quantum a stream asks for: explicitQuantum when not 0, else 128
// when its data thread runs on a real-time scheduling policy
// (dataThreadPolicy: SCHED_FIFO, SCHED_RR) and 256 when not (SCHED_OTHER,
// SCHED_BATCH, SCHED_IDLE, or -1: unknown).
int pipewireQuantum(int dataThreadPolicy, int explicitQuantum);

// How often an open stream's underruns are looked at.
inline constexpr int kQuantumCheckMs = 250;

// How long a stream plays nothing before it leaves the graph's cycles.
inline constexpr int kIdleAfterMs = 1000;

// The graph's cycles as one stream's data thread sees them: which the sink
// took without this stream's sound (holes), and when the graph ran no cycle
// at all for a while (an outage). Real-time safe: no allocation, no lock.
//
// Each call for a cycle is given the graph's clock at the cycle (frames), the
// cycle's size, when the graph's driver began it and when the call began; the
// next cycle is due one cycle after the driver began this one. A cycle
// follows the last one by the last one's size exactly (the graph's quantum may
// change in between: another stream, or this one stepping), so the clock
// coming later than that by more than half the smaller of the two cycles
// means cycles went by without the stream (however small they were): a hole.
// A buffer handed over after the next cycle was due missed its own cycle: a
// hole too, or the end of the one just before it. The sink takes a late
// buffer a cycle late, so a stream late cycle after cycle makes one hole
// and plays on behind it, not a hole every cycle.
//
// A call that comes kStillNs or more after the last, or for a cycle its
// driver began kStillNs or more ago, finds a graph that stood still (its
// server stopped, or the whole machine). That is one outage, as long as the
// gap: not a hole. A driver that then catches up runs the cycles it owes
// back to back, faster than a stream may follow; what is lost while it
// catches up is part of the outage, which ends at the first cycle called
// within its own time.
class CycleLedger {
public:
    static constexpr std::int64_t kStillNs = 500'000'000;

    struct Tally {
        bool newHole = false;          // a hole began
        std::uint64_t holeFrames = 0;  // frames of the graph lost just now
        std::uint64_t holeLength = 0;  // the hole's frames so far, when holeFrames
        std::int64_t outageNs = 0;     // an outage ended: how long the graph ran no cycle
        bool atRisk = false;           // what is rendered now may not be heard whole
        int lateFrames = 0;            // how late the call began, after the driver
    };

    explicit CycleLedger(int rate = 48000) : rate_(rate) {}

    // A call for a cycle (position and size in frames; dueNs 0: not known),
    // before it renders.
    Tally begin(std::uint64_t position, std::uint32_t frames, std::int64_t dueNs, std::int64_t nowNs) {
        Tally t;
        const bool afresh = !called_;
        holeNow_ = false;
        const std::int64_t into = dueNs > 0 ? nowNs - dueNs : 0;
        if (!afresh && !outage_ && (nowNs - lastStartNs_ >= kStillNs || into >= kStillNs)) {
            outage_ = true;
            stillNs_ = nowNs - lastStartNs_;
        }
        if (outage_ && into > cycleNs(frames)) {
            t.atRisk = true;  // catching up: nothing counts
        } else {
            if (outage_) {
                outage_ = false;
                lateLast_ = false;
                t.outageNs = stillNs_;
            } else if (!afresh &&
                       position > lastPosition_ + lastFrames_ + std::min(lastFrames_, std::uint64_t(frames)) / 2) {
                lose(position - lastPosition_ - lastFrames_, true, t);
                holeNow_ = true;
                t.atRisk = true;
            }
            if (!afresh && position == lastPosition_) t.atRisk = true;  // a cycle asked for again
            if (dueNs > 0 && into > cycleNs(frames) / 2) t.atRisk = true;
            if (dueNs > 0 && into > 0 && !afresh)
                t.lateFrames = static_cast<int>(std::min<std::int64_t>(into * rate_ / 1'000'000'000, 1 << 30));
            dueNs_ = dueNs;
            frames_ = frames;
        }
        called_ = true;
        lastStartNs_ = nowNs;
        lastPosition_ = position;
        lastFrames_ = frames;
        return t;
    }

    // The call's buffer handed over at endNs.
    Tally end(std::int64_t endNs) {
        Tally t;
        const bool late = !outage_ && dueNs_ > 0 && endNs > dueNs_ + cycleNs(frames_);
        if (late && (holeNow_ || !lateLast_)) lose(frames_, !holeNow_, t);
        lateLast_ = late;
        holeNow_ = false;
        dueNs_ = 0;
        return t;
    }

    // The stream joined the graph's cycles again: no cycle to follow.
    void restart() {
        called_ = false;
        outage_ = false;
        lateLast_ = false;
        holeNow_ = false;
        dueNs_ = 0;
    }

private:
    std::int64_t cycleNs(std::uint64_t frames) const { return std::int64_t(frames) * 1'000'000'000 / rate_; }
    // Frames lost: a hole of their own, or the one this call began with.
    void lose(std::uint64_t frames, bool newHole, Tally& t) {
        t.newHole = newHole;
        holeLength_ = newHole ? frames : holeLength_ + frames;
        t.holeFrames = frames;
        t.holeLength = holeLength_;
    }

    std::int64_t rate_;
    bool called_ = false;
    bool outage_ = false;
    bool holeNow_ = false;   // this call began with a hole
    bool lateLast_ = false;  // the last call's buffer came late
    std::int64_t lastStartNs_ = 0;
    std::int64_t stillNs_ = 0;
    std::uint64_t lastPosition_ = 0;
    std::uint64_t lastFrames_ = 0;
    std::int64_t dueNs_ = 0;  // when the cycle being rendered began, 0 when not known
    std::uint64_t frames_ = 0;
    std::uint64_t holeLength_ = 0;
};

// The quantum of a stream as the machine sustains it. Each check is given
// what the device's loop thread saw since the last one. Misses seen by two
// checks in a row (a load that lasts half a second) double the quantum, up to
// kCeiling (or the first quantum, when that is larger): the smaller one has
// failed. So does a miss while sound plays that comes within kRecurChecks of
// another one while sound played: a load that costs a hole every few seconds
// never shows in two checks in a row, and every one of those holes is heard.
// The checks of the first two seconds after the stream opens only
// take note: the graph changes its quantum to the stream's as it links, and
// the streams opened with a show missed a cycle or a few then in nearly every
// run, which says nothing of the load they will meet. So do those of the two
// seconds after the graph stood still (a stream whose server had stopped for
// three seconds missed a cycle or two within seconds of its going on, and
// stepped for them), and those of the second after a step: the graph changes
// its quantum in between, and the cycle that changes it may itself count as
// missed.
//
// A failed quantum is tried again only after a quiet time: kQuietChecks (half
// a minute) after its first failure, twice as long after each further one,
// so a load that lasts costs a few steps in a show and no more. Only checks
// in which the graph's cycles ran count towards it, and only those in which
// no cycle started so late after the graph's that it would have been at risk
// at the smaller quantum (more than half of that quantum late): an idle
// stream, or one whose data thread is held up by a load that the larger
// quantum merely hides, proves nothing of the smaller one. The step back
// down waits for a check in which nothing sounded: changing the graph's
// quantum under a sound may be heard.
class QuantumSteps {
public:
    static constexpr int kCeiling = 2048;
    static constexpr int kOpeningChecks = 2000 / kQuantumCheckMs;
    static constexpr int kStepChecks = 1000 / kQuantumCheckMs;
    static constexpr int kQuietChecks = 30000 / kQuantumCheckMs;
    static constexpr int kRecurChecks = 15000 / kQuantumCheckMs;

    // What the loop thread saw since the last check.
    struct Seen {
        std::uint64_t underruns = 0;  // the device's underruns so far
        bool ran = false;             // the graph's cycles called the stream
        bool sounding = false;        // it played sound, or had commands waiting
        int lateFrames = 0;           // the latest start of a cycle after the graph's, in frames
        bool outage = false;          // the graph ran no cycle for a while (its server stood still)
    };

    explicit QuantumSteps(int first)
        : first_(first), quantum_(first), ceiling_(first > kCeiling ? first : kCeiling), noting_(kOpeningChecks) {}
    int quantum() const { return quantum_; }
    // Returns the new quantum when this check steps (up or down), else 0.
    int check(const Seen& seen) {
        const bool missed = seen.underruns > seen_;
        seen_ = seen.underruns;
        if (seen.outage) {
            // The graph catching up and the machine settling after a stop
            // miss cycles that say nothing of the load to come, and a miss
            // from before the stop pairs with none after it.
            noting_ = std::max(noting_, kOpeningChecks);
            missedBefore_ = false;
            sinceHeardMiss_ = kNoHeardMiss;
        }
        if (noting_ > 0) {
            --noting_;
            return 0;
        }
        if (sinceHeardMiss_ <= kRecurChecks) ++sinceHeardMiss_;
        if (missed) {
            quiet_ = 0;
            const bool sustained = missedBefore_;
            const bool recurring = seen.sounding && sinceHeardMiss_ <= kRecurChecks;
            missedBefore_ = true;
            if (seen.sounding) sinceHeardMiss_ = 0;
            if (!(sustained || recurring) || quantum_ >= ceiling_ || level_ + 1 >= kLevels) return 0;
            ++failures_[static_cast<std::size_t>(level_)];
            return step(level_ + 1);
        }
        missedBefore_ = false;
        if (level_ == 0) return 0;
        if (seen.ran) quiet_ = seen.lateFrames > quantumAt(level_ - 1) / 2 ? 0 : quiet_ + 1;
        if (quiet_ < quietNeeded() || seen.sounding) return 0;
        return step(level_ - 1);
    }
    // The quiet checks a step down waits for now; 0 at the first quantum.
    int quietNeeded() const {
        if (level_ == 0) return 0;
        const int failures = failures_[static_cast<std::size_t>(level_ - 1)];
        return kQuietChecks << std::min(failures - 1, kMostDoublings);
    }
    // The quiet checks counted when the quantum last stepped.
    int quietBeforeStep() const { return quietBeforeStep_; }

private:
    // Levels: the first quantum, then each doubling up to the ceiling (a
    // first quantum of 16 frames, the smallest, has seven).
    static constexpr int kLevels = 8;
    static constexpr int kMostDoublings = 16;
    static constexpr int kNoHeardMiss = kRecurChecks + 1;

    int quantumAt(int level) const {
        const long q = static_cast<long>(first_) << level;
        return q > ceiling_ ? ceiling_ : static_cast<int>(q);
    }
    int step(int level) {
        level_ = level;
        quantum_ = quantumAt(level);
        noting_ = kStepChecks;
        missedBefore_ = false;
        sinceHeardMiss_ = kNoHeardMiss;
        quietBeforeStep_ = quiet_;
        quiet_ = 0;
        return quantum_;
    }
    int first_;
    int quantum_;
    int ceiling_;
    int noting_;
    int level_ = 0;
    int quiet_ = 0;
    int quietBeforeStep_ = 0;
    bool missedBefore_ = false;
    int sinceHeardMiss_ = kNoHeardMiss;  // checks since a miss while sound played, at this quantum
    std::uint64_t seen_ = 0;
    std::array<int, kLevels> failures_{};  // steps up from each level so far
};

// The quantum a PipeWire device's stream asks the graph for now; 0 for a
// device of another backend.
int pipewireQuantumOf(const SoundDevice& device);

}  // namespace zel::sound
