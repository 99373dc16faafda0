#pragma once
// What the operator's calls leave on the device behind each MIDI output
// port, and what that device may hold instead after a server lost cycles.
//
// A server in its default (asynchronous) mode that lost a cycle (an xrun,
// or the cycles just before and after it stood still) may have thrown away
// whatever the program wrote in it, with no word of what was in it. A lost
// start is what a late one would have been: dropped, and named in the log.
// A lost end leaves a note sounding, a pedal down or a machine running. So,
// as a sequencer keeps the notes it has on to resolve them, the tracker
// keeps, per port, the state the calls leave (the notes sounding on each
// channel, the pedals held, the channel modes, the controllers reset, the
// sequencer's transport, each machine control device's transport, the show
// control cues started and stopped, keyed as the standard addresses them:
// the device, a group or the all-call id, one command format or all types,
// the cue number, list and path, where an empty field reaches every cue of
// that field) beside a superset of what the device may hold: what was
// started, less what was ended in a cycle known to have reached it. After a
// loss it writes exactly the ends that bring the device to the calls'
// state: a Note Off for each note the calls have off that may still sound
// (one All Notes Off for a channel the calls left silent, as their own
// Escape did, so that a repair never holds back what the calls give next),
// a pedal released, a Stop for a transport or cue the calls left stopped,
// the calls' mode or reset where the device may have missed it. Each is the
// calls' own end and never a stronger one: an All Sound Off only for their
// All Sound Off with no note started on its channel since (else an All
// Notes Off, which a held pedal holds as it holds a Note Off), a show
// control ALL_OFF or RESET as itself, never a STOP in its place (an end of
// every cue of a device, a group or all has slots of its own: however many
// cues were started, it is written again as itself). Never a
// start, and never an end that would cut what the calls left sounding: an
// end that may reach more than its own (a mode message, a reset, a show
// control stop through an all-call or group id, all types or an empty
// field) waits until it would end nothing the calls have on. An owed end
// goes before the calls' later message to what it reaches (repairs are
// written at the start of a cycle, before the calls' messages), or not at
// all once that message has gone: a System Reset after any message, a
// machine control Stop after a Locate of that machine, an ALL_OFF or RESET
// after a start that may reach its cues, any show control stop after a
// start it may reach that no slot was left to track (counted as dropped,
// once for each message of the calls, whatever it reached).
//
// A cycle reaches the device when no xrun is reported for a while after
// it. The report comes from another thread of the server's, late on a
// loaded machine: a cycle counts as delivered only once the cycles after
// it have run for a whole epoch (kEpochUs of the server's frames, held
// cycles not counted) without a report. A report, or the end of a stall,
// owes every port the ends of the current and the last epoch that may not
// have reached it, and starts an epoch for the repairs; the first cycles
// written after a stall may be lost with no report, so their ends are owed
// again as they go. A device may go on missing cycles after the one the
// server reports, with fewer reports than cycles missed: the ends of the
// cycles within kMaybeMissedUs after a loss or a stall are owed once, and
// an end written again while losses went on never counts as delivered by
// itself. Each element an end written again stands for counts its
// repeats: at most two while the losses go on, and one more once the
// server has run clean for two epochs, longer than a device keeps missing
// cycles; that last one counts as delivered once it has had its own clean
// epoch. Constant time per message, fixed storage: the process thread
// keeps it without allocating.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zel::midi {

class DeviceTracker {
public:
    static constexpr int kLanes = 2;
    // How long the cycles after an end run without an xrun before the end
    // counts as delivered: a report later than this repairs nothing.
    static constexpr std::uint64_t kEpochUs = 200'000;
    // The cycles written after a stall that count as maybe lost, report or not.
    static constexpr int kAfterStall = 1;
    // How long after a reported loss or a stall a device may go on missing
    // cycles with no report of their own (a client held in its callback
    // misses several, with one report or none).
    static constexpr std::uint64_t kMaybeMissedUs = 100'000;
    // Show control addresses kept per port (each cue started and each stop
    // written, by its address). With every slot taken, the oldest stop not
    // yet known to have arrived folds into one stop of every cue, which
    // waits until no cue runs; more cues than this running at once are not
    // tracked (counted, by device).
    static constexpr int kCueSlots = 128;
    // Addresses kept apart for the ends of every cue of a device, a group
    // or all (an ALL_OFF, a RESET, a STOP of no cue): however many cues run
    // or went untracked, such an end has a slot and is written again as
    // itself. Each is given up once its end is known to have arrived; with
    // all of them unsure at once, it takes a cue slot as any stop does.
    static constexpr int kWholeSlots = 32;
    // The longest cue number, list and path kept together (longer: not tracked).
    static constexpr std::size_t kCueBytes = 32;
    // The longest message a repair writes (a show control stop of a cue).
    static constexpr std::size_t kRepairBytes = kCueBytes + 10;

