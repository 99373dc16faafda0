// After a server lost cycles, each port's device is brought to what the
// calls left: no end lost for good, no start written again, nothing cut
// that the calls left sounding. The port's logic is driven cycle by cycle
// as the JACK client drives it, with the messages the program's own
// senders build (the cue events, the show control and machine control
// builders, Escape), against a receiver that reads them as the standards
// do and loses the cycles the server then reports, on time, late or never.

#include "platform/midi/devicetracker.h"
#include "platform/midi/heldback.h"

#include "midi/midievents.h"
#include "midi/midiout.h"
#include "midi/showcontrol/messages.h"
#include "midi/showcontrol/nametables.h"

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

// Show control as the standard addresses it, on the receiving side: each
// device answers its own id, the groups it belongs to and the all-call 7F;
// a command format or all types (7F); a cue number, list and path, where
// one left out or empty reaches every cue of that field.
constexpr std::array<int, 2> kCueDevices{1, 2};  // 1 in group 70; 2 in groups 70 and 71
bool answers(int id, int device) { return device == 0x7F || device == id || device == 0x70 || (device == 0x71 && id == 2); }
constexpr std::array<int, 2> kFormats{0x01, 0x10};
const std::vector<Bytes> kLists{{'1'}, {'2'}};
const std::vector<Bytes> kPaths{{'1'}, {'2'}};
// The cue a GO of no number starts: the device's next, which only a stop
// of no number is sure to reach.
const Bytes kNext{'?'};

// A MIDI device as it takes messages: the notes sounding on each channel
// (a held sustain pedal keeps a note on against its Note Off, an All Notes
// Off or a mode message, not against an All Sound Off; released, it lets
// them go), the pedals held, the modulation, the channel modes, the
// sequencer's transport, each machine control device's transport (a Locate
// winds it, and a Stop halts that), the show control cues running on each
// device and format (number, list, path) and whether that device and
// format has its outputs on (a GO or a RESUME turns them on, an ALL_OFF or
// a RESET off, a STOP leaves them). Each element that is on remembers the
// cycle of the message that set it on.
struct Device {
    // kind, lane, two numbers, a cue's number, list and path
    using Key = std::tuple<int, int, int, int, Bytes>;
    enum Kind { Note, Pedal, Modulation, Transport, Cue };
    std::map<Key, int> on;
    // Notes a held sustain pedal keeps on after their end; notes whose
    // last end was one no pedal holds (an All Sound Off, a System Reset).
    std::set<Key> sustained, cut;
    // Each lane, device and format whose outputs are on, and the cycle
    // of the start that turned them on.
    std::map<std::tuple<int, int, int>, int> lit;
    // The show control ALL_OFF or RESET that last turned off outputs or
    // ended a cue (its device and format byte, and the calls' message
    // count), and each start (the same) of each lane: a later start to
    // an address that may meet it means it is not written again.
    using Sent = std::tuple<int, int, int>;
    std::map<std::tuple<int, int, int>, Sent> darkBy;
    std::map<Key, Sent> endedByAll;
    std::array<std::vector<Sent>, 2> showStarts;
    int sent = 0;
    std::map<std::tuple<int, int, int>, std::pair<int, int>> modes;  // lane, channel, dimension
    // Machine control devices 0 to 126 of each lane, apart: an all-call
    // reaches every one of them (-1: stopped).
    std::array<std::array<int, 127>, 2> machines = [] {
        std::array<std::array<int, 127>, 2> stopped;
        for (auto& lane : stopped) lane.fill(-1);
        return stopped;
    }();
    // The calls wrote, since the lane's last System Reset, what it would set back.
    std::array<bool, 2> changedSinceReset{};
    // The stop of the address of each GO, by lane.
    std::set<std::pair<int, Bytes>> stopsOfTheGos;
    // Cues started through a group id (lane, id, format, number, list,
    // path) that no later stop to that id or the all-call covers: which
    // devices belong to a group is theirs to know, so a sender cannot tell
    // that a stop to another group ended them, and a stop that may reach
    // them waits.
    std::set<std::tuple<int, int, int, Bytes, Bytes, Bytes>> groupStarts;

