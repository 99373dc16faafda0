// What a server that stood still held back: what ends sound is told from a
// start, and only the time the server stood still makes a message too late.

#include "platform/midi/heldback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zel::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HeldBack, WhatEndsSoundIsToldFromAStart) {
    struct Case {
        Bytes message;
        bool ends;
    };
    const Case cases[] = {
        {{0x80, 0x3C, 0x00}, true},                          // Note Off
        {{0x8F, 0x3C, 0x40}, true},                          // Note Off, channel 16, release velocity
        {{0x90, 0x3C, 0x00}, true},                          // Note On at velocity 0
        {{0x90, 0x3C, 0x01}, false},                         // Note On
        {{0x9A, 0x01, 0x64}, false},
        {{0xB0, 0x40, 0x00}, true},                          // sustain let go
        {{0xB3, 0x40, 0x3F}, true},
        {{0xB0, 0x40, 0x40}, false},                         // sustain pressed
        {{0xB0, 0x42, 0x00}, true},                          // sostenuto let go
        {{0xB0, 0x43, 0x10}, true},                          // soft pedal let go
        {{0xB0, 0x45, 0x00}, true},                          // hold 2 let go
        {{0xB0, 0x45, 0x7F}, false},
        {{0xB0, 0x46, 0x00}, false},                         // a sound controller, not a pedal
        {{0xB0, 0x3F, 0x00}, false},
        {{0xB0, 0x07, 0x00}, false},                         // volume
        {{0xB0, 0x78, 0x00}, true},                          // All Sound Off
        {{0xB5, 0x79, 0x00}, true},                          // Reset All Controllers
        {{0xB0, 0x7A, 0x00}, false},                         // Local Control
        {{0xBF, 0x7B, 0x00}, true},                          // All Notes Off
        {{0xB0, 0x7C, 0x00}, true},                          // Omni Off
        {{0xB0, 0x7D, 0x00}, true},                          // Omni On
        {{0xB0, 0x7E, 0x01}, true},                          // Mono On
        {{0xB0, 0x7F, 0x00}, true},                          // Poly On
        {{0xC0, 0x05}, false},                               // Program Change
        {{0xE0, 0x00, 0x40}, false},                         // Pitch Bend
        {{0xFA}, false},                                     // sequencer Start
        {{0xFC}, true},                                      // sequencer Stop
        {{0xFF}, true},                                      // System Reset
        {{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}, true},        // MMC Stop
        {{0xF0, 0x7F, 0x12, 0x06, 0x09, 0xF7}, true},        // MMC Pause
        {{0xF0, 0x7F, 0x7F, 0x06, 0x0D, 0xF7}, true},        // MMC Reset
        {{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}, false},       // MMC Play
        {{0xF0, 0x7F, 0x7F, 0x06, 0x03, 0xF7}, false},       // MMC Deferred Play
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x02, 0x31, 0xF7}, true},  // MSC STOP
        {{0xF0, 0x7F, 0x01, 0x02, 0x10, 0x08, 0xF7}, true},        // MSC ALL_OFF
        {{0xF0, 0x7F, 0x7F, 0x02, 0x7F, 0x0A, 0xF7}, true},        // MSC RESET
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x0B, 0x35, 0xF7}, true},  // MSC GO_OFF
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0xF7}, false}, // MSC GO
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x03, 0xF7}, false},       // MSC RESUME
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x16, 0xF7}, false},       // MSC STOP_CLOCK: a clock, no sound
        {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, false},       // non-real-time (an identity request)
        {{0xF0, 0x7D, 0x01, 0x02, 0x01, 0x02, 0xF7}, false}, // a manufacturer's message
        {{0xF0, 0x7F, 0x01, 0x02, 0xF7}, false},             // too short to carry a command
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (std::uint8_t b : c.message) bytes += std::to_string(b) + ' ';
        EXPECT_EQ(endsSound(c.message), c.ends) << bytes;
    }
}