    // The process thread, at the start of each cycle: its length (frames),
    // the frames a second, the xruns the server has reported so far, whether
    // the cycle ended a stall (the server stood still: the cycles around it
    // may be lost) and whether nothing is written in it (the server catches
    // up: such cycles do not count towards an epoch).
    void cycle(std::uint32_t frames, double rate, std::uint64_t xruns, bool resumed, bool held);

    // The process thread: a message the calls wrote to lane's port, in the
    // order of the calls.
    void written(int lane, std::span<const std::uint8_t> m) { apply(lane, m, true); }

    // The process thread, after cycle() and before the calls' messages of
    // the cycle: hands each end owed to lane's device to write (false: the
    // port holds no more this period; the rest goes next period).
    template <class Write>
    void repair(int lane, Write write) {
        Lane& l = lanes_[static_cast<std::size_t>(lane)];
        std::array<std::uint8_t, kRepairBytes> buffer{};
        for (int w = 0; w < kWords; ++w) {
            // Each owed element of the word, lowest first; one written may
            // settle others (a channel's All Notes Off, an all-call Stop, a
            // reset), and those are dropped.
            for (std::uint64_t bits = l.owed.w[w]; bits; bits &= l.owed.w[w]) {
                const int i = w * 64 + __builtin_ctzll(bits);
                bits &= bits - 1;
                const std::size_t size = repairOf(l, i, buffer);
                if (size == kBlocked) {
                    // Stays owed: looked at again next cycle.
                    if (!l.waiting.test(i)) {
                        l.waiting.set(i);
                        deferred_.fetch_add(1, std::memory_order_relaxed);
                    }
                    continue;
                }
                if (size > 0) {
                    if (!write(std::span<const std::uint8_t>(buffer.data(), size))) return;
                    repaired(l, lane, i, std::span<const std::uint8_t>(buffer.data(), size));
                }
                l.owed.clear(i);
                l.waiting.clear(i);
            }
        }
    }

    // The process thread, before it writes the calls' message m (its first
    // bytes, whole when it is short enough to be tracked): hands each end a
    // repair still owes, or wrote again while the losses went on and may
    // still have to write once more, to what m reaches (the Stop of the
    // machine a Locate takes on, an ALL_OFF, a RESET or a STOP of no cue
    // of the cues a start may reach, a System Reset before the first
    // message after it) to write first, in the same period at m's own
    // frame: after m it could undo m, so this is its last chance. false from write: the port holds no more
    // this period (m goes next period, and is looked at again then).
    template <class Write>
    void before(int lane, std::span<const std::uint8_t> m, Write write) {
        Lane& l = lanes_[static_cast<std::size_t>(lane)];
        std::array<std::uint8_t, kRepairBytes> buffer{};
        const Reach r = reachOf(l, m);
        if (!r.systemReset && r.count == 0 && !r.cues) return;  // most messages: a note, a controller
        // Owed first, all of them: one message may then stand for several
        // (an all-call Stop for the machines an all-call Locate takes on).
        Bits owedHere;
        const auto owe = [&](int i) {
            if (!stillUnsure(l, i)) return;
            l.owed.set(i);
            owedHere.set(i);
        };
        if (r.systemReset) owe(kSystemReset);
        for (int i = r.from; i < r.from + r.count; ++i) owe(i);
        for (int s = 0; s < kSlots && r.cues; ++s)
            if (endOfAll(l, s) && meet(r.at, l.cues[static_cast<std::size_t>(s)].at)) owe(kCues + s);
        const auto last = [&](int i) {
            if (!l.owed.test(i)) return true;
            const std::size_t size = repairOf(l, i, buffer);
            // It must wait: the calls' message then drops it (counted).
            if (size == kBlocked) return true;
            if (size == 0) {
                l.owed.clear(i);
                owedHere.clear(i);
                return true;
            }
            if (!write(std::span<const std::uint8_t>(buffer.data(), size))) return false;
            repaired(l, lane, i, std::span<const std::uint8_t>(buffer.data(), size));
            l.waiting.clear(i);
            return true;
        };
        const auto each = [&] {
            if (r.systemReset && !last(kSystemReset)) return;
            for (int i = r.from; i < r.from + r.count; ++i)
                if (!last(i)) return;
            for (int s = 0; s < kSlots && r.cues; ++s)
                if (endOfAll(l, s) && meet(r.at, l.cues[static_cast<std::size_t>(s)].at) && !last(kCues + s)) return;
        };
        each();
        // Those written (themselves, or by one message that stood for
        // them): their last write went right before the calls' message.
        for (std::size_t k = 0; k < owedHere.w.size(); ++k) {
            const std::uint64_t done = owedHere.w[k] & ~l.owed.w[k];
            l.repeatedTwice.w[k] |= done;
            l.repeatedThrice.w[k] |= done;
        }
    }