    // Set while a message is only weighed (apply with cuts): whether it
    // would end something that is on, or change a mode.
    bool* cuts = nullptr;
    void endWhere(int lane, int kind, auto match) {
        for (auto it = on.begin(); it != on.end();) {
            const auto& [k, l, a, b, cue] = it->first;
            if (k != kind || l != lane || !match(a, b, cue)) ++it;
            else if (cuts) *cuts = true, ++it;
            else sustained.erase(it->first), it = on.erase(it);
        }
    }
    void end(const Key& key) {
        if (!cuts) on.erase(key), sustained.erase(key);
        else if (on.count(key)) *cuts = true;
    }
    void start(const Key& key, int cycle) {
        if (cuts) return;
        // A pedal pressed again while down stays down from the first press.
        if (std::get<0>(key) != Pedal || !on.count(key)) on[key] = cycle;
        sustained.erase(key), cut.erase(key);
    }
    void cutNotes(int lane, int channel) {
        if (!cuts)
            for (const auto& [key, cycle] : on)
                if (std::get<0>(key) == Note && std::get<1>(key) == lane &&
                    (channel < 0 || std::get<2>(key) == channel))
                    cut.insert(key);
        endWhere(lane, Note, [&](int ch, int, const Bytes&) { return channel < 0 || ch == channel; });
    }
    bool pedalDown(int lane, int channel) const { return on.count(Key{Pedal, lane, channel, 64, {}}) > 0; }
    // A note's end as a Note Off or an All Notes Off gives it: held on
    // while the sustain pedal is down.
    void release(const Key& key) {
        const int lane = std::get<1>(key), channel = std::get<2>(key);
        if (!pedalDown(lane, channel)) return end(key);
        if (!cuts && on.count(key)) sustained.insert(key);
    }
    void releaseAll(int lane, int channel) {
        std::vector<Key> notes;
        for (const auto& [key, cycle] : on)
            if (std::get<0>(key) == Note && std::get<1>(key) == lane && std::get<2>(key) == channel)
                notes.push_back(key);
        for (const Key& key : notes) release(key);
    }
    // The sustain pedal let go: the notes it held end.
    void letGo(int lane, int channel) {
        for (const Key& key : std::set(sustained))
            if (std::get<1>(key) == lane && std::get<2>(key) == channel) end(key);
    }
    static bool trackerMeets(const Sent& a, int device, int format) {
        const auto [d, f, seq] = a;
        return (d == device || d >= 0x70 || device >= 0x70) && (f == format || f == 0x7F || format == 0x7F);
    }
    // Whether an ALL_OFF or RESET was followed by a start of the calls to
    // an address that may meet it: it is then not written again.
    bool startedAfter(int lane, const Sent& by) const {
        return std::any_of(showStarts[static_cast<std::size_t>(lane)].begin(),
                           showStarts[static_cast<std::size_t>(lane)].end(), [&](const Sent& s) {
                               return std::get<2>(s) > std::get<2>(by) &&
                                      trackerMeets(by, std::get<0>(s), std::get<1>(s));
                           });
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
    static Bytes cueOf(const Bytes& number, const Bytes& list, const Bytes& path) {
        Bytes cue = number;
        cue.push_back(0);
        cue.insert(cue.end(), list.begin(), list.end());
        cue.push_back(0);
        cue.insert(cue.end(), path.begin(), path.end());
        return cue;
    }
    void showControl(int lane, const Bytes& m, int cycle) {
        const int device = m[2], format = m[4], command = m[5];
        Bytes data(m.begin() + 6, m.end() - 1);
        if (command == 0x04) data.erase(data.begin(), data.begin() + std::min<std::ptrdiff_t>(5, std::ssize(data)));
        std::array<Bytes, 3> field;
        std::size_t f = 0;
        for (std::uint8_t b : data) {
            if (b == 0) {
                if (++f == 3) break;
            } else {
                field[f].push_back(b);
            }
        }
        const bool starts = command == 0x01 || command == 0x03 || command == 0x04 || command == 0x10;
        const bool stops = command == 0x02 || command == 0x0B;
        const bool all = command == 0x08 || command == 0x0A;
        if (!starts && !stops && !all) return;
        if (!cuts && starts) showStarts[static_cast<std::size_t>(lane)].push_back({device, format, sent});
        for (int id : kCueDevices) {
            if (!answers(id, device)) continue;
            for (int fmt : kFormats) {
                if (format != 0x7F && format != fmt) continue;
                const std::tuple<int, int, int> out{lane, id, fmt};
                if (cuts) *cuts |= all && lit.count(out) > 0;
                else if (starts) lit[out] = cycle;
                else if (all) lit.erase(out), darkBy[out] = {device, format, sent};
            }
        }
        const auto reaches = [&](const Bytes& given, const Bytes& value) { return given.empty() || given == value; };
        if (!cuts && (stops || all)) {
            std::erase_if(groupStarts, [&](const auto& g) {
                const auto& [l, id, fmt, number, list, path] = g;
                return l == lane && (device == 0x7F || device == id) && (format == 0x7F || format == fmt) &&
                       (all || (reaches(field[0], number) && reaches(field[1], list) && reaches(field[2], path)));
            });
        }
        if (starts && !cuts && device >= 0x70 && device < 0x7F)
            groupStarts.insert({lane, device, format, field[0].empty() ? kNext : field[0], field[1], field[2]});
        if (starts) {
            Bytes stop(m.begin(), m.begin() + 6);
            stop[5] = 0x02;
            for (std::size_t k = 0; k < 3; ++k) {
                if (k > 0) stop.push_back(0);
                stop.insert(stop.end(), field[k].begin(), field[k].end());
            }
            stop.push_back(0xF7);
            for (int id : kCueDevices) {
                if (!answers(id, device)) continue;
                for (int fmt : kFormats) {
                    if (format != 0x7F && format != fmt) continue;
                    for (const Bytes& list : field[1].empty() ? kLists : std::vector<Bytes>{field[1]})
                        for (const Bytes& path : field[2].empty() ? kPaths : std::vector<Bytes>{field[2]})
                        {
                            const Key key{Cue, lane, id, fmt, cueOf(field[0].empty() ? kNext : field[0], list, path)};
                            start(key, cycle);
                            if (!cuts) stopsOfTheGos.insert({lane, stop});
                        }
                }
            }
            return;
        }
        endWhere(lane, Cue, [&](int id, int fmt, const Bytes& cue) {
            if (!answers(id, device) || (format != 0x7F && format != fmt)) return false;
            if (all) {
                if (!cuts) endedByAll[Key{Cue, lane, id, fmt, cue}] = {device, format, sent};
                return true;
            }
            const auto sep = std::find(cue.begin(), cue.end(), 0);
            const auto sep2 = std::find(sep + 1, cue.end(), 0);
            return reaches(field[0], Bytes(cue.begin(), sep)) && reaches(field[1], Bytes(sep + 1, sep2)) &&
                   reaches(field[2], Bytes(sep2 + 1, cue.end()));
        });
    }
    void apply(int lane, const Bytes& m, int cycle) {
        if (!cuts) ++sent;
        const int status = m[0];
        if (status < 0xF0) {
            const int channel = status & 0x0F;
            const auto allNotes = [&] { releaseAll(lane, channel); };
            switch (status & 0xF0) {
            case 0x80: release(Key{Note, lane, channel, m[1], {}}); return;
            case 0x90:
                if (m[2] == 0) release(Key{Note, lane, channel, m[1], {}});
                else start(Key{Note, lane, channel, m[1], {}}, cycle);
                return;
            case 0xB0:
                if (m[1] >= 64 && m[1] <= 69) {
                    if (m[2] >= 64) {
                        start(Key{Pedal, lane, channel, m[1], {}}, cycle);
                    } else {
                        if (m[1] == 64) letGo(lane, channel);
                        end(Key{Pedal, lane, channel, m[1], {}});
                    }
                    return;
                } else if (m[1] == 120) {
                    cutNotes(lane, channel);
                    return;
                } else if (m[1] == 123) {
                    allNotes();
                    return;
                } else if (m[1] == 121) {
                    letGo(lane, channel);
                    endWhere(lane, Pedal, [&](int ch, int, const Bytes&) { return ch == channel; });
                    end(Key{Modulation, lane, channel, 0, {}});
                    return;
                }
                if (!cuts) changedSinceReset[static_cast<std::size_t>(lane)] = true;
                if (m[1] == 1) {
                    if (m[2] > 0) start(Key{Modulation, lane, channel, 0, {}}, cycle);
                    else end(Key{Modulation, lane, channel, 0, {}});
                } else if (m[1] >= 124) {
                    allNotes();
                    setMode({lane, channel, m[1] >= 126 ? 1 : 0}, {m[1], m[2]});
                }
                return;
            default:
                if (!cuts) changedSinceReset[static_cast<std::size_t>(lane)] = true;
                return;
            }
        }
        if (status == 0xFA || status == 0xFB) start(Key{Transport, lane, 0, 0, {}}, cycle);
        if (status == 0xFC) end(Key{Transport, lane, 0, 0, {}});
        if (status == 0xFF) {
            cutNotes(lane, -1);
            for (int kind : {Note, Pedal, Modulation, Transport})
                endWhere(lane, kind, [](int, int, const Bytes&) { return true; });
            if (cuts && std::any_of(modes.begin(), modes.end(), [&](const auto& e) { return std::get<0>(e.first) == lane; }))
                *cuts = true;
            if (!cuts) {
                std::erase_if(modes, [&](const auto& e) { return std::get<0>(e.first) == lane; });
                changedSinceReset[static_cast<std::size_t>(lane)] = false;
            }
        }
        if (status != 0xF0) return;
        if (m[3] == 0x02) return showControl(lane, m, cycle);
        if (m[3] != 0x06) return;
        const int device = m[2], command = m[4];  // machine control
        // Play to Record Strobe set it going; a Locate winds it.
        const bool starts = (command >= 0x02 && command <= 0x06) || command == 0x44;
        const bool stops = command == 0x01 || command == 0x09 || command == 0x0D;
        for (int id = 0; id < 127; ++id) {
            if (device != 0x7F && device != id) continue;
            int& machine = machines[static_cast<std::size_t>(lane)][static_cast<std::size_t>(id)];
            if (cuts) *cuts |= stops && machine >= 0;
            else if (starts) machine = cycle;
            else if (stops) machine = -1;
        }
    }
    bool anyOn(int lane, int kind, int channel = -1) const {
        return std::any_of(on.begin(), on.end(), [&](const auto& e) {
            const auto& [k, l, a, b, cue] = e.first;
            return k == kind && l == lane && (channel < 0 || a == channel);
        });
    }
    bool anyOfLaneOn(int lane) const {
        for (int kind : {Note, Pedal, Transport})
            if (anyOn(lane, kind)) return true;
        return false;
    }
    // A running cue a stop of cue could not miss: the same number (or the
    // device's next) on the same lane, whatever the device, format, list
    // or path (an all-call, a group, all types or an empty field); or one
    // of that number a sender may still take as running, started through
    // a group.
    bool cueAStopWouldMeet(const Key& cue) const {
        const auto numberOf = [](const Bytes& c) { return Bytes(c.begin(), std::find(c.begin(), c.end(), 0)); };
        const Bytes number = numberOf(std::get<4>(cue));
        const bool meets = std::any_of(on.begin(), on.end(), [&](const auto& e) {
            const auto& [k, l, d, f, n] = e.first;
            return k == Cue && l == std::get<1>(cue) && e.first != cue &&
                   (numberOf(n) == number || number == kNext || numberOf(n) == kNext);
        });
        return meets || std::any_of(groupStarts.begin(), groupStarts.end(), [&](const auto& g) {
                   const Bytes& n = std::get<3>(g);
                   return std::get<0>(g) == std::get<1>(cue) && (n == number || number == kNext || n == kNext);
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
    std::deque<Bytes> queued[2];
    Device calls, receiver;
    // Cycles to lose, and when the server reports a loss (a cycle number):
    // a loss may go unreported.
    std::set<int> toLose;
    std::multiset<int> reports;
    std::set<int> lost;
    std::vector<Bytes> repairs;
    // What reached the receiver on each lane, in order.
    std::vector<Bytes> arrived[2];
    // The cycle each call's message was written in, in the order of the calls.
    std::vector<int> writtenAt;
    std::vector<std::string> faults;
    // The calls' messages of each lane since their last System Reset.
    std::array<int, 2> sinceSystemReset{};

    void call(int lane, Bytes m) { queued[lane].push_back(std::move(m)); }
    void call(int lane, const std::vector<Bytes>& ms) {
        for (const Bytes& m : ms) call(lane, m);
    }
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
            const auto repair = [&](std::span<const std::uint8_t> s) {
                if (room == 0) return false;
                --room;
                const Bytes m(s.begin(), s.end());
                repairs.push_back(m);
                if (!endsSound(m)) faults.push_back("a repair that starts: " + hex(m));
                // Written now, it must end nothing the calls have on now.
                if (calls.wouldCut(lane, m)) faults.push_back("a repair that cuts what the calls left on: " + hex(m));
                // A System Reset written after a later message of the calls
                // may undo it (a GO, a Play).
                if (m == Bytes{0xFF} && sinceSystemReset[static_cast<std::size_t>(lane)] > 0)
                    faults.push_back("a System Reset written again after a later message of the calls");
                if (!lose) receiver.apply(lane, m, cycleNo), arrived[lane].push_back(m);
                return true;
            };
            tracker->repair(lane, repair);
            for (; room > 0 && !queued[lane].empty(); --room) {
                const Bytes m = queued[lane].front();
                // What it takes over goes before it, as the client writes it.
                tracker->before(lane, m, repair);
                if (room == 0) break;
                queued[lane].pop_front();
                tracker->written(lane, m);
                calls.apply(lane, m, cycleNo);
                sinceSystemReset[static_cast<std::size_t>(lane)] =
                    m == Bytes{0xFF} ? 0 : sinceSystemReset[static_cast<std::size_t>(lane)] + 1;
                if (!lose) receiver.apply(lane, m, cycleNo), arrived[lane].push_back(m);
                writtenAt.push_back(cycleNo);
            }
        }
    }
    void cycles(int n) {
        for (int i = 0; i < n; ++i) cycle();
    }
    // The calls of a stall wait in the queue; the cycle that ends the stall
    // and the ones the server runs at once write nothing; the first
    // written after it is lost, its loss reported reportLate cycles after
    // it (-1: never), and the device goes on missing the next alsoMissed
    // cycles with no report of its own (a client held in its callback).
    void stallLosingTheFirstWritten(std::uint64_t stallUs, int atOnce, int reportLate, int alsoMissed = 0) {
        cycle(stallUs);
        for (int i = 0; i < atOnce; ++i) cycle(0, true);
        for (int i = 0; i <= alsoMissed; ++i) toLose.insert(cycleNo + 1 + i);
        if (reportLate >= 0) reports.insert(cycleNo + 1 + reportLate);
    }
    // The receiver holds what the calls left, but for starts lost with
    // their cycle and an end that waits while it would cut what the calls
    // have on (strict: the calls have nothing on it could cut).
    void expectSettled() {
        for (const std::string& f : faults) ADD_FAILURE() << f;
        for (const auto& [key, cycle] : receiver.on) {
            if (calls.on.count(key)) continue;
            const auto& [kind, lane, a, b, number] = key;
            if (kind == Device::Cue && calls.cueAStopWouldMeet(key)) continue;
            // A note the calls cut (an All Sound Off, a System Reset) that
            // the device's sustain pedal holds: that end is not written
            // again after a later start it would cut too, and a Note Off,
            // which a repair may write, leaves it held.
            if (kind == Device::Note && calls.cut.count(key) && receiver.sustained.count(key)) continue;
            // A note the device's sustain pedal holds past its Note Off,
            // the pedal's release lost while the losses went on, and the
            // calls' pedal down again since: a release now would lift theirs.
            if (kind == Device::Note && receiver.sustained.count(key) && calls.pedalDown(lane, a)) continue;
            // A cue an ALL_OFF or a RESET ended, and a start of the calls
            // since may have met: that is not written again, nor a STOP in
            // its place.
            if (const auto by = calls.endedByAll.find(key);
                kind == Device::Cue && by != calls.endedByAll.end() && calls.startedAfter(lane, by->second))
                continue;
            // A reset waits while the calls hold a pedal of its channel, or
            // anything of the lane for a System Reset; after what it would
            // set back (for a System Reset: after any message), it stays
            // undone.
            if (kind == Device::Modulation &&
                (calls.anyOn(lane, Device::Pedal, a) || calls.anyOfLaneOn(lane) ||
                 calls.changedSinceReset[static_cast<std::size_t>(lane)] ||
                 sinceSystemReset[static_cast<std::size_t>(lane)] > 0))
                continue;
            ADD_FAILURE() << "left on though the calls ended it: kind " << kind << " lane " << lane << " " << a << " "
                          << b << " " << hex(number);
        }
        for (const auto& [key, cycle] : calls.on) {
            if (receiver.on.count(key) || lost.count(cycle)) continue;
            const auto& [kind, lane, a, b, number] = key;
            // A note the calls' sustain pedal holds ends with its end if the
            // pedal went down in a lost cycle.
            if (const auto pedal = calls.on.find(Device::Key{Device::Pedal, lane, a, 64, {}});
                calls.sustained.count(key) && pedal != calls.on.end() && lost.count(pedal->second))
                continue;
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
        for (const auto& [out, cycle] : receiver.lit) {
            if (calls.lit.count(out)) continue;
            if (const auto by = calls.darkBy.find(out);
                by != calls.darkBy.end() && calls.startedAfter(std::get<0>(out), by->second))
                continue;
            ADD_FAILURE() << "outputs of device " << std::get<1>(out) << " format " << std::get<2>(out) << " of lane "
                          << std::get<0>(out) << " left on though the calls turned them off";
        }
        for (const auto& [out, cycle] : calls.lit)
            if (!receiver.lit.count(out) && !lost.count(cycle))
                ADD_FAILURE() << "outputs of device " << std::get<1>(out) << " format " << std::get<2>(out)
                              << " of lane " << std::get<0>(out) << " turned off though the calls left them on";
        for (const auto& [key, mode] : calls.modes) {
            const auto it = receiver.modes.find(key);
            if (it != receiver.modes.end() && it->second == mode) continue;
            const auto& [lane, channel, dimension] = key;
            if (calls.anyOn(lane, Device::Note, channel)) continue;
            ADD_FAILURE() << "the mode of lane " << lane << " channel " << channel << " is not the calls' "
                          << mode.first;
        }
        for (const auto& [key, mode] : receiver.modes) {
            const auto& [lane, channel, dimension] = key;
            if (calls.modes.count(key) || calls.anyOfLaneOn(lane) ||
                calls.changedSinceReset[static_cast<std::size_t>(lane)] ||
                sinceSystemReset[static_cast<std::size_t>(lane)] > 0)
                continue;
            ADD_FAILURE() << "lane " << lane << " channel " << channel << " kept mode " << mode.first
                          << " though the calls' reset set it back";
        }
    }
};

// The messages the program's own senders build.
Bytes bytesOf(const QByteArray& a) { return Bytes(a.begin(), a.end()); }
Bytes shortMessage(const char* action, int channel, int val1, int val2) {
    MidiEvent e;
    e.action = QString::fromLatin1(action);
    e.channel = static_cast<std::int16_t>(channel);
    e.val1 = static_cast<std::int16_t>(val1);
    e.val2 = static_cast<std::int16_t>(val2);
    const auto m = midievents::messagesOf(e, false, 0).at(0);
    const auto b = [](int v) { return static_cast<std::uint8_t>(v); };
    if ((m.status & 0xF0) == 0xC0 || (m.status & 0xF0) == 0xD0) return {b(m.status), b(m.data1)};
    return {b(m.status), b(m.data1), b(m.data2)};
}
Bytes noteOn(int channel, int note, int velocity = 100) { return shortMessage("Note On", channel, note, velocity); }
Bytes controller(int channel, int number, int value) { return shortMessage("Control Change", channel, number, value); }
// A show control message of the editor's rows: command, device, format code.
Bytes msc(int command, int device, int format, const char* number, const char* list = "", const char* path = "") {
    showcontrol::MscFields f;
    f.comcombo = command;
    f.devcombo = device;
    for (int row = 0; row < int(showcontrol::catcombo.size()); ++row)
        if (!showcontrol::isSeparatorRow(showcontrol::catcombo, row) && showcontrol::rowCode(showcontrol::catcombo, row) == format)
            f.catcombo = row;
    f.qnum = QString::fromLatin1(number);
    f.qlist = QString::fromLatin1(list);
    f.qpath = QString::fromLatin1(path);
    f.time = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("0")};
    const showcontrol::MscBuild built = showcontrol::buildMscMessage(f);
    EXPECT_TRUE(built);
    return bytesOf(built.message);
}
Bytes mmc(int row, int device) {
    showcontrol::MmcFields f;
    f.actioncombo = row;
    f.mmcdev = device;
    return bytesOf(showcontrol::buildMmcMessage(f));
}
Bytes transport(int command) {
    const auto m = midiout::mmcMessage(command);
    return Bytes(m->begin(), m->end());
}
// Escape: All Notes Off on every channel, then the machine control Stop.
std::vector<Bytes> escape() {
    std::vector<Bytes> out;
    for (int c = 0; c < 16; ++c) out.push_back(controller(c, 123, 0));
    out.push_back(transport(1));
    return out;
}
using namespace showcontrol::msccommand;

// What an operator's show sends, over a few channels, notes, devices and
// cues so that they meet: one call, which may be several messages.
std::vector<Bytes> randomCall(std::mt19937& rng) {
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int channel = pick(3);
    const int note = 58 + pick(6);
    switch (pick(22)) {
    case 0:
    case 1:
    case 2:
    case 3: return {noteOn(channel, note, 1 + pick(127))};
    case 4:
    case 5: return {shortMessage("Note Off", channel, note, pick(128))};
    case 6: return {noteOn(channel, note, 0)};
    case 7: return pick(3) == 0 ? escape() : std::vector<Bytes>{controller(channel, std::array{120, 123}[pick(2)], 0)};
    case 8:
    case 9: return {controller(channel, std::array{64, 66, 67}[pick(3)], pick(2) ? 127 : 0)};
    case 10: return {controller(channel, pick(2) ? 121 : 1, pick(2) ? 100 : 0)};
    case 11: return {controller(channel, 124 + pick(4), pick(2))};
    case 12: return {Bytes{std::array<std::uint8_t, 4>{0xFA, 0xFB, 0xFC, 0xFC}[pick(4)]}};
    case 13: return {pick(8) == 0 ? Bytes{0xFF} : shortMessage("Program Change", channel, pick(128), 0)};
    case 14:
    case 15: return {pick(6) == 0 ? transport(std::array{1, 2}[pick(2)])
                                  : mmc(std::array{0, 0, 1, 2, 3, 4, 5, 8, 10, 11}[pick(10)], std::array{1, 2, 0x7F}[pick(3)])};
    default: {
        const int command = std::array<int, 11>{GO, GO, GO, STOP, STOP, RESUME, TIMED_GO, ALL_OFF, RESET, GO_OFF,
                                                GO_JAM_CLOCK}[pick(11)];
        return {msc(command, std::array{1, 2, 0x70, 0x71, 0x7F}[pick(5)], std::array{0x01, 0x10, 0x7F}[pick(3)],
                    std::array{"", "5", "5", "2.5"}[pick(4)], std::array{"", "", "1", "2"}[pick(4)],
                    std::array{"", "", "", "1"}[pick(4)])};
    }
    }
}

// Random shows over a server that loses cycles: some at random, the first
// cycle written after a stall often, the last before it sometimes; each
// loss reported from the next cycle on to 30 cycles late (under an epoch of
// the tracker), or never for the first written after a stall, and often
// followed by a run of up to 8 cycles the device misses unreported (as a
// client held in its callback misses them, with one report); stalls of
// 0.6 to 4 s, each followed by 0 to 40 cycles the server runs at once;
// reports of xruns that lost nothing. Whatever came, once the server has
// run on for a while the receiver holds what the calls left, but for
// starts lost with their cycle and stops that wait for a cue the calls
// have running; no repair ever starts or cuts. Once the calls stop every
// cue they left running, no cue runs on.
//
// Three blocks of a hundred seeds each, tests of their own: run apart (in
// shards side by side), none comes near its time limit on a loaded machine.
class RandomLosses : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomLosses, AfterAnyLossesTheDeviceHoldsWhatTheCallsLeftButLostStarts) {
    std::size_t repairs = 0, losses = 0;
    const unsigned first = GetParam();
    for (unsigned seed = first; seed < first + 100; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };
        Rig rig;
        const auto lose = [&](int cycle, bool reported) {
            rig.toLose.insert(cycle);
            if (reported) rig.reports.insert(cycle + 1 + static_cast<int>(rng() % 30));
            if (chance(0.5))
                for (int more = 1 + static_cast<int>(rng() % 8); more > 0; --more) rig.toLose.insert(cycle + more);
        };
        for (int step = 0; step < 500; ++step) {
            const int calls = static_cast<int>(rng() % 3);
            for (int i = 0; i < calls; ++i) rig.call(static_cast<int>(rng() % 2), randomCall(rng));
            const int next = rig.cycleNo + 1;
            if (chance(0.02)) lose(next, true);
            if (chance(0.01)) rig.reports.insert(next + static_cast<int>(rng() % 5));  // an xrun that lost nothing
            if (chance(0.01)) {
                if (chance(0.3)) lose(next, true);  // the last cycle before the stall
                rig.cycle();
                for (int i = 0; i < 3; ++i) rig.call(static_cast<int>(rng() % 2), randomCall(rng));
                rig.cycle(600'000 + rng() % 3'400'000);
                const int atOnce = static_cast<int>(rng() % 41);
                for (int i = 0; i < atOnce; ++i) rig.cycle(0, true);
                if (chance(0.6)) lose(rig.cycleNo + 1, chance(0.5));  // the first written as it goes on
            }
            rig.cycle();
        }
        // The server runs on, losing nothing, for three epochs.
        const int epochs = 3 * static_cast<int>(DeviceTracker::kEpochUs / Rig::kPeriodUs);
        rig.cycles(epochs);
        rig.expectSettled();
        // The calls stop every address they started cues at: none could
        // run then, whichever devices are in a group.
        for (const auto& [lane, stop] : std::set(rig.calls.stopsOfTheGos)) rig.call(lane, stop);
        rig.cycles(epochs);
        EXPECT_FALSE(rig.calls.anyOn(0, Device::Cue) || rig.calls.anyOn(1, Device::Cue));
        rig.expectSettled();
        repairs += rig.repairs.size();
        losses += rig.lost.size();
        if (::testing::Test::HasFailure()) break;
    }
    // The runs did lose cycles and repair them.
    EXPECT_GT(losses, 100u);
    EXPECT_GT(repairs, 100u);
}
INSTANTIATE_TEST_SUITE_P(DeviceTracker, RandomLosses, ::testing::Values(1u, 101u, 201u),
                         [](const ::testing::TestParamInfo<unsigned>& seed) {
                             return "Seeds" + std::to_string(seed.param) + "To" + std::to_string(seed.param + 99);
                         });

// The faults seen in the program, each a stall in which the calls wrote an
// end and the messages after it, the cycle written as the server went on
// lost (and, as a client held in its callback does, the next few missed
// with no report of their own): what the receiver ends with, and what was
// written again (each at most twice while losses may go on, once for the
// loss and once for the cycle after the stall, and once more after a quiet
// span).
TEST(DeviceTracker, TheNamedLossesEndWithTheCallsState) {
    const Bytes mmcStop = transport(1);
    const Bytes locate = mmc(11, 0x7F);
    std::vector<Bytes> escapeThenGo = escape();
    escapeThenGo.push_back(noteOn(0, 62));
    const auto notes = [](std::initializer_list<std::pair<int, int>> each) {
        std::vector<Bytes> out;
        for (auto [channel, note] : each) out.push_back(noteOn(channel, note));
        return out;
    };
    struct Case {
        const char* what;
        std::vector<Bytes> before, inTheStall;
        int reportLate;  // cycles after the lost one; -1: never
        int atOnce;      // cycles the server runs at once as it goes on
        std::vector<Bytes> repaired;
        std::vector<Bytes> after{};  // written in the cycles after the lost one
    };
    const Case cases[] = {
        {"an Escape, then a GO of another note", {noteOn(0, 60)}, escapeThenGo, 1, 0, {{0x80, 60, 0}}},
        {"the same, the report 30 cycles late", {noteOn(0, 60)}, escapeThenGo, 30, 0, {{0x80, 60, 0}}},
        {"the same, after 40 cycles at once", {noteOn(0, 60)}, escapeThenGo, 2, 40, {{0x80, 60, 0}}},
        {"an Escape, no report", notes({{0, 60}, {0, 61}, {1, 62}}), escape(), -1, 0,
         {controller(0, 123, 0), controller(1, 123, 0)}},
        {"an Escape with a machine playing, no report", {transport(2)}, escape(), -1, 0, {mmcStop}},
        {"a Note Off and a Note On of the same note", {noteOn(0, 60)}, {{0x80, 60, 0}, noteOn(0, 60, 90)}, 1, 0, {}},
        {"a show control GO_OFF and the GO of another cue", {msc(GO, 1, 1, "5")},
         {msc(GO_OFF, 1, 1, "5"), msc(GO, 1, 1, "6")}, 1, 0, {msc(GO_OFF, 1, 1, "5")}},
        {"a show control STOP of no cue", {msc(GO, 1, 1, "5")}, {msc(STOP, 1, 1, "")}, 1, 0,
         {msc(STOP, 1, 1, "")}},
        {"the same, no report", {msc(GO, 1, 1, "5")}, {msc(STOP, 1, 1, "")}, -1, 0, {msc(STOP, 1, 1, "")}},
        {"a STOP 5 of no list after a GO 5 in list 1", {msc(GO, 1, 1, "5", "1")}, {msc(STOP, 1, 1, "5")}, 1, 0,
         {msc(STOP, 1, 1, "5")}},
        {"a STOP to device 1 after a GO to all devices", {msc(GO, 0x7F, 1, "5")}, {msc(STOP, 1, 1, "5")}, 1, 0,
         {msc(STOP, 1, 1, "5")}},
        {"a STOP of one format after a GO to all types", {msc(GO, 1, 0x7F, "5")}, {msc(STOP, 1, 0x10, "5")}, 1, 0,
         {msc(STOP, 1, 0x10, "5")}},
        {"a STOP to a group after a GO to device 2", {msc(GO, 2, 1, "5")}, {msc(STOP, 0x70, 1, "5")}, 1, 0,
         {msc(STOP, 0x70, 1, "5")}},
        {"a GO_OFF to device 2, then a GO to all devices, the loss reported 2 late", {msc(GO, 2, 1, "2")},
         {msc(GO_OFF, 2, 1, "2")}, 2, 0, {msc(GO_OFF, 2, 1, "2")}, {msc(GO, 0x7F, 1, "2")}},
        {"the same, 5 late", {msc(GO, 2, 1, "2")}, {msc(GO_OFF, 2, 1, "2")}, 5, 0,
         {msc(GO_OFF, 2, 1, "2")}, {msc(GO, 0x7F, 1, "2")}},
        // The Locate went after the Stop: a Stop written again now would
        // halt the machine it winds.
        {"a machine control Stop and a Locate", {transport(2)}, {mmcStop, locate}, 1, 0, {}},
        {"a machine control Stop, a Locate after it", {transport(2)}, {mmcStop}, 1, 0, {mmcStop}, {locate}},
        {"the same, 5 late", {transport(2)}, {mmcStop}, 5, 0, {mmcStop}, {locate}},
        {"Note Offs under the sustain pedal after an All Sound Off",
         {controller(0, 120, 0), controller(0, 64, 127), noteOn(0, 60), noteOn(0, 64)},
         {{0x80, 60, 0}, {0x80, 64, 0}}, 1, 0, {controller(0, 123, 0)}},
        {"an All Sound Off under the sustain pedal", {controller(0, 64, 127), noteOn(0, 60)},
         {controller(0, 120, 0)}, 1, 0, {controller(0, 120, 0)}},
        {"a show control ALL_OFF", {msc(GO, 1, 1, "5")}, {msc(ALL_OFF, 1, 1, "")}, 1, 0, {msc(ALL_OFF, 1, 1, "")}},
        {"the same, no report", {msc(GO, 1, 1, "5")}, {msc(ALL_OFF, 1, 1, "")}, -1, 0, {msc(ALL_OFF, 1, 1, "")}},
        {"a show control RESET", {msc(GO, 1, 0x7F, "5")}, {msc(RESET, 0x7F, 0x7F, "")}, 1, 0,
         {msc(RESET, 0x7F, 0x7F, "")}},
        {"an ALL_OFF, then a RESUME", {msc(GO, 1, 1, "5")}, {msc(ALL_OFF, 1, 1, "")}, 5, 0,
         {msc(ALL_OFF, 1, 1, "")}, {msc(RESUME, 1, 1, "")}},
        {"a System Reset, then a GO", {}, {{0xFF}}, 5, 0, {{0xFF}}, {msc(GO, 1, 1, "5")}},
        {"a System Reset, then a Play", {}, {{0xFF}}, 1, 0, {{0xFF}}, {mmc(1, 0x7F)}},
        {"a Reset All Controllers and a note", {controller(0, 1, 100), controller(0, 64, 127)},
         {controller(0, 121, 0), noteOn(0, 60)}, 1, 0, {controller(0, 121, 0)}},
        {"a System Reset after a mode", {controller(0, 126, 1)}, {{0xFF}}, 1, 0, {{0xFF}}},
        {"two mode messages", {}, {controller(0, 124, 0), controller(0, 126, 1)}, 1, 0,
         {controller(0, 124, 0), controller(0, 126, 1)}},
        {"two mode messages of one kind", {}, {controller(0, 126, 1), controller(0, 127, 0)}, 1, 0,
         {controller(0, 127, 0)}},
        {"a sequencer Stop and a program change", {{0xFA}}, {{0xFC}, shortMessage("Program Change", 0, 5, 0)}, 1, 0,
         {{0xFC}}},
    };
    for (const Case& c : cases) {
        for (const int alsoMissed : {0, 6}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << alsoMissed << " more cycles missed unreported");
            Rig rig;
            rig.call(0, c.before);
            rig.cycles(100);
            rig.call(0, c.inTheStall);
            rig.stallLosingTheFirstWritten(3'000'000, c.atOnce, c.reportLate, alsoMissed);
            rig.cycle();
            rig.call(0, c.after);
            rig.cycles(200);
            rig.expectSettled();
            std::map<Bytes, int> times;
            for (const Bytes& m : rig.repairs) ++times[m];
            EXPECT_EQ(std::set<Bytes>(rig.repairs.begin(), rig.repairs.end()),
                      std::set<Bytes>(c.repaired.begin(), c.repaired.end()));
            for (const auto& [m, n] : times) EXPECT_LE(n, 3) << hex(m);
        }
    }
}

