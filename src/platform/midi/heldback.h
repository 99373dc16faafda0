#pragma once
// What a server that stood still held back: which messages are dropped
// rather than sent late.
//
// A start that goes out seconds after its time (a Note On, a program
// change, an MMC Play, a GO) plays a cue long after the operator's GO: it
// is dropped. What ends or releases sound always goes, late rather than
// never: a note whose Note Off was dropped sounds until someone silences it
// by hand, and a stop pressed during a stall must still stop.
//
// Only the time the server stood still makes a message late enough to
// drop. A message that waited behind others while the server ran its
// cycles (the tail of a long burst, a system-exclusive dump on a busy
// machine) is as late as the device's rate makes it, and goes.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace zel::midi {

// Whether a whole message ends or releases sound: Note Off, Note On at
// velocity 0, a pedal or footswitch let go (controllers 64 to 69 below 64),
// All Sound Off, Reset All Controllers, All Notes Off and the mode messages
// (124 to 127) that imply it, the sequencer Stop and System Reset, the MIDI
// Machine Control commands Stop, Pause and Reset, and the MIDI Show Control
// commands STOP, ALL_OFF, RESET and GO_OFF (any device, any command format).
inline bool endsSound(std::span<const std::uint8_t> m) {
    if (m.empty()) return false;
    const std::uint8_t status = m[0];
    switch (status & 0xF0) {
    case 0x80:
        return true;
    case 0x90:
        return m.size() >= 3 && m[2] == 0;
    case 0xB0: {
        if (m.size() < 3) return false;
        const std::uint8_t controller = m[1];
        if (controller >= 64 && controller <= 69) return m[2] < 64;
        return controller == 120 || controller == 121 || controller >= 123;
    }
    default:
        break;
    }
    if (status == 0xFC || status == 0xFF) return true;
    // Universal real time: F0 7F <device> <sub-id> ...
    if (status != 0xF0 || m.size() < 5 || m[1] != 0x7F) return false;
    switch (m[3]) {
    case 0x06: {  // MMC command: F0 7F dev 06 <command> F7
        const std::uint8_t command = m[4];
        return command == 0x01 || command == 0x09 || command == 0x0D;
    }
    case 0x02: {  // MSC: F0 7F dev 02 <format> <command> ... F7
        if (m.size() < 6) return false;
        const std::uint8_t command = m[5];
        return command == 0x02 || command == 0x08 || command == 0x0A || command == 0x0B;
    }
    default:
        return false;
    }
}

// Whether end, written again after later, would undo later: end a note it
// started, stop the transport or the cue it set going. Used for the ends
// written again after a stall: the receiver's last word must be the
// operator's last, so an end is not repeated past a start it would end.
// Conservative where a message's reach is wide: a controller reset against
// any channel message of its channel, a System Reset against anything, a
// machine or show command against any later command to the same device
// (an all-call or group id reaches every device) whatever its cue number.
inline bool undoneByLater(std::span<const std::uint8_t> end, std::span<const std::uint8_t> later) {
    if (end.empty() || later.empty()) return false;
    const std::uint8_t e = end[0];
    const std::uint8_t l = later[0];
    if (e == 0xFF) return true;
    if (e == 0xFC) return l == 0xFA || l == 0xFB;
    const bool channelLater = l >= 0x80 && l < 0xF0;
    if (e >= 0x80 && e < 0xF0) {
        if (!channelLater || (e & 0x0F) != (l & 0x0F) || end.size() < 2) return false;
        const bool noteOn = (l & 0xF0) == 0x90 && later.size() >= 3 && later[2] > 0;
        switch (e & 0xF0) {
        case 0x80:
        case 0x90:
            return noteOn && later[1] == end[1];
        case 0xB0: {
            const std::uint8_t controller = end[1];
            if (controller == 121) return true;
            if (controller >= 64 && controller <= 69) return (l & 0xF0) == 0xB0 && later.size() >= 2 && later[1] == controller;
            return noteOn;  // All Sound Off, All Notes Off, the mode messages
        }
        default:
            return false;
        }
    }
    // A machine or show command (F0 7F <device> <sub-id> ...) against a
    // later one of the same kind to the same device.
    const auto universal = [](std::span<const std::uint8_t> m) { return m.size() >= 5 && m[0] == 0xF0 && m[1] == 0x7F; };
    if (!universal(end) || !universal(later) || end[3] != later[3]) return false;
    const auto everyDevice = [](std::uint8_t id) { return id >= 0x70; };
    return end[2] == later[2] || everyDevice(end[2]) || everyDevice(later[2]);
}