    // Any thread: ends written again so far.
    std::uint64_t repaired() const { return repaired_.load(std::memory_order_relaxed); }
    // Any thread: starts written shortly before an xrun was reported, which
    // may not have reached their device; the size and first three bytes
    // (the first in the lowest) of the latest such start.
    std::uint64_t maybeLostStarts() const { return maybeLost_.load(std::memory_order_acquire); }
    std::uint32_t lostStartSize() const { return lostSize_.load(std::memory_order_relaxed); }
    std::uint32_t lostStartHead() const { return lostHead_.load(std::memory_order_relaxed); }
    // Any thread: ends owed that had to wait because they would have ended
    // what the calls left sounding (a mode message, a reset, a show control
    // stop that may reach other cues).
    std::uint64_t deferred() const { return deferred_.load(std::memory_order_relaxed); }
    // Any thread: show control cues started while kCueSlots cues ran, or
    // with an address too long to keep: a lost stop of theirs is not
    // repaired, and a repair may reach them.
    std::uint64_t untracked() const { return untracked_.load(std::memory_order_relaxed); }
    // Any thread, by the device id the calls addressed (70 to 7E a group,
    // 7F all): the cues started or stopped there that no address was kept
    // for (a lost STOP of theirs is not written again: they may stay on);
    // the ends of every cue there that found no slot (a lost one is not
    // written again), and the cues kept that such an end was to stop.
    std::uint64_t untrackedCues(int device) const {
        return untrackedCues_[static_cast<std::size_t>(device & 0x7F)].load(std::memory_order_relaxed);
    }
    std::uint64_t unkeptEnds(int device) const {
        return unkeptEnds_[static_cast<std::size_t>(device & 0x7F)].load(std::memory_order_relaxed);
    }
    std::uint64_t cuesLeftOn(int device) const {
        return cuesLeftOn_[static_cast<std::size_t>(device & 0x7F)].load(std::memory_order_relaxed);
    }
    // Any thread: the calls' ends (each message once, whatever it reached)
    // that may have been lost and were not written again,
    // because a later message of the calls to what they reach had gone
    // first (any after a System Reset, a Locate after a machine's Stop, a
    // GO after an ALL_OFF or a RESET) and no repair could go before it:
    // counted once a loss that may have taken them is known (a repair
    // under way or written again while losses went on, or a loss reported
    // later of the cycles they went in).
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    // One bit per tracked element of a port, in this order.
    static constexpr int kNotes = 0;      // channel * 128 + note
    static constexpr int kResets = 2048;  // a channel's Reset All Controllers
    static constexpr int kSystemReset = 2064;
    static constexpr int kPedals = 2080;     // channel * 8 + pedal (controllers 64 to 69)
    static constexpr int kModes = 2208;      // channel * 2 + (0: omni, 1: mono/poly)
    static constexpr int kTransport = 2240;  // the sequencer's Start/Stop
    static constexpr int kMmc = 2241;        // machine control device ids 0 to 126
    static constexpr int kMmcIds = 127;
    static constexpr int kCues = 2368;  // show control address slots: the cues', then the ends of every cue
    static constexpr int kSlots = kCueSlots + kWholeSlots;
    static constexpr int kElements = kCues + kSlots;
    static constexpr int kWords = (kElements + 63) / 64;
    static constexpr std::size_t kBlocked = ~std::size_t{0};