// While the server goes on losing cycles, an end is written again twice
// at most, whatever it stands for (an all-call Stop for every machine, a
// channel's All Notes Off for its notes); once more after it runs clean.
TEST(DeviceTracker, AnEndIsWrittenAgainTwiceAtMostWhileLossesGoOn) {
    for (const bool machines : {true, false}) {
        SCOPED_TRACE(machines ? "machines" : "notes");
        Rig rig;
        if (machines) {
            for (int id = 0; id < 127; ++id) rig.call(0, mmc(1, id));  // Play, each machine
        } else {
            for (int note = 0; note < 128; ++note) rig.call(0, noteOn(0, note));
        }
        rig.cycles(100);
        rig.call(0, machines ? transport(1) : controller(0, 123, 0));
        rig.toLose.insert(rig.cycleNo + 1);
        // An xrun reported in each of the next 100 cycles.
        for (int c = 2; c <= 101; ++c) rig.reports.insert(rig.cycleNo + c);
        rig.cycles(101);
        EXPECT_LE(rig.repairs.size(), 2u);
        EXPECT_GE(rig.repairs.size(), 1u);
        rig.cycles(200);
        EXPECT_LE(rig.repairs.size(), 3u);
        rig.expectSettled();
    }
}

// Once a lost all-call Stop has been written again, the operator's Locate
// ends its repeats: its last goes right before the Locate, and no Stop
// comes after it, however the server goes on losing cycles.
TEST(DeviceTracker, NoStopIsWrittenAgainAfterTheOperatorsLocate) {
    Rig rig;
    rig.call(0, transport(2));
    rig.cycles(100);
    rig.call(0, transport(1));
    rig.toLose.insert(rig.cycleNo + 1);
    rig.reports.insert(rig.cycleNo + 2);
    rig.cycles(2);
    ASSERT_EQ(rig.repairs, (std::vector<Bytes>{transport(1)}));
    rig.call(0, mmc(11, 0x7F));
    for (int c = 2; c <= 60; c += 3) rig.reports.insert(rig.cycleNo + c);
    rig.cycles(300);
    EXPECT_EQ(rig.repairs, (std::vector<Bytes>{transport(1), transport(1)}));
    const std::vector<Bytes>& got = rig.arrived[0];
    const auto locate = std::find(got.begin(), got.end(), mmc(11, 0x7F));
    ASSERT_NE(locate, got.end());
    EXPECT_EQ(*std::prev(locate), transport(1));
    EXPECT_EQ(std::find(locate, got.end(), transport(1)), got.end());
}

