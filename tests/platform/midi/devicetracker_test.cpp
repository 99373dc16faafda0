// After a server lost cycles, each port's device is brought to what the
// calls left: no end lost for good, no start written again, nothing cut
// that the calls left sounding. The port's logic is driven cycle by cycle
// as the JACK client drives it, against a receiver that loses the cycles
// the server then reports, on time or late.

#include "platform/midi/devicetracker.h"
#include "platform/midi/heldback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zel::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(const Bytes& m) {
    std::ostringstream out;
    out << std::hex;
    for (std::uint8_t b : m) out << int(b) << ' ';
    return out.str();
}

// A MIDI device as it takes messages: the notes sounding on each channel,
// the pedals held, the channel modes, the sequencer's transport, each
// machine control device's transport, the show control cues running. Each
// element that is on remembers the cycle of the message that set it on.
struct Device {
    // kind, lane, two numbers, a cue's number bytes
    using Key = std::tuple<int, int, int, int, Bytes>;
    enum Kind { Note, Pedal, Transport, Cue };
    std::map<Key, int> on;
    std::map<std::tuple<int, int, int>, std::pair<int, int>> modes;  // lane, channel, dimension
    // Machine control devices 0 to 126 of each lane, apart: an all-call
    // reaches every one of them (-1: stopped).
    std::array<std::array<int, 127>, 2> machines = [] {
        std::array<std::array<int, 127>, 2> stopped;
        for (auto& lane : stopped) lane.fill(-1);
        return stopped;
    }();

    static bool reaches(int device, int format, int cueDevice, int cueFormat) {
        return (device == cueDevice || device == 0x7F) && (format == cueFormat || format == 0x7F);
    }
    // Set while a message is only weighed (apply with cuts): whether it
    // would end something that is on, or change a mode.
    bool* cuts = nullptr;
    void endWhere(int lane, int kind, auto match) {
        for (auto it = on.begin(); it != on.end();) {
            const auto& [k, l, a, b, cue] = it->first;
            if (k != kind || l != lane || !match(a, b, cue)) ++it;
            else if (cuts) *cuts = true, ++it;
            else it = on.erase(it);
        }
    }
    void end(const Key& key) {
        if (!cuts) on.erase(key);
        else if (on.count(key)) *cuts = true;
    }
    void start(const Key& key, int cycle) {
        if (!cuts) on[key] = cycle;
    }
    void setMode(const std::tuple<int, int, int>& key, std::pair<int, int> mode) {
        if (!cuts) modes[key] = mode;
        else if (modes.count(key) == 0 || modes[key] != mode) *cuts = true;
    }
    // Whether m, written now, would end something that is on here.
    bool wouldCut(int lane, const Bytes& m) {
        bool cut = false;
        cuts = &cut;
        apply(lane, m, 0);
        cuts = nullptr;
        return cut;
    }
    void apply(int lane, const Bytes& m, int cycle) {
        const int status = m[0];
        if (status < 0xF0) {
            const int channel = status & 0x0F;
            const auto allNotes = [&] {
                endWhere(lane, Note, [&](int ch, int, const Bytes&) { return ch == channel; });
            };
            switch (status & 0xF0) {
            case 0x80: end(Key{Note, lane, channel, m[1], {}}); return;
            case 0x90:
                if (m[2] == 0) end(Key{Note, lane, channel, m[1], {}});
                else start(Key{Note, lane, channel, m[1], {}}, cycle);
                return;
            case 0xB0:
                if (m[1] >= 64 && m[1] <= 69) {
                    if (m[2] >= 64) start(Key{Pedal, lane, channel, m[1], {}}, cycle);
                    else end(Key{Pedal, lane, channel, m[1], {}});
                } else if (m[1] == 120 || m[1] == 123) {
                    allNotes();
                } else if (m[1] == 121) {
                    endWhere(lane, Pedal, [&](int ch, int, const Bytes&) { return ch == channel; });
                } else if (m[1] >= 124) {
                    allNotes();
                    setMode({lane, channel, m[1] >= 126 ? 1 : 0}, {m[1], m[2]});
                }
                return;
            default: return;
            }
        }
        if (status == 0xFA || status == 0xFB) start(Key{Transport, lane, 0, 0, {}}, cycle);
        if (status == 0xFC) end(Key{Transport, lane, 0, 0, {}});
        if (status == 0xFF) {
            for (int kind : {Note, Pedal, Transport}) endWhere(lane, kind, [](int, int, const Bytes&) { return true; });
            if (!cuts) std::erase_if(modes, [&](const auto& e) { return std::get<0>(e.first) == lane; });
        }
        if (status != 0xF0) return;
        const int device = m[2];
        if (m[3] == 0x06) {  // machine control
            const int command = m[4];
            const bool starts = command >= 0x02 && command <= 0x06;
            const bool stops = command == 0x01 || command == 0x09 || command == 0x0D;
            for (int id = 0; id < 127; ++id) {
                if (device != 0x7F && device != id) continue;
                int& machine = machines[static_cast<std::size_t>(lane)][static_cast<std::size_t>(id)];
                if (cuts) *cuts |= stops && machine >= 0;
                else if (starts) machine = cycle;
                else if (stops) machine = -1;
            }
            return;
        }
        const int format = m[4], command = m[5];  // show control
        Bytes number(m.begin() + 6, m.end() - 1);
        if (command == 0x04) number.erase(number.begin(), number.begin() + 5);
        if (command == 0x01 || command == 0x03 || command == 0x04 || command == 0x10)
            start(Key{Cue, lane, device, format, number}, cycle);
        if (command == 0x02 || command == 0x0B || command == 0x08 || command == 0x0A) {
            const bool every = command == 0x08 || command == 0x0A || number.empty();
            endWhere(lane, Cue, [&](int d, int f, const Bytes& n) {
                return reaches(device, format, d, f) && (every || n == number);
            });
        }
    }
    bool anyNoteOn(int lane, int channel) const {
        return std::any_of(on.begin(), on.end(), [&](const auto& e) {
            return std::get<0>(e.first) == Note && std::get<1>(e.first) == lane && std::get<2>(e.first) == channel;
        });
    }
    bool otherCueOn(const Key& cue) const {
        const int lane = std::get<1>(cue), device = std::get<2>(cue), format = std::get<3>(cue);
        return std::any_of(on.begin(), on.end(), [&](const auto& e) {
            const auto& [k, l, d, f, n] = e.first;
            return k == Cue && l == lane && e.first != cue && reaches(device, format, d, f);
        });
    }
};