    struct Bits {
        std::array<std::uint64_t, kWords> w{};
        bool test(int i) const { return (w[i / 64] >> (i % 64)) & 1; }
        void set(int i) { w[i / 64] |= std::uint64_t{1} << (i % 64); }
        void clear(int i) { w[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }
        void setRange(int from, int count, bool on);
        bool anyIn(int from, int count) const;
    };
    // A show control address: the device id (70 to 7E a group, 7F all),
    // the command format (7F all types), and the cue number, list and path,
    // one after the other (an empty field reaches every cue of that field).
    struct CueAddress {
        std::uint8_t device = 0, format = 0;
        // A GO of no number: the one cue the device takes next, which only
        // a stop of no number is sure to reach.
        bool next = false;
        // Every cue of every device and format (the fold of stops no slot
        // was left for).
        bool all = false;
        std::array<std::uint8_t, 3> size{};
        std::array<std::uint8_t, kCueBytes> bytes{};
        bool operator==(const CueAddress&) const = default;
    };
    struct Cue {
        bool used = false;
        CueAddress at;
        // The command of the calls' last end that reached it: STOP,
        // GO_OFF, ALL_OFF or RESET.
        std::uint8_t end = 0x02;
        // The calls' message that last started or ended it, in order: a
        // cue is as the latest of the addresses that reach it says.
        std::uint64_t stamp = 0;
        // That end was addressed here (not one that reached it from a wider
        // address): the message it stands for, counted once when dropped.
        bool ownEnd = false;
    };
    struct Lane {
        // The calls have it on (a note sounding, a pedal down, a transport or
        // cue running); for a mode or a reset, never.
        Bits on;
        // The device may have it on (for a mode or a reset: may not hold
        // the calls' one): set when it is started, cleared once an end of
        // it is known to have reached the device.
        Bits mayOn;
        // Ended (a mode or a reset: written) in the current epoch and in
        // the one before, by the epoch's parity.
        std::array<Bits, 2> ended;
        // Written again since the calls last touched it: once, twice, three
        // times. While the server goes on losing cycles an end is written
        // again twice at most; once it runs two epochs clean, whatever may
        // still be lost goes once more, and no more until the calls touch it.
        Bits repeatedOnce, repeatedTwice, repeatedThrice;
        // Owed an end by a repair under way; of those, the ones that had to
        // wait (counted once).
        Bits owed, waiting;
        // Ends of the window that a later message of the calls dropped
        // before any loss of theirs was known: counted as dropped if one is
        // reported while they are in the window.
        Bits droppedUnsure;
        // The device's mode message of each channel and dimension as the
        // calls left it (controller and value; controller 0: none known).
        std::array<std::array<std::uint8_t, 2>, 32> mode{};
        // The controller of the calls' last end of every note of each
        // channel (All Sound Off or All Notes Off), and whether they
        // started a note there since their last All Sound Off.
        std::array<std::uint8_t, 16> allNotes{};
        std::array<bool, 16> startedSinceSoundOff{};
        // What each channel's Reset All Controllers sets back, changed by
        // the calls since their last one: written again, it would undo it.
        std::array<bool, 16> changedSinceReset{};
        // The same for a System Reset: anything the calls wrote since.
        bool changedSinceSystemReset = false;
        // The machine control command of the calls' last end to each device.
        std::array<std::uint8_t, kMmcIds> mmcEnd{};
        // The calls' last command to each device neither started nor
        // stopped it (a Locate): no repair may reach it.
        std::array<bool, kMmcIds> mmcTaken{};
        std::array<Cue, kSlots> cues{};
        std::uint64_t stamps = 0;
    };