// An end lost at a stall whose repairs the device goes on missing, then the
// operator's next command to what it reached (a Locate of the machine, a GO
// or a RESUME of the cues, any message after a System Reset), given at
// every moment after the stall: the end reaches the device before that
// command, never after it, and none is counted as not sent again. With no
// loss, nothing is counted and nothing is written again.
TEST(DeviceTracker, AnEndStillOwedGoesBeforeTheOperatorsNextCommandOrIsCounted) {
    struct Case {
        const char* what;
        Bytes start, end, next;
    };
    const Case cases[] = {
        {"a machine control Stop, then a Locate", transport(2), transport(1), mmc(11, 0x7F)},
        {"a show control ALL_OFF, then a GO", msc(GO, 1, 1, "5"), msc(ALL_OFF, 1, 1, ""), msc(GO, 1, 1, "5")},
        {"a show control RESET, then a RESUME", msc(GO, 1, 1, "5"), msc(RESET, 1, 1, ""), msc(RESUME, 1, 1, "5")},
        {"a System Reset, then a GO", noteOn(0, 60), Bytes{0xFF}, msc(GO, 1, 1, "5")},
    };
    for (const Case& c : cases) {
        for (const int reportLate : {1, -1}) {
            for (const int alsoMissed : {0, 6, 40}) {
                for (int nextAfter = 0; nextAfter <= 90; nextAfter += 3) {
                    SCOPED_TRACE(::testing::Message() << c.what << ", report " << reportLate << ", " << alsoMissed
                                                      << " more missed, the next command " << nextAfter
                                                      << " cycles after the lost one");
                    Rig rig;
                    rig.call(0, c.start);
                    rig.cycles(100);
                    const std::size_t from = rig.arrived[0].size();
                    rig.call(0, c.end);
                    rig.stallLosingTheFirstWritten(3'000'000, 0, reportLate, alsoMissed);
                    rig.cycle();
                    rig.cycles(nextAfter);
                    rig.call(0, c.next);
                    rig.cycles(200);
                    const std::vector<Bytes>& got = rig.arrived[0];
                    const auto next = std::find(got.begin() + static_cast<std::ptrdiff_t>(from), got.end(), c.next);
                    if (next == got.end()) continue;  // lost with its cycle: a start is not sent again
                    const bool endBefore =
                        std::find(got.begin() + static_cast<std::ptrdiff_t>(from), next, c.end) != next;
                    EXPECT_TRUE(endBefore) << "the end never came";
                    EXPECT_EQ(rig.tracker->dropped(), 0u);
                    EXPECT_EQ(std::find(next, got.end(), c.end), got.end()) << "the end came after the next command";
                }
            }
        }
        SCOPED_TRACE(::testing::Message() << c.what << ", no loss");
        Rig rig;
        rig.call(0, c.start);
        rig.cycles(100);
        rig.call(0, c.end);
        rig.cycles(5);
        rig.call(0, c.next);
        rig.cycles(200);
        EXPECT_EQ(rig.tracker->dropped(), 0u);
        EXPECT_TRUE(rig.repairs.empty());
    }
}