// A server of 256-frame periods at 48 kHz with the JACK client's logic on
// it, and a receiver that loses the cycles it is told to. The calls queue
// their messages; each cycle that writes takes the repairs first and then
// what is queued, up to what a port holds in a period.
struct Rig {
    static constexpr std::uint32_t kFrames = 256;
    static constexpr double kRate = 48000;
    static constexpr std::uint64_t kPeriodUs = 5333;
    static constexpr std::size_t kPortHolds = 24;

    std::unique_ptr<DeviceTracker> tracker = std::make_unique<DeviceTracker>();
    StoodStill stood;
    CatchUpCycles catchUp;
    std::uint64_t now = 1'000'000;
    std::uint64_t xruns = 0;
    int cycleNo = 0;
    std::deque<std::pair<int, Bytes>> queued[2];
    Device calls, receiver;
    // Cycles to lose, and when the server reports each loss (a cycle number).
    std::set<int> toLose;
    std::multiset<int> reports;
    std::set<int> lost;
    std::vector<Bytes> repairs;
    std::vector<std::string> faults;

    void call(int lane, Bytes m) { queued[lane].push_back({lane, std::move(m)}); }
    // The next cycle: after a stall of stallUs, or atOnce (the server
    // catching up), else a period after the last.
    void cycle(std::uint64_t stallUs = 0, bool atOnce = false) {
        now += stallUs > 0 ? stallUs : atOnce ? 100 : kPeriodUs;
        ++cycleNo;
        xruns += reports.count(cycleNo);
        stood.cycle(now);
        const bool held = catchUp.holds(now, kPeriodUs, stood.resumed());
        tracker->cycle(kFrames, kRate, xruns, stood.resumed(), held);
        if (held) return;
        const bool lose = toLose.count(cycleNo) > 0;
        if (lose) lost.insert(cycleNo);
        for (int lane = 0; lane < 2; ++lane) {
            std::size_t room = kPortHolds;
            tracker->repair(lane, [&](std::span<const std::uint8_t> s) {
                if (room == 0) return false;
                --room;
                const Bytes m(s.begin(), s.end());
                repairs.push_back(m);
                if (!endsSound(m)) faults.push_back("a repair that starts: " + hex(m));
                // Written now, it must end nothing the calls have on now.
                if (calls.wouldCut(lane, m)) faults.push_back("a repair that cuts what the calls left on: " + hex(m));
                if (!lose) receiver.apply(lane, m, cycleNo);
                return true;
            });
            for (; room > 0 && !queued[lane].empty(); --room) {
                const Bytes m = queued[lane].front().second;
                queued[lane].pop_front();
                tracker->written(lane, m);
                calls.apply(lane, m, cycleNo);
                if (!lose) receiver.apply(lane, m, cycleNo);
            }
        }
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i) cycle();
    }
    // The receiver holds what the calls left, but for starts lost with
    // their cycle and a blanket end waiting while the calls have something
    // on that it would end.
    void expectSettled() {
        for (const std::string& f : faults) ADD_FAILURE() << f;
        for (const auto& [key, cycle] : receiver.on) {
            if (calls.on.count(key)) continue;
            const auto& [kind, lane, a, b, number] = key;
            if (kind == Device::Cue && number.empty() && calls.otherCueOn(key)) continue;
            ADD_FAILURE() << "left on though the calls ended it: kind " << kind << " lane " << lane << " " << a << " "
                          << b << " " << hex(number);
        }
        for (const auto& [key, cycle] : calls.on) {
            if (receiver.on.count(key) || lost.count(cycle)) continue;
            const auto& [kind, lane, a, b, number] = key;
            ADD_FAILURE() << "cut though its start arrived (cycle " << cycle << "): kind " << kind << " lane " << lane
                          << " " << a << " " << b << " " << hex(number);
        }
        for (int lane = 0; lane < 2; ++lane) {
            for (int id = 0; id < 127; ++id) {
                const int r = receiver.machines[static_cast<std::size_t>(lane)][static_cast<std::size_t>(id)];
                const int c = calls.machines[static_cast<std::size_t>(lane)][static_cast<std::size_t>(id)];
                if (r >= 0 && c < 0) ADD_FAILURE() << "machine " << id << " of lane " << lane << " left running";
                if (c >= 0 && r < 0 && !lost.count(c))
                    ADD_FAILURE() << "machine " << id << " of lane " << lane << " stopped though its start arrived";
            }
        }
        for (const auto& [key, mode] : calls.modes) {
            const auto it = receiver.modes.find(key);
            if (it != receiver.modes.end() && it->second == mode) continue;
            const auto& [lane, channel, dimension] = key;
            if (calls.anyNoteOn(lane, channel)) continue;
            ADD_FAILURE() << "the mode of lane " << lane << " channel " << channel << " is not the calls' "
                          << mode.first;
        }
    }
};

