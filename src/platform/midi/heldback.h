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
    case 0x80: return true;
    case 0x90: return m.size() >= 3 && m[2] == 0;
    case 0xB0: {
        if (m.size() < 3) return false;
        const std::uint8_t controller = m[1];
        if (controller >= 64 && controller <= 69) return m[2] < 64;
        return controller == 120 || controller == 121 || controller >= 123;
    }
    default: break;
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
    default: return false;
    }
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