// Both lost in one reported cycle: the end that the next command then
// dropped is counted, as is the start.
TEST(DeviceTracker, AnEndDroppedInTheCycleOfItsReportedLossIsCounted) {
    Rig rig;
    rig.call(0, transport(2));
    rig.cycles(100);
    rig.call(0, {transport(1), mmc(11, 0x7F)});
    rig.toLose.insert(rig.cycleNo + 1);
    rig.reports.insert(rig.cycleNo + 3);
    rig.cycles(200);
    EXPECT_TRUE(rig.repairs.empty());
    EXPECT_EQ(rig.tracker->dropped(), 1u);
    EXPECT_GE(rig.tracker->maybeLostStarts(), 1u);
}

// After an Escape with every note of a port sounding is lost, the GO given
// next goes out in the period it is handed over: the repair is one end
// per channel, not a Note Off per note.
TEST(DeviceTracker, ARepairNeverHoldsTheNextGoBack) {
    Rig rig;
    for (int c = 0; c < 16; ++c)
        for (int note = 0; note < 128; ++note) rig.call(0, noteOn(c, note));
    rig.cycles(200);
    rig.call(0, escape());
    rig.stallLosingTheFirstWritten(1'000'000, 0, 1);
    rig.cycles(2);
    rig.call(0, {noteOn(0, 62), msc(GO, 1, 1, "7")});
    const int handedOver = rig.cycleNo + 1;
    rig.cycle();
    ASSERT_EQ(rig.writtenAt.size(), 2048u + 17u + 2u);
    EXPECT_EQ(rig.writtenAt.back(), handedOver);
    EXPECT_EQ(rig.writtenAt[rig.writtenAt.size() - 2], handedOver);
    rig.cycles(200);
    rig.expectSettled();
}