// A server whose cycles come every 5 ms from 0 to the end, none within a
// stall. A message handed over (and due) at handedOver is judged by the
// cycle at the end.
bool droppedAtTheEnd(const std::vector<std::pair<int, int>>& stallsMs, int handedOverMs, int endMs) {
    StoodStill stood;
    std::uint64_t stamp = 0;
    bool stamped = false;
    for (int us = 0; us <= endMs * 1000; us += 5000) {
        // The sender reads what the cycles so far have counted.
        if (!stamped && us > handedOverMs * 1000) {
            stamp = stood.total();
            stamped = true;
        }
        bool stalled = false;
        for (const auto& [from, to] : stallsMs) stalled |= us > from * 1000 && us < to * 1000;
        if (stalled) continue;
        stood.cycle(1'000'000'000 + static_cast<std::uint64_t>(us));
    }
    return heldBackTooLong(static_cast<std::int64_t>(endMs - handedOverMs) * 1000, stood.total() - stamp, 2'000'000);
}

TEST(HeldBack, OnlyTheTimeTheServerStoodStillMakesAMessageTooLate) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> stalls;  // ms, no cycle in between
        int handedOver;
        int end;
        bool dropped;
    };
    std::vector<std::pair<int, int>> stutter;  // a loaded machine: gaps of 400 ms, each below a stall
    for (int t = 1000; t < 4500; t += 450) stutter.push_back({t, t + 400});
    const Case cases[] = {
        {"waited 3.5 s behind others, the server running", {}, 1000, 4500, false},
        {"a stall of 3 s right after it was handed over", {{1000, 4000}}, 1000, 4000, true},
        {"handed over 2.6 s before a stall ended", {{1000, 4000}}, 1400, 4000, true},
        {"handed over 0.5 s before a stall ended", {{1000, 4000}}, 3500, 4000, false},
        {"a stall of 1.5 s, then waited behind others", {{1000, 2500}}, 1000, 4500, false},
        {"two stalls of 1.2 s", {{1000, 2200}, {2300, 3500}}, 1000, 3500, true},
        {"a loaded machine's late cycles adding up to 3 s", stutter, 1000, 4500, false},
    };
    for (const Case& c : cases) EXPECT_EQ(droppedAtTheEnd(c.stalls, c.handedOver, c.end), c.dropped) << c.what;
}