// A message of the kinds a show sends, over a few channels, notes, devices
// and cues so that they meet.
Bytes randomMessage(std::mt19937& rng) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto b = [](int v) { return static_cast<std::uint8_t>(v); };
    const int channel = pick(3);
    const int note = 58 + pick(6);
    const int device = std::array{1, 2, 0x7F}[pick(3)];
    switch (pick(20)) {
    case 0:
    case 1:
    case 2:
    case 3: return {b(0x90 | channel), b(note), b(1 + pick(127))};
    case 4:
    case 5: return {b(0x80 | channel), b(note), b(pick(128))};
    case 6: return {b(0x90 | channel), b(note), 0};
    case 7: return {b(0xB0 | channel), b(std::array{120, 123}[pick(2)]), 0};
    case 8:
    case 9: return {b(0xB0 | channel), b(std::array{64, 66, 67}[pick(3)]), b(pick(2) ? 127 : 0)};
    case 10: return {b(0xB0 | channel), 121, 0};
    case 11: return {b(0xB0 | channel), b(124 + pick(4)), b(pick(2))};
    case 12: return {b(std::array{0xFA, 0xFB, 0xFC, 0xFC}[pick(4)])};
    case 13: return pick(8) == 0 ? Bytes{0xFF} : Bytes{b(0xC0 | channel), b(pick(128))};
    case 14:
    case 15: {
        const int command = std::array{0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0x0D, 0x44}[pick(8)];
        if (command == 0x44) return {0xF0, 0x7F, b(device), 0x06, 0x44, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7};
        return {0xF0, 0x7F, b(device), 0x06, b(command), 0xF7};
    }
    default: {
        const int command = std::array{0x01, 0x01, 0x02, 0x03, 0x04, 0x08, 0x0A, 0x0B, 0x0B}[pick(9)];
        const int format = std::array{0x01, 0x7F}[pick(4) == 0];
        Bytes m{0xF0, 0x7F, b(device), 0x02, b(format), b(command)};
        if (command == 0x04) m.insert(m.end(), {0x01, 0x02, 0x03, 0x04, 0x00});
        if (command != 0x08 && command != 0x0A) {
            static const std::vector<Bytes> numbers{{}, {'1'}, {'2', '.', '5'}, {'3', 0x00, '1'}};
            const Bytes& n = numbers[static_cast<std::size_t>(pick(4))];
            m.insert(m.end(), n.begin(), n.end());
        }
        m.push_back(0xF7);
        return m;
    }
    }
}