// More cues than the port keeps, started and stopped in quick succession:
// the next lost stop is still written again, and no cue is cut.
TEST(DeviceTracker, ALostStopAfterManyCuesIsRepaired) {
    Rig rig;
    for (int n = 0; n < 2 * DeviceTracker::kCueSlots; ++n) {
        const std::string number = std::to_string(n);
        rig.call(0, msc(GO, 1, 1, number.c_str()));
        rig.call(0, msc(STOP, 1, 1, number.c_str()));
        if (n % 8 == 0) rig.call(0, msc(GO, 2, 1, number.c_str()));  // left running
        rig.cycle();
    }
    rig.call(0, msc(GO, 1, 1, "last"));
    rig.cycle();
    rig.call(0, msc(STOP, 1, 1, "last"));
    rig.toLose.insert(rig.cycleNo + 1);
    rig.reports.insert(rig.cycleNo + 2);
    rig.cycles(200);
    rig.expectSettled();
    EXPECT_EQ(rig.tracker->untracked(), 0u);
    EXPECT_GT(std::count(rig.repairs.begin(), rig.repairs.end(), msc(STOP, 1, 1, "last")), 0);
}

// A long show: a GO per cue, never stopped one by one, 100 to 300 cues
// on device 1 (one GO a cycle, or in two acts of a burst each, an ALL_OFF
// that arrived between them or none), every cue the port keeps running
// and more; then the operator ends every cue of the device, of a group it
// is in or of all devices (an ALL_OFF, a RESET, a STOP of no cue), in a
// stall whose first cycle written is lost, the loss reported or not, and
// maybe gives a GO to the device after it. The end arrives as itself,
// before that GO, whatever the number of cues kept or untracked.
//
// A test of its own for each number of cues and end, spread over the
// shards: one number's rows take minutes on a loaded machine.
class ManyCues : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ManyCues, AnEndOfEveryCueLostAfterThemArrivesAsItself) {
    enum class Acts { OneByOne, TwoBurstsWithAnAllOffBetween, TwoBurstsNoEndBetween };
    std::size_t rows = 0;
    for (const int cues : {std::get<0>(GetParam())}) {
        for (const Acts acts : {Acts::OneByOne, Acts::TwoBurstsWithAnAllOffBetween, Acts::TwoBurstsNoEndBetween}) {
            for (const int command : {std::get<1>(GetParam())}) {
                for (const int device : {1, 0x70, 0x7F}) {
                    for (const auto& [reported, alsoMissed] :
                         {std::pair{true, 0}, std::pair{false, 0}, std::pair{true, 6}, std::pair{false, 6}}) {
                        // The GO given this many cycles after the lost one (-1: none).
                        for (const int goAfter : {-1, 1, 40}) {
                            SCOPED_TRACE(::testing::Message()
                                         << cues << " cues started " << static_cast<int>(acts) << ", command "
                                         << command << " to " << device << (reported ? ", reported" : ", silent")
                                         << ", " << alsoMissed << " more missed, a GO " << goAfter
                                         << " cycles after");
                            ++rows;
                            Rig rig;
                            const auto go = [&](int n) { rig.call(0, msc(GO, 1, 1, std::to_string(n).c_str())); };
                            if (acts == Acts::OneByOne) {
                                for (int n = 1; n <= cues; ++n) {
                                    go(n);
                                    rig.cycle();
                                }
                            } else {
                                for (int n = 1; n <= cues / 2; ++n) go(n);
                                rig.cycles(20);
                                if (acts == Acts::TwoBurstsWithAnAllOffBetween) {
                                    rig.call(0, msc(ALL_OFF, 1, 1, ""));
                                    rig.cycles(5);
                                }
                                for (int n = cues / 2 + 1; n <= cues; ++n) go(n);
                            }
                            rig.cycles(100);
                            const Bytes end = msc(command, device, 1, "");
                            const std::size_t from = rig.arrived[0].size();
                            rig.call(0, end);
                            rig.stallLosingTheFirstWritten(3'000'000, 0, reported ? 1 : -1, alsoMissed);
                            rig.cycle();
                            ASSERT_EQ(rig.lost.size(), 1u);
                            const Bytes next = msc(GO, 1, 1, "next");
                            if (goAfter >= 0) {
                                rig.cycles(goAfter - 1);
                                rig.call(0, next);
                            }
                            rig.cycles(200);
                            const std::vector<Bytes>& got = rig.arrived[0];
                            const auto first = got.begin() + static_cast<std::ptrdiff_t>(from);
                            const auto gone = std::find(first, got.end(), next);
                            const bool goLost = goAfter >= 0 && rig.lost.count(rig.writtenAt.back()) > 0;
                            if (goLost) {
                                // The device missed the GO too, and the end's
                                // writes before it (each end goes three times at
                                // most, never after the GO): no repair starts or
                                // cuts anything.
                                for (const std::string& f : rig.faults) ADD_FAILURE() << f;
                            } else {
                                rig.expectSettled();
                            }
                            // An ALL_OFF or a RESET only as itself; a STOP of
                            // no cue that a cue started after it blocks, as the
                            // STOP of each cue it ended, which cuts nothing.
                            const Bytes stopOfACue = msc(STOP, 1, 1, "1");
                            for (const Bytes& m : rig.repairs)
                                EXPECT_TRUE(m == end || (command == STOP && m.size() > 7 &&
                                                         std::equal(m.begin(), m.begin() + 6, stopOfACue.begin())))
                                    << "another message in its place: " << hex(m);
                            if (goLost) {
                                // Counted once where the server reported that loss.
                                EXPECT_LE(rig.tracker->dropped(), 1u);
                                if (::testing::Test::HasFailure()) return;
                                continue;
                            }
                            EXPECT_NE(std::find(first, gone, end), gone) << "the end never came before the GO";
                            if (goAfter >= 0) EXPECT_NE(gone, got.end());
                            EXPECT_EQ(std::find(gone, got.end(), end), got.end()) << "the end came after the GO";
                            EXPECT_EQ(rig.tracker->dropped(), 0u);
                            if (::testing::Test::HasFailure()) return;
                        }
                    }
                }
            }
        }
    }
    std::printf("%zu rows\n", rows);
}
INSTANTIATE_TEST_SUITE_P(DeviceTracker, ManyCues,
                         ::testing::Combine(::testing::Values(100, 127, 128, 129, 130, 200, 300),
                                            ::testing::Values(ALL_OFF, RESET, STOP)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& p) {
                             const int command = std::get<1>(p.param);
                             return std::to_string(std::get<0>(p.param)) + "Cues" +
                                    (command == ALL_OFF ? "AllOff" : command == RESET ? "Reset" : "StopOfEveryCue");
                         });