// A server of 5 ms periods: which of its cycles, each given by its moment
// (ms) and whether it ended a stall, are held.
TEST(HeldBack, NothingIsWrittenInTheCyclesAServerRunsAtOnceAsItGoesOn) {
    struct Cycle {
        double ms;
        bool resumed;
        bool held;
    };
    struct Case {
        const char* what;
        std::vector<Cycle> cycles;
    };
    const Case cases[] = {
        {"on time throughout", {{0, false, false}, {5, false, false}, {10, false, false}}},
        {"cycles at once without a stall are a loaded machine's, and write",
         {{0, false, false}, {5, false, false}, {5.5, false, false}, {6, false, false}}},
        {"a stall, cycles at once, then one on the clock",
         {{0, false, false}, {3000, true, true}, {3000.2, false, true}, {3001, false, true}, {3004, false, false},
          {3008, false, false}}},
        {"a stall ended by a cycle on the clock: only that cycle is held",
         {{0, false, false}, {3000, true, true}, {3005, false, false}}},
        {"half a period after the one before is on the clock",
         {{0, false, false}, {3000, true, true}, {3002.4, false, true}, {3004.9, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatchUpCycles catchUp;
        std::uint64_t held = 0;
        for (const Cycle& k : c.cycles) {
            EXPECT_EQ(catchUp.holds(1'000'000 + static_cast<std::uint64_t>(k.ms * 1000), 5000, k.resumed), k.held)
                << "at " << k.ms << " ms";
            held += k.held ? 1 : 0;
        }
        EXPECT_EQ(catchUp.held(), held);
    }
}

// The process thread's side of EndsAfterStall over a server of 256-frame
// cycles at 48 kHz: each cycle's repeats come out per lane.
struct Cycles {
    static constexpr std::uint32_t kFrames = 256;
    static constexpr double kRate = 48000;
    // Cycles enough to run on time for kOnTimeUs.
    static constexpr int kOnTime = static_cast<int>(EndsAfterStall::kOnTimeUs * kRate / 1e6 / kFrames) + 1;
    std::unique_ptr<EndsAfterStall> ends = std::make_unique<EndsAfterStall>();
    std::uint32_t frame = 0;
    std::uint64_t xruns = 0;
    std::vector<Bytes> out[2];

    // One cycle: resumed after a stall or not; what is written again comes out.
    void cycle(bool resumed = false) {
        frame += kFrames;
        ends->cycle(frame, kFrames, kRate, resumed, xruns);
        for (int lane = 0; lane < 2; ++lane)
            ends->repeat(lane, [&](std::span<const std::uint8_t> m) {
                out[lane].emplace_back(m.begin(), m.end());
                return true;
            });
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i) cycle();
    }
};

// What ends a sound written as a server came back from standing still, in
// cycles an xrun then named, is written again once its cycles run on time
// for a while, and again if an xrun names the cycle it went again in, twice
// at most; nothing is kept while no stall was seen, and an end no xrun
// named is not written again.
TEST(HeldBack, EndsWrittenInCyclesAfterAStallThatMayBeLostAreWrittenAgainOnceTheCyclesRunOnTime) {
    Cycles s;
    const int onTime = Cycles::kOnTime;
    auto& ends = s.ends;
    auto& out = s.out;
    const Bytes noteOff{0x80, 60, 0}, allOff{0xB0, 123, 0}, mmcStop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};

    s.cycle();
    ends->written(0, noteOff);  // no stall: not kept
    ++s.xruns;
    s.cycles(3 * onTime);
    EXPECT_TRUE(out[0].empty() && out[1].empty());

    s.cycle(true);
    ends->written(0, noteOff);
    ends->written(1, mmcStop);
    s.cycle();
    ++s.xruns;  // reported in the next cycle but one: names the stall's first
    s.cycles(onTime - 2);
    EXPECT_TRUE(out[0].empty() && out[1].empty());
    ends->written(0, allOff);  // in a cycle no xrun names
    // Cycles until something is written again (as many as running on time
    // takes), and a cycle more.
    const auto untilRepeated = [&] {
        const std::size_t before = out[0].size();
        for (int i = 0; i < 2 * onTime && out[0].size() == before; ++i) s.cycle();
    };
    untilRepeated();
    EXPECT_EQ(out[0], (std::vector<Bytes>{noteOff}));
    EXPECT_EQ(out[1], (std::vector<Bytes>{mmcStop}));
    // An xrun names the cycle of the repeat: once more, once on time.
    ++s.xruns;
    untilRepeated();
    EXPECT_EQ(out[0], (std::vector<Bytes>{noteOff, noteOff}));
    // And again: two rounds were all a stall gets.
    ++s.xruns;
    s.cycles(3 * onTime);
    EXPECT_EQ(out[0].size(), 2u);
    EXPECT_EQ(out[1].size(), 2u);
    // A stall whose cycles no xrun names: nothing again.
    s.cycle(true);
    ends->written(0, noteOff);
    s.cycles(3 * onTime);
    EXPECT_EQ(out[0].size(), 2u);
    EXPECT_EQ(ends->notKept(), 0u);
}

// What went out in the cycles an xrun names (this one and the one before,
// as the report reaches the process thread by the next cycle but one) is
// counted as maybe lost, once, with the last start among it.
TEST(HeldBack, WhatWentOutInCyclesAnXrunReportedIsCountedAsMaybeLost) {
    LostCycles lost;
    std::uint64_t xruns = 0;
    const Bytes go{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0xF7}, on{0x90, 60, 100}, off{0x80, 60, 0};
    lost.cycle(xruns);
    lost.written(on);  // before the cycles the report names
    lost.cycle(xruns);
    lost.written(off);
    lost.cycle(xruns);
    lost.written(go);
    lost.written(off);
    lost.cycle(xruns);
    EXPECT_EQ(lost.maybeLost(), 0u);
    ++xruns;
    lost.cycle(xruns);
    EXPECT_EQ(lost.maybeLost(), 2u);
    EXPECT_EQ(lost.startSize(), go.size());
    EXPECT_EQ(lost.startHead(), 0xF0u | (0x7Fu << 8) | (0x01u << 16));
    lost.written(on);
    lost.cycle(xruns);
    lost.written(off);
    ++xruns;
    lost.cycle(xruns);
    EXPECT_EQ(lost.maybeLost(), 4u);
    EXPECT_EQ(lost.startSize(), 3u);
    EXPECT_EQ(lost.startHead(), 0x90u | (60u << 8) | (100u << 16));
    // Counted once: a later xrun names only what went since.
    ++xruns;
    lost.cycle(xruns);
    EXPECT_EQ(lost.maybeLost(), 4u);
    lost.written(off);
    ++xruns;
    lost.cycle(xruns);
    EXPECT_EQ(lost.maybeLost(), 5u);
    EXPECT_EQ(lost.startSize(), 0u);  // the start named before is not named again
}

// An end written after a stall, then a message on the same lane or the
// other, written in a later cycle: the end goes again only when the later
// message would not be ended by it, so the receiver's last word stays the
// operator's last.
TEST(HeldBack, AnEndIsNotWrittenAgainAfterAStartItWouldEnd) {
    struct Case {
        const char* what;
        Bytes end;
        int laterLane;
        Bytes later;
        bool again;
    };
    const Bytes mmcStop{0xF0, 0x7F, 0x10, 0x06, 0x01, 0xF7};
    const Bytes mscStop{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x02, 0x31, 0xF7};
    const Case cases[] = {
        {"Note Off, then Note On of the same note", {0x80, 60, 0}, 0, {0x90, 60, 100}, false},
        {"Note On at 0, then Note On of the same note", {0x93, 60, 0}, 0, {0x93, 60, 1}, false},
        {"Note Off, then Note On of another note", {0x80, 60, 0}, 0, {0x90, 61, 100}, true},
        {"Note Off, then the same note on another channel", {0x80, 60, 0}, 0, {0x91, 60, 100}, true},
        {"Note Off, then the same note on the other port", {0x80, 60, 0}, 1, {0x90, 60, 100}, true},
        {"Note Off, then a Note On at 0", {0x80, 60, 0}, 0, {0x90, 60, 0}, true},
        {"All Notes Off, then a note", {0xB2, 123, 0}, 0, {0x92, 10, 90}, false},
        {"All Notes Off, then a note on another channel", {0xB2, 123, 0}, 0, {0x93, 10, 90}, true},
        {"All Sound Off, then a note", {0xB0, 120, 0}, 0, {0x90, 10, 90}, false},
        {"Poly On, then a note", {0xB0, 127, 0}, 0, {0x90, 10, 90}, false},
        {"All Notes Off, then a program change", {0xB0, 123, 0}, 0, {0xC0, 5}, true},
        {"Reset All Controllers, then a volume", {0xB4, 121, 0}, 0, {0xB4, 7, 100}, false},
        {"sustain let go, then pressed", {0xB0, 64, 0}, 0, {0xB0, 64, 127}, false},
        {"sustain let go, then a note", {0xB0, 64, 0}, 0, {0x90, 60, 100}, true},
        {"Stop, then Start", {0xFC}, 0, {0xFA}, false},
        {"Stop, then Continue", {0xFC}, 0, {0xFB}, false},
        {"Stop, then a note", {0xFC}, 0, {0x90, 60, 100}, true},
        {"System Reset, then a program change", {0xFF}, 0, {0xC0, 1}, false},
        {"MMC Stop, then Play", mmcStop, 0, {0xF0, 0x7F, 0x10, 0x06, 0x02, 0xF7}, false},
        {"MMC Stop, then Play to all", mmcStop, 0, {0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}, false},
        {"MMC Stop, then Play to another device", mmcStop, 0, {0xF0, 0x7F, 0x11, 0x06, 0x02, 0xF7}, true},
        {"Show Control STOP, then GO of another cue", mscStop, 0, {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x35, 0xF7}, false},
        {"Show Control ALL_OFF to all, then GO", {0xF0, 0x7F, 0x7F, 0x02, 0x01, 0x08, 0xF7}, 0,
         {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x35, 0xF7}, false},
        {"Show Control STOP, then GO to a group", mscStop, 0, {0xF0, 0x7F, 0x71, 0x02, 0x01, 0x01, 0xF7}, false},
        {"Show Control STOP, then GO to another device", mscStop, 0, {0xF0, 0x7F, 0x02, 0x02, 0x01, 0x01, 0xF7}, true},
        {"Show Control STOP, then MMC Play to the same id", mscStop, 0, {0xF0, 0x7F, 0x01, 0x06, 0x02, 0xF7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cycles s;
        s.cycle(true);
        s.ends->written(0, c.end);
        ++s.xruns;  // names the end's cycle
        s.cycle();
        s.ends->written(c.laterLane, c.later);
        s.cycles(Cycles::kOnTime + 1);
        EXPECT_EQ(std::count(s.out[0].begin(), s.out[0].end(), c.end), c.again ? 1 : 0);
        EXPECT_EQ(s.ends->undone(), c.again ? 0u : 1u);
    }
    // An end written after the start is not undone by it, and goes again.
    Cycles s;
    const Bytes off{0x80, 60, 0}, on{0x90, 60, 100};
    s.cycle(true);
    s.ends->written(0, off);
    s.ends->written(0, on);
    s.ends->written(0, off);
    ++s.xruns;
    s.cycles(Cycles::kOnTime + 1);
    EXPECT_EQ(s.out[0], (std::vector<Bytes>{off}));
}

}  // namespace
}  // namespace zel::midi