// Random shows over a server that loses cycles: some at random, the first
// cycle written after a stall often, the last before it sometimes; each
// loss reported from the next cycle on to 30 cycles late (under an epoch of
// the tracker); stalls of 0.6 to 4 s, each followed by 0 to 40 cycles the
// server runs at once; reports of xruns that lost nothing. Whatever came,
// once the server has run on for a while the receiver holds what the calls
// left, but for starts lost with their cycle; no repair ever starts or cuts.
TEST(DeviceTracker, AfterAnyLossesTheDeviceHoldsWhatTheCallsLeftButLostStarts) {
    std::size_t repairs = 0, losses = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };
        Rig rig;
        const auto lose = [&](int cycle) {
            rig.toLose.insert(cycle);
            rig.reports.insert(cycle + 1 + static_cast<int>(rng() % 30));
        };
        for (int step = 0; step < 500; ++step) {
            const int messages = static_cast<int>(rng() % 4);
            for (int i = 0; i < messages; ++i) rig.call(static_cast<int>(rng() % 2), randomMessage(rng));
            const int next = rig.cycleNo + 1;
            if (chance(0.02)) lose(next);
            if (chance(0.01)) rig.reports.insert(next + static_cast<int>(rng() % 5));  // an xrun that lost nothing
            if (chance(0.01)) {
                if (chance(0.3)) lose(next);  // the last cycle before the stall
                rig.cycle();
                // The calls of the stall wait in the queue.
                for (int i = 0; i < 4; ++i) rig.call(static_cast<int>(rng() % 2), randomMessage(rng));
                rig.cycle(600'000 + rng() % 3'400'000);
                const int atOnce = static_cast<int>(rng() % 41);
                for (int i = 0; i < atOnce; ++i) rig.cycle(0, true);
                if (chance(0.5)) lose(rig.cycleNo + 1);  // the first written as it goes on
            }
            rig.cycle();
        }
        // The server runs on, losing nothing, for three epochs.
        rig.cycles(3 * static_cast<int>(DeviceTracker::kEpochUs / Rig::kPeriodUs));
        rig.expectSettled();
        repairs += rig.repairs.size();
        losses += rig.lost.size();
        if (::testing::Test::HasFailure()) break;
    }
    // The runs did lose cycles and repair them.
    EXPECT_GT(losses, 300u);
    EXPECT_GT(repairs, 300u);
}