// The log counts the operator's messages not sent again: an end lost in
// the cycle that also carried their next command to what it reaches, k
// times over, counts k, whatever the end reached (many cues, all
// machines, a whole port) and however the loss was known.
TEST(DeviceTracker, TheEndsNotSentAgainAreCountedAsTheOperatorSentThem) {
    std::vector<Bytes> cues;
    for (int n = 1; n <= 10; ++n)
        for (const char* list : {"1", "2"}) cues.push_back(msc(GO, 1 + n % 2, 1, std::to_string(n).c_str(), list));
    struct Kind {
        const char* what;
        std::vector<Bytes> before;
        Bytes end, next;
    };
    std::vector<Bytes> notes;
    for (int note = 60; note < 70; ++note) notes.push_back(noteOn(note % 3, note));
    std::vector<Bytes> machines;
    for (int id = 0; id < 20; ++id) machines.push_back(mmc(1, id));
    const Kind kinds[] = {
        {"an ALL_OFF to device 1, then a GO there", cues, msc(ALL_OFF, 1, 1, ""), msc(GO, 1, 1, "3")},
        {"a RESET to all devices, then a GO", cues, msc(RESET, 0x7F, 0x7F, ""), msc(GO, 2, 1, "4")},
        {"an ALL_OFF to a group, then a RESUME", cues, msc(ALL_OFF, 0x70, 1, ""), msc(RESUME, 1, 1, "")},
        {"a System Reset, then a note", notes, Bytes{0xFF}, noteOn(0, 40)},
        {"a machine control Stop to all, then a Locate", machines, transport(1), mmc(11, 0x7F)},
    };
    for (const Kind& k : kinds) {
        for (const int times : {1, 2, 5}) {
            for (const int reportLate : {1, 5, -1}) {
                SCOPED_TRACE(::testing::Message() << k.what << ", " << times << " time(s), report " << reportLate);
                Rig rig;
                for (int t = 0; t < times; ++t) {
                    rig.call(0, k.before);
                    rig.cycles(100);
                    rig.call(0, {k.end, k.next});
                    rig.stallLosingTheFirstWritten(3'000'000, 0, reportLate);
                    rig.cycles(200);
                }
                EXPECT_EQ(rig.lost.size(), static_cast<std::size_t>(times));
                EXPECT_EQ(rig.tracker->dropped(), static_cast<std::uint64_t>(times));
            }
        }
    }
}

