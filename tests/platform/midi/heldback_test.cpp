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
        {{0x80, 0x3C, 0x00}, true},   // Note Off
        {{0x8F, 0x3C, 0x40}, true},   // Note Off, channel 16, release velocity
        {{0x90, 0x3C, 0x00}, true},   // Note On at velocity 0
        {{0x90, 0x3C, 0x01}, false},  // Note On
        {{0x9A, 0x01, 0x64}, false},
        {{0xB0, 0x40, 0x00}, true},  // sustain let go
        {{0xB3, 0x40, 0x3F}, true},
        {{0xB0, 0x40, 0x40}, false},  // sustain pressed
        {{0xB0, 0x42, 0x00}, true},   // sostenuto let go
        {{0xB0, 0x43, 0x10}, true},   // soft pedal let go
        {{0xB0, 0x45, 0x00}, true},   // hold 2 let go
        {{0xB0, 0x45, 0x7F}, false},
        {{0xB0, 0x46, 0x00}, false},  // a sound controller, not a pedal
        {{0xB0, 0x3F, 0x00}, false},
        {{0xB0, 0x07, 0x00}, false},                                // volume
        {{0xB0, 0x78, 0x00}, true},                                 // All Sound Off
        {{0xB5, 0x79, 0x00}, true},                                 // Reset All Controllers
        {{0xB0, 0x7A, 0x00}, false},                                // Local Control
        {{0xBF, 0x7B, 0x00}, true},                                 // All Notes Off
        {{0xB0, 0x7C, 0x00}, true},                                 // Omni Off
        {{0xB0, 0x7D, 0x00}, true},                                 // Omni On
        {{0xB0, 0x7E, 0x01}, true},                                 // Mono On
        {{0xB0, 0x7F, 0x00}, true},                                 // Poly On
        {{0xC0, 0x05}, false},                                      // Program Change
        {{0xE0, 0x00, 0x40}, false},                                // Pitch Bend
        {{0xFA}, false},                                            // sequencer Start
        {{0xFC}, true},                                             // sequencer Stop
        {{0xFF}, true},                                             // System Reset
        {{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}, true},               // MMC Stop
        {{0xF0, 0x7F, 0x12, 0x06, 0x09, 0xF7}, true},               // MMC Pause
        {{0xF0, 0x7F, 0x7F, 0x06, 0x0D, 0xF7}, true},               // MMC Reset
        {{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}, false},              // MMC Play
        {{0xF0, 0x7F, 0x7F, 0x06, 0x03, 0xF7}, false},              // MMC Deferred Play
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x02, 0x31, 0xF7}, true},   // MSC STOP
        {{0xF0, 0x7F, 0x01, 0x02, 0x10, 0x08, 0xF7}, true},         // MSC ALL_OFF
        {{0xF0, 0x7F, 0x7F, 0x02, 0x7F, 0x0A, 0xF7}, true},         // MSC RESET
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x0B, 0x35, 0xF7}, true},   // MSC GO_OFF
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, 0x31, 0xF7}, false},  // MSC GO
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x03, 0xF7}, false},        // MSC RESUME
        {{0xF0, 0x7F, 0x01, 0x02, 0x01, 0x16, 0xF7}, false},        // MSC STOP_CLOCK: a clock, no sound
        {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, false},              // non-real-time (an identity request)
        {{0xF0, 0x7D, 0x01, 0x02, 0x01, 0x02, 0xF7}, false},        // a manufacturer's message
        {{0xF0, 0x7F, 0x01, 0x02, 0xF7}, false},                    // too short to carry a command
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
         {{0, false, false},
          {3000, true, true},
          {3000.2, false, true},
          {3001, false, true},
          {3004, false, false},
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

}  // namespace
}  // namespace zel::midi