// The faults seen in the program, each a stall in which the calls wrote an
// end and the messages after it, the cycle written as the server went on
// lost: what the receiver ends with, and what was written again.
TEST(DeviceTracker, TheNamedLossesEndWithTheCallsState) {
    const Bytes mmcStop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};
    const Bytes locate{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x01, 0, 0, 0, 0, 0xF7};
    const auto msc = [](std::uint8_t command, char cue) {
        return Bytes{0xF0, 0x7F, 0x01, 0x02, 0x01, command, static_cast<std::uint8_t>(cue), 0xF7};
    };
    std::vector<Bytes> escape;
    for (std::uint8_t c = 0; c < 16; ++c) escape.push_back({static_cast<std::uint8_t>(0xB0 | c), 123, 0});
    escape.push_back(mmcStop);
    struct Case {
        const char* what;
        std::vector<Bytes> before, inTheStall;
        int reportLate;  // cycles after the lost one
        int atOnce;      // cycles the server runs at once as it goes on
        std::vector<Bytes> repaired;
    };
    std::vector<Bytes> escapeThenGo = escape;
    escapeThenGo.push_back({0x90, 62, 100});
    const Case cases[] = {
        {"an Escape, then a GO of another note", {{0x90, 60, 100}}, escapeThenGo, 1, 0, {{0x80, 60, 0}}},
        {"the same, the report 30 cycles late", {{0x90, 60, 100}}, escapeThenGo, 30, 0, {{0x80, 60, 0}}},
        {"the same, after 40 cycles at once", {{0x90, 60, 100}}, escapeThenGo, 2, 40, {{0x80, 60, 0}}},
        {"a Note Off and a Note On of the same note", {{0x90, 60, 100}}, {{0x80, 60, 0}, {0x90, 60, 90}}, 1, 0, {}},
        {"a show control GO_OFF and the GO of another cue",
         {msc(0x01, '5')},
         {msc(0x0B, '5'), msc(0x01, '6')},
         1,
         0,
         {msc(0x0B, '5')}},
        {"a machine control Stop and a Locate",
         {{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}},
         {mmcStop, locate},
         1,
         0,
         {mmcStop}},
        {"a Reset All Controllers and a note",
         {{0xB0, 64, 127}},
         {{0xB0, 121, 0}, {0x90, 60, 100}},
         1,
         0,
         {{0xB0, 64, 0}}},
        {"two mode messages", {}, {{0xB0, 124, 0}, {0xB0, 126, 1}}, 1, 0, {{0xB0, 124, 0}, {0xB0, 126, 1}}},
        {"two mode messages of one kind", {}, {{0xB0, 126, 1}, {0xB0, 127, 0}}, 1, 0, {{0xB0, 127, 0}}},
        {"a sequencer Stop and a program change", {{0xFA}}, {{0xFC}, {0xC0, 5}}, 1, 0, {{0xFC}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (const Bytes& m : c.before) rig.call(0, m);
        rig.cycles(100);
        for (const Bytes& m : c.inTheStall) rig.call(0, m);
        rig.cycle(3'000'000);
        for (int i = 0; i < c.atOnce; ++i) rig.cycle(0, true);
        rig.toLose.insert(rig.cycleNo + 1);
        rig.reports.insert(rig.cycleNo + 1 + c.reportLate);
        rig.cycles(200);
        rig.expectSettled();
        // Each end repaired once, once the loss was reported: nothing more.
        EXPECT_EQ(rig.repairs, c.repaired);
    }
}

// A mode message lost while the calls have a note sounding on its channel
// waits: written then, it would end the note. It goes once the calls have
// ended their notes there, and no sooner.
TEST(DeviceTracker, AModeMessageWaitsUntilItWouldEndNothingTheCallsLeftSounding) {
    Rig rig;
    rig.call(0, {0xB0, 126, 1});
    rig.call(0, {0x90, 60, 100});
    rig.toLose.insert(1);
    rig.reports.insert(2);
    rig.cycles(100);
    EXPECT_TRUE(rig.repairs.empty());
    EXPECT_EQ(rig.tracker->deferred(), 1u);
    rig.call(0, {0x80, 60, 0});
    rig.cycles(2);
    EXPECT_EQ(rig.repairs, (std::vector<Bytes>{{0xB0, 126, 1}}));
    rig.cycles(100);
    rig.expectSettled();
}

// Nothing lost, nothing said: a report of an xrun in cycles that wrote
// nothing names no start and writes nothing again; one after starts names
// the last of them.
TEST(DeviceTracker, OnlyAReportAfterStartsNamesThem) {
    Rig rig;
    rig.cycles(100);
    rig.reports.insert(rig.cycleNo + 1);
    rig.cycles(100);
    EXPECT_EQ(rig.tracker->maybeLostStarts(), 0u);
    EXPECT_EQ(rig.tracker->repaired(), 0u);
    rig.call(0, {0x90, 60, 100});
    rig.call(1, {0xF0, 0x7F, 0x01, 0x02, 0x01, 0x01, '3', 0xF7});
    rig.cycle();
    rig.reports.insert(rig.cycleNo + 5);
    rig.cycles(10);
    EXPECT_EQ(rig.tracker->maybeLostStarts(), 2u);
    EXPECT_EQ(rig.tracker->lostStartSize(), 8u);
    EXPECT_EQ(rig.tracker->lostStartHead(), 0xF0u | (0x7Fu << 8) | (0x01u << 16));
    EXPECT_EQ(rig.tracker->repaired(), 0u);
}

}  // namespace
}  // namespace zel::midi