// What stays on where a repair cannot be kept, by the device the operator
// addressed: cues started while every kept cue ran (at 127, 128, 129 and
// far past), and an end of every cue of a device when the slots kept for
// such ends are all unsure and every cue slot runs a cue.
TEST(DeviceTracker, WhatCannotBeRepairedIsCountedByDevice) {
    for (const int cues : {127, 128, 129, 200}) {
        SCOPED_TRACE(::testing::Message() << cues << " cues");
        Rig rig;
        for (int n = 0; n < cues; ++n) rig.call(0, msc(GO, 3, 1, std::to_string(n).c_str()));
        rig.cycles(50);
        const auto expected = static_cast<std::uint64_t>(std::max(0, cues - DeviceTracker::kCueSlots));
        EXPECT_EQ(rig.tracker->untrackedCues(3), expected);
        EXPECT_EQ(rig.tracker->untracked(), expected);
        EXPECT_EQ(rig.tracker->untrackedCues(1), 0u);
        EXPECT_EQ(rig.tracker->unkeptEnds(3), 0u);
    }
    Rig rig;
    // A cue on each of as many devices as there are slots for ends of
    // every cue, each ended by an ALL_OFF in one burst (none known to
    // have arrived yet), and every cue slot running a cue of device 60.
    for (int d = 1; d <= DeviceTracker::kWholeSlots; ++d) rig.call(0, msc(GO, d, 1, "1"));
    rig.cycles(50);
    for (int d = 1; d <= DeviceTracker::kWholeSlots; ++d) rig.call(0, msc(ALL_OFF, d, 1, ""));
    for (int n = 0; n < DeviceTracker::kCueSlots; ++n) rig.call(0, msc(GO, 0x60, 1, std::to_string(n).c_str()));
    rig.call(0, msc(ALL_OFF, 0x60, 1, ""));
    rig.cycles(8);
    EXPECT_EQ(rig.tracker->unkeptEnds(0x60), 1u);
    EXPECT_EQ(rig.tracker->cuesLeftOn(0x60), static_cast<std::uint64_t>(DeviceTracker::kCueSlots));
    EXPECT_EQ(rig.tracker->untrackedCues(0x60), 0u);
}

// A mode message lost while the calls have a note sounding on its channel
// waits: written then, it would end the note. It goes once the calls have
// ended their notes there, and no sooner.
TEST(DeviceTracker, AModeMessageWaitsUntilItWouldEndNothingTheCallsLeftSounding) {
    Rig rig;
    rig.call(0, controller(0, 126, 1));
    rig.call(0, noteOn(0, 60));
    rig.toLose.insert(1);
    rig.reports.insert(2);
    rig.cycles(100);
    EXPECT_TRUE(rig.repairs.empty());
    EXPECT_EQ(rig.tracker->deferred(), 1u);
    rig.call(0, {0x80, 60, 0});
    rig.cycles(2);
    EXPECT_EQ(rig.repairs, (std::vector<Bytes>{controller(0, 126, 1)}));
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
    rig.call(0, noteOn(0, 60));
    rig.call(1, msc(GO, 1, 1, "3"));
    rig.cycle();
    rig.reports.insert(rig.cycleNo + 5);
    rig.cycles(10);
    EXPECT_EQ(rig.tracker->maybeLostStarts(), 2u);
    EXPECT_EQ(rig.tracker->lostStartSize(), 10u);
    EXPECT_EQ(rig.tracker->lostStartHead(), 0xF0u | (0x7Fu << 8) | (0x01u << 16));
    EXPECT_EQ(rig.tracker->repaired(), 0u);
}

}  // namespace
}  // namespace zel::midi