// The time a server stood still, summed over the client's life: each gap
// between two of its cycles longer than kGap. A loaded machine delays a
// single cycle by a few hundred milliseconds at most; a server stopped or
// hung runs none for longer.
class StoodStill {
public:
    static constexpr std::uint64_t kGapUs = 500'000;

    // The process thread, at each cycle: when it began (µs, the server's clock).
    void cycle(std::uint64_t began) {
        resumed_ = last_ != 0 && began > last_ && began - last_ > kGapUs;
        if (resumed_) total_.fetch_add(began - last_, std::memory_order_release);
        last_ = began;
    }
    // Whether the last cycle() ended a gap: the server had stood still.
    bool resumed() const { return resumed_; }
    // Any thread: the time stood still so far (µs), as of the last cycle.
    std::uint64_t total() const { return total_.load(std::memory_order_acquire); }

private:
    std::uint64_t last_ = 0;
    bool resumed_ = false;
    std::atomic<std::uint64_t> total_{0};
};

// The cycles a server runs at once as it goes on after standing still. A
// server in its default (asynchronous) mode catches up on the cycles it
// missed one right after the other, each begun before its clients finished
// the last: what a client writes in them is lost without a word to it (the
// server itself reports the clients "not finished" and the cycles' xruns).
// From the cycle that ends a stall on, nothing is written until a cycle
// comes at least half a period after the one before: the server then runs
// on its clock again, and what waited goes out in order.
class CatchUpCycles {
public:
    // The process thread, at each cycle: its callback's moment (µs, the
    // server's clock), the period (µs) and whether it ended a stall
    // (StoodStill::resumed). True: write nothing in this cycle.
    bool holds(std::uint64_t now, std::uint64_t periodUs, bool resumed) {
        const bool atOnce = last_ != 0 && now >= last_ && now - last_ < periodUs / 2;
        last_ = now;
        if (resumed) catching_ = true;
        else if (catching_ && !atOnce) catching_ = false;
        if (catching_) held_.fetch_add(1, std::memory_order_relaxed);
        return catching_;
    }
    // Any thread: the cycles held so far.
    std::uint64_t held() const { return held_.load(std::memory_order_relaxed); }

private:
    std::uint64_t last_ = 0;
    bool catching_ = false;
    std::atomic<std::uint64_t> held_{0};
};

// The cycles an xrun may name. The server reports an xrun to its clients
// after the cycle it lost, by another thread: it has reached the process
// thread by the start of the next cycle but one.
inline constexpr std::uint64_t kXrunReach = 2;

// What the program wrote in cycles an xrun reported: the server may have run
// the next cycle before the receiving client read it, and then it is lost
// without a word to either. Counted, with the last start among it, so that
// a GO that may not have reached its device is never silent in the log.
class LostCycles {
public:
    // The process thread, at the start of each cycle: the xruns the server
    // has reported so far.
    void cycle(std::uint64_t xruns) {
        if (seen_ && xruns != xruns_) {
            // recent_ runs from this cycle's back: the first start found is the last.
            Recent named;
            for (Recent& r : recent_) {
                named.messages += r.messages;
                if (named.startSize == 0) {
                    named.startHead = r.startHead;
                    named.startSize = r.startSize;
                }
                r = Recent{};
            }
            if (named.messages > 0) {
                startHead_.store(named.startHead, std::memory_order_relaxed);
                startSize_.store(named.startSize, std::memory_order_relaxed);
                maybeLost_.fetch_add(named.messages, std::memory_order_release);
            }
        }
        seen_ = true;
        xruns_ = xruns;
        std::rotate(recent_.rbegin(), recent_.rbegin() + 1, recent_.rend());
        recent_.front() = Recent{};
    }
    // The process thread: a message written in this cycle.
    void written(std::span<const std::uint8_t> m) {
        Recent& r = recent_.front();
        ++r.messages;
        if (endsSound(m)) return;
        r.startHead = 0;
        for (std::size_t i = 0; i < std::min<std::size_t>(m.size(), 3); ++i)
            r.startHead |= static_cast<std::uint32_t>(m[i]) << (8 * i);
        r.startSize = static_cast<std::uint32_t>(m.size());
    }
    // Any thread: messages written in cycles an xrun reported, so far; the
    // size and first three bytes (the first in the lowest byte) of the last
    // start among those the latest report named (size 0: none).
    std::uint64_t maybeLost() const { return maybeLost_.load(std::memory_order_acquire); }
    std::uint32_t startSize() const { return startSize_.load(std::memory_order_relaxed); }
    std::uint32_t startHead() const { return startHead_.load(std::memory_order_relaxed); }

private:
    struct Recent {
        std::uint64_t messages = 0;
        std::uint32_t startHead = 0;
        std::uint32_t startSize = 0;
    };
    bool seen_ = false;
    std::uint64_t xruns_ = 0;
    std::array<Recent, kXrunReach> recent_{};
    std::atomic<std::uint64_t> maybeLost_{0};
    std::atomic<std::uint32_t> startHead_{0};
    std::atomic<std::uint32_t> startSize_{0};
};