    // What a message of the calls takes over from the ends before it, which
    // a repair written after it could undo: machine control devices (from,
    // count), the show control cues an ALL_OFF or RESET ended that a start
    // at `at` may reach, the System Reset.
    struct Reach {
        int from = 0, count = 0;
        bool cues = false, systemReset = false;
        CueAddress at;
    };
    Reach reachOf(const Lane& l, std::span<const std::uint8_t> m) const;
    // Whether element i's end may not have reached the device while a loss
    // of it is known: a repair owes it, or wrote it again while losses went
    // on and has its last write still to come.
    static bool stillUnsure(const Lane& l, int i) {
        return l.mayOn.test(i) && !l.on.test(i) &&
               (l.owed.test(i) || (l.repeatedOnce.test(i) && !l.repeatedThrice.test(i)));
    }
    // A show control message's command and address (false: not one, or an
    // address too long to keep).
    static bool cueAddressOf(std::span<const std::uint8_t> m, std::uint8_t& command, CueAddress& at);
    static bool startsCue(std::uint8_t command);
    static bool allOfDevice(std::uint8_t command);
    void apply(int lane, std::span<const std::uint8_t> m, bool byCall);
    void started(Lane& l, int i, bool byCall);
    void ended(Lane& l, int i, bool byCall);
    void endedRange(Lane& l, int from, int count, bool byCall);
    void modeWritten(Lane& l, int i, bool byCall);
    // A call touched element(s): whatever a repair owed them is settled.
    static void touched(Lane& l, int from, int count);
    // Names the starts of the window as maybe lost.
    void nameLostStarts();
    void machineControl(Lane& l, std::span<const std::uint8_t> m, bool byCall);
    void showControl(Lane& l, std::span<const std::uint8_t> m, bool byCall);
    // Whether an address is that of every cue of its device and format.
    static bool whole(const CueAddress& at) {
        return !at.next && !at.all && at.size == decltype(at.size){};
    }
    // Whether slot s holds an end of every cue (an ALL_OFF or a RESET, or
    // a stop of no cue at its own address): a start that may reach what
    // it ended takes it over.
    static bool endOfAll(const Lane& l, int s) {
        const Cue& c = l.cues[static_cast<std::size_t>(s)];
        return c.used && (allOfDevice(c.end) || (whole(c.at) && c.ownEnd));
    }
    // The slot kept for an address, or -1.
    static int keptSlot(const Lane& l, const CueAddress& at);
    // The slot of a show control address, taken when new: -1 when none is left.
    int cueSlot(Lane& l, const CueAddress& at);
    void freeCue(Lane& l, int slot);
    // Whether every cue a reaches, b reaches; whether they may reach a
    // cue in common.
    static bool covers(const CueAddress& a, const CueAddress& b);
    static bool meet(const CueAddress& a, const CueAddress& b);
    // The repair of element i written into buffer: its size, 0 when nothing
    // is owed after all, kBlocked when it must wait. What else it ends for
    // good, as a range of elements, in settles_.
    std::size_t repairOf(Lane& l, int i, std::array<std::uint8_t, kRepairBytes>& buffer);
    // A cue's stop: the widest owed stop that reaches it and may go, so
    // that one message stands for all it reaches.
    std::size_t cueRepairOf(Lane& l, int slot, std::array<std::uint8_t, kRepairBytes>& buffer);
    bool cueBlocked(const Lane& l, int slot) const;
    // Element i's repair m went out: what it ends is ended again, and each
    // owed element it stands for counts it as written again.
    void repaired(Lane& l, int lane, int i, std::span<const std::uint8_t> m);
    static void countRepeat(Lane& l, int i);
    // A later message of the calls reached what element i's end reached
    // (a Locate its machine, a GO what an ALL_OFF turned off): a repair
    // of it now would come after that message and may undo it, so it is
    // written no more. Whether it may have been lost while a loss is known
    // (for the caller to count, once per message of the calls).
    bool drop(Lane& l, int i);
    // Starts a repair of every lane: each end of the window that may be
    // lost and was written again less than twice (Window) or not at all
    // (Unrepeated); after two clean epochs, the last time, whatever an
    // earlier loss left unsure (Settle).
    enum class Owe { Window, Unrepeated, Settle };
    void owe(Owe what);
    // Ends the current epoch: the ends of the one before count as delivered
    // when neither had a loss.
    void closeEpoch();
    void nextEpoch();

    std::array<Lane, kLanes> lanes_{};
    int epoch_ = 0;  // parity of the current epoch
    // An xrun was reported, or a stall ended, in the current and the last epoch.
    std::array<bool, 2> suspect_{};
    // The cycles after a stall still to count as maybe lost (the first one
    // wrote nothing yet that its owing could cover).
    int afterStall_ = 0;
    // The frames still to run (held cycles not counted) in which the device
    // may go on missing cycles after a loss or a stall.
    double maybeMissed_ = 0;
    double epochFrames_ = 0;
    bool seen_ = false;
    std::uint64_t xruns_ = 0;
    // Starts written in the current and the last epoch, not yet named.
    struct Starts {
        std::uint64_t count = 0;
        std::uint32_t head = 0, size = 0;
    };
    std::array<Starts, 2> starts_{};
    // The elements the repair repairOf() last made ends besides its own.
    struct Settles {
        int from = 0, count = 0;
    };
    Settles settles_;
    // The slot whose stop cueRepairOf() last wrote.
    int cueWritten_ = -1;

    std::atomic<std::uint64_t> repaired_{0};
    std::atomic<std::uint64_t> maybeLost_{0};
    std::atomic<std::uint32_t> lostHead_{0}, lostSize_{0};
    std::atomic<std::uint64_t> deferred_{0};
    std::atomic<std::uint64_t> untracked_{0};
    std::array<std::atomic<std::uint64_t>, 128> untrackedCues_{}, unkeptEnds_{}, cuesLeftOn_{};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace zel::midi