// What ends a sound, written out in cycles after a stall that an xrun
// reported, written again once the server runs its cycles on time. A server
// in its default (asynchronous) mode that goes on after standing still may
// run a cycle over clients that have not finished the last: what was
// written in that one is lost (LostCycles). A start lost so is what a late
// start would have been; a lost Note Off leaves a note sounding, and a
// second Note Off, All Notes Off or MMC Stop is harmless. So each end
// written from the first cycle after a stall on is kept; those of cycles an
// xrun names are written again once the cycles have run on time (one period
// apart, no xrun) for kOnTimeUs, and again if an xrun names the cycle they
// went again in (at most kMostRepeats times a stall). An xrun without a
// stall repeats nothing. An end that a message written after it on its lane
// would be undone by (undoneByLater) is not written again: the receiver got
// that start after the end, as the calls came, and a repeat would end it.
// Fixed storage: the process thread keeps it without allocating; what does
// not fit is counted.
class EndsAfterStall {
public:
    static constexpr std::uint64_t kOnTimeUs = 100'000;
    static constexpr int kMostRepeats = 2;
    static constexpr std::size_t kBytes = 16384;
    static constexpr std::size_t kEntries = 2048;
    static constexpr int kLanes = 2;

    // The process thread, at the start of each cycle: its first frame and
    // length, the frames a second, whether it ended a stall
    // (StoodStill::resumed) and the count of xruns the server has reported
    // so far. A cycle is on time when it follows this client's last cycle
    // without a gap (the server ran no cycle without it) and no xrun was
    // reported since.
    void cycle(std::uint32_t frame, std::uint32_t frames, double rate, bool resumed, std::uint64_t xruns) {
        const bool xrun = seen_ && xruns != xruns_;
        const bool onTime = seen_ && frame == static_cast<std::uint32_t>(frame_ + frames_) && !xrun;
        seen_ = true;
        frame_ = frame;
        frames_ = frames;
        xruns_ = xruns;
        ++serial_;
        if (resumed) {
            if (state_ == State::Idle) clear();
            state_ = State::Keeping;
            repeats_ = 0;
            onTime_ = 0;
            return;
        }
        if (state_ == State::Idle) return;
        if (xrun) {
            // What went in the cycles the xrun names may be lost: again, once
            // on time (once more, if it was a repeat that went in them).
            bool named = false;
            for (std::size_t i = 0; i < entries_; ++i) {
                Entry& e = entry_[i];
                if (serial_ - e.serial > kXrunReach) continue;
                e.maybeLost = true;
                named = true;
            }
            if (named && state_ == State::Confirming) state_ = repeats_ < kMostRepeats ? State::Keeping : State::Idle;
        }
        if (!onTime) {
            onTime_ = 0;
            return;
        }
        onTime_ += frames;
        if (static_cast<double>(onTime_) < rate * static_cast<double>(kOnTimeUs) / 1e6) return;
        onTime_ = 0;
        const bool anyLost = std::any_of(entry_.begin(), entry_.begin() + static_cast<std::ptrdiff_t>(entries_),
                                         [](const Entry& e) { return e.maybeLost; });
        if (state_ == State::Keeping && anyLost) {
            state_ = State::Confirming;
            ++repeats_;
            for (std::size_t& next : next_) next = 0;
            due_ = true;
        } else {
            // Nothing named lost, or the repeat went: no xrun can name these
            // cycles any more.
            state_ = State::Idle;
            due_ = false;
        }
    }
    // The process thread: a message written to lane's port in this cycle.
    // An end is kept; any message marks the kept ends of its lane it would
    // be undone by.
    void written(int lane, std::span<const std::uint8_t> m) {
        if (state_ == State::Idle) return;
        for (std::size_t i = 0; i < entries_; ++i) {
            Entry& e = entry_[i];
            if (!e.undone && e.lane == lane && undoneByLater(bytesOf(e), m)) e.undone = true;
        }
        if (!endsSound(m)) return;
        if (entries_ == kEntries || used_ + m.size() > kBytes) {
            notKept_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        std::copy(m.begin(), m.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(used_));
        entry_[entries_++] = Entry{static_cast<std::uint32_t>(used_), static_cast<std::uint16_t>(m.size()),
                                   static_cast<std::uint8_t>(lane), false, false, serial_};
        used_ += m.size();
    }
    // The process thread: while a repeat is due, hands each kept end of
    // lane that may be lost, in order, to write (false: the port holds no
    // more this period, the rest goes next period). Returns how many were
    // written.
    template <class Write>
    std::size_t repeat(int lane, Write write) {
        if (!due_) return 0;
        std::size_t n = 0;
        std::size_t& i = next_[static_cast<std::size_t>(lane)];
        for (; i < entries_; ++i) {
            Entry& e = entry_[i];
            if (e.lane != lane || !e.maybeLost) continue;
            if (e.undone) {
                e.maybeLost = false;
                undone_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (!write(bytesOf(e))) return n;
            e.maybeLost = false;
            e.serial = serial_;
            ++n;
        }
        if (std::all_of(next_.begin(), next_.end(), [&](std::size_t k) { return k >= entries_; })) due_ = false;
        return n;
    }
    // Ends that did not fit the storage and so are not written again.
    std::uint64_t notKept() const { return notKept_.load(std::memory_order_relaxed); }
    // Repeats of ends left out because a start written after them would
    // have been ended by them.
    std::uint64_t undone() const { return undone_.load(std::memory_order_relaxed); }

private:
    enum class State { Idle, Keeping, Confirming };
    struct Entry {
        std::uint32_t at;
        std::uint16_t size;
        std::uint8_t lane;
        bool undone;
        bool maybeLost;
        std::uint64_t serial;  // the cycle it was last written in
    };
    std::span<const std::uint8_t> bytesOf(const Entry& e) const {
        return std::span<const std::uint8_t>(bytes_.data() + e.at, e.size);
    }
    void clear() {
        entries_ = 0;
        used_ = 0;
        due_ = false;
    }
    State state_ = State::Idle;
    bool seen_ = false;
    std::uint32_t frame_ = 0;
    std::uint32_t frames_ = 0;
    std::uint64_t xruns_ = 0;
    std::uint64_t serial_ = 0;
    std::uint64_t onTime_ = 0;  // frames
    int repeats_ = 0;
    bool due_ = false;
    std::array<std::size_t, kLanes> next_{};
    std::array<std::uint8_t, kBytes> bytes_{};
    std::array<Entry, kEntries> entry_{};
    std::size_t entries_ = 0;
    std::size_t used_ = 0;
    std::atomic<std::uint64_t> notKept_{0};
    std::atomic<std::uint64_t> undone_{0};
};

// Whether a message late by lateUs is one a server that stood still held
// back for longer than limitUs. stoodSinceUs: the time stood still between
// when the message was handed over and now (StoodStill::total() then and
// now). A stall counted only once it ended may have begun before the
// message was handed over: the message was held no longer than it is late.
inline bool heldBackTooLong(std::int64_t lateUs, std::uint64_t stoodSinceUs, std::int64_t limitUs) {
    return std::min<std::int64_t>(lateUs, static_cast<std::int64_t>(std::min<std::uint64_t>(stoodSinceUs, INT64_MAX))) >
           limitUs;
}

}  // namespace zel::midi
