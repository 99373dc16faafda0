#include "platform/midi/devicetracker.h"

#include "platform/midi/heldback.h"

#include <algorithm>

namespace zel::midi {

namespace {

// Show control commands (the byte after the command format).
constexpr std::uint8_t kGo = 0x01, kStop = 0x02, kResume = 0x03, kTimedGo = 0x04, kAllOff = 0x08, kReset = 0x0A,
                       kGoOff = 0x0B, kGoJamClock = 0x10;
constexpr std::uint8_t kAllCall = 0x7F;

// Machine control commands that set a transport going, and those that stop it.
bool startsMachine(std::uint8_t command) {
    switch (command) {
    case 0x02:  // Play
    case 0x03:  // Deferred Play
    case 0x04:  // Fast Forward
    case 0x05:  // Rewind
    case 0x06:  // Record Strobe
    case 0x0B:  // Chase
        return true;
    default: return false;
    }
}
bool stopsMachine(std::uint8_t command) { return command == 0x01 || command == 0x09 || command == 0x0D; }

// Device ids 70 to 7E name groups: which devices belong to one is the
// devices' own setting, not known here.
constexpr std::uint8_t kFirstGroup = 0x70;

// Controllers a Reset All Controllers sets back (besides the pedals, which
// are kept apart): modulation, expression, the parameter numbers.
bool resetSetsBack(std::uint8_t controller) {
    return controller == 1 || controller == 11 || (controller >= 98 && controller <= 101);
}

}  // namespace

// Commands that reach every cue of their device and format, and take none.
bool DeviceTracker::allOfDevice(std::uint8_t command) { return command == kAllOff || command == kReset; }

bool DeviceTracker::startsCue(std::uint8_t command) {
    return command == kGo || command == kResume || command == kTimedGo || command == kGoJamClock;
}

bool DeviceTracker::cueAddressOf(std::span<const std::uint8_t> m, std::uint8_t& command, CueAddress& at) {
    // F0 7F <device> 02 <format> <command> <data> F7
    if (m.size() < 7 || m[0] != 0xF0 || m[1] != 0x7F || m[3] != 0x02) return false;
    command = m[5];
    at = CueAddress{};
    at.device = m[2];
    at.format = m[4];
    std::size_t end = m.size();
    if (m[end - 1] == 0xF7) --end;
    std::span<const std::uint8_t> data = m.subspan(6, end > 6 ? end - 6 : 0);
    if (command == kTimedGo) data = data.subspan(std::min<std::size_t>(data.size(), 5));  // the time first
    if (allOfDevice(command)) data = {};                                                  // every cue
    // The cue number, list and path, each ended by 00 or the message.
    std::size_t n = 0, field = 0;
    for (const std::uint8_t b : data) {
        if (b == 0x00) {
            if (++field == 3) break;
            continue;
        }
        if (n == kCueBytes) return false;
        at.bytes[n++] = b;
        ++at.size[field];
    }
    at.next = startsCue(command) && at.size[0] == 0;
    return true;
}

DeviceTracker::Reach DeviceTracker::reachOf(const Lane& l, std::span<const std::uint8_t> m) const {
    Reach r;
    if (m.empty() || m[0] < 0x80) return r;
    r.systemReset = m[0] != 0xFF && !l.changedSinceSystemReset;
    if (m.size() >= 6 && m[0] == 0xF0 && m[1] == 0x7F && m[3] == 0x06 && !startsMachine(m[4]) && !stopsMachine(m[4])) {
        // A Locate, or any command that takes the machine on: the Stop owed before it.
        const bool all = m[2] == kAllCall;
        r.from = kMmc + (all ? 0 : m[2]);
        r.count = all ? kMmcIds : 1;
    }
    std::uint8_t command = 0;
    r.cues = cueAddressOf(m, command, r.at) && startsCue(command);
    return r;
}

void DeviceTracker::Bits::setRange(int from, int count, bool on) {
    while (count > 0) {
        const int bit = from % 64;
        const int n = std::min(count, 64 - bit);
        const std::uint64_t mask = (n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1)) << bit;
        if (on) w[static_cast<std::size_t>(from / 64)] |= mask;
        else w[static_cast<std::size_t>(from / 64)] &= ~mask;
        from += n;
        count -= n;
    }
}

bool DeviceTracker::Bits::anyIn(int from, int count) const {
    while (count > 0) {
        const int bit = from % 64;
        const int n = std::min(count, 64 - bit);
        const std::uint64_t mask = (n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1)) << bit;
        if (w[static_cast<std::size_t>(from / 64)] & mask) return true;
        from += n;
        count -= n;
    }
    return false;
}

void DeviceTracker::cycle(std::uint32_t frames, double rate, std::uint64_t xruns, bool resumed, bool held) {
    const bool xrun = seen_ && xruns != xruns_;
    seen_ = true;
    xruns_ = xruns;
    if (xrun) nameLostStarts();
    if (xrun || resumed) {
        // What the loss may have taken is owed; the repairs start an epoch
        // of their own, so that they count as delivered once it runs clean.
        suspect_[static_cast<std::size_t>(epoch_)] = true;
        owe(Owe::Window);
        nextEpoch();
        if (resumed) afterStall_ = kAfterStall + 1;
        else if (!held && afterStall_ > 0) --afterStall_;  // owed already
        maybeMissed_ = rate * static_cast<double>(kMaybeMissedUs) / 1e6;
        return;
    }
    if (held || rate <= 0) return;
    if (afterStall_ > 0) {
        // The cycles written just after a stall may be lost with no report:
        // what each ended is owed again as the next one begins.
        if (afterStall_ <= kAfterStall) owe(Owe::Window);
        --afterStall_;
    }
    if (maybeMissed_ > 0) {
        // A device may have gone on missing the cycles after a loss with
        // no report of their own: what the calls ended in them and no
        // repair wrote yet is owed once as the span ends.
        maybeMissed_ -= frames;
        if (maybeMissed_ <= 0) owe(Owe::Unrepeated);
    }
    epochFrames_ += frames;
    if (epochFrames_ >= rate * static_cast<double>(kEpochUs) / 1e6) closeEpoch();
}

void DeviceTracker::nameLostStarts() {
    const Starts& now = starts_[static_cast<std::size_t>(epoch_)];
    const Starts& before = starts_[static_cast<std::size_t>(epoch_ ^ 1)];
    const std::uint64_t count = now.count + before.count;
    if (count > 0) {
        const Starts& latest = now.count > 0 ? now : before;
        lostHead_.store(latest.head, std::memory_order_relaxed);
        lostSize_.store(latest.size, std::memory_order_relaxed);
        maybeLost_.fetch_add(count, std::memory_order_release);
    }
    starts_ = {};
}

void DeviceTracker::owe(Owe what) {
    const auto now = static_cast<std::size_t>(epoch_);
    for (Lane& l : lanes_) {
        // Ends a later message of the calls dropped before this loss was
        // known: it may have taken them. The machines one Locate took on
        // count as one Stop, as the calls' Stop was one message.
        Bits taken;
        for (int w = 0; w < kWords; ++w) {
            const auto k = static_cast<std::size_t>(w);
            const std::uint64_t pending = l.mayOn.w[k] & ~l.on.w[k];
            if (what == Owe::Settle) {
                // What an earlier loss left unsure and not in the window:
                // once more, after two clean epochs, and this write is the
                // last (it counts as the third whatever came before).
                const std::uint64_t last = pending & ~l.ended[now].w[k] & ~l.repeatedThrice.w[k];
                l.owed.w[k] |= last;
                l.repeatedOnce.w[k] |= last;
                l.repeatedTwice.w[k] |= last;
            } else {
                // The ends the loss may have taken: those of the window.
                const std::uint64_t window = l.ended[0].w[k] | l.ended[1].w[k];
                const std::uint64_t bound = what == Owe::Window ? l.repeatedTwice.w[k] : l.repeatedOnce.w[k];
                l.owed.w[k] |= pending & window & ~bound;
                if (what == Owe::Window) taken.w[k] = l.droppedUnsure.w[k] & window;
            }
        }
        std::uint64_t n = 0;
        for (int w = 0; w < kWords; ++w) {
            const auto k = static_cast<std::size_t>(w);
            n += static_cast<std::uint64_t>(__builtin_popcountll(taken.w[k]));
            l.droppedUnsure.w[k] &= ~taken.w[k];
        }
        if (taken.anyIn(kMmc, kMmcIds)) {
            Bits machines;
            machines.setRange(kMmc, kMmcIds, true);
            for (int w = 0; w < kWords; ++w)
                n -= static_cast<std::uint64_t>(__builtin_popcountll(taken.w[static_cast<std::size_t>(w)] &
                                                                     machines.w[static_cast<std::size_t>(w)]));
            ++n;
        }
        if (n > 0) dropped_.fetch_add(n, std::memory_order_relaxed);
    }
}

void DeviceTracker::closeEpoch() {
    const auto now = static_cast<std::size_t>(epoch_);
    const auto before = now ^ 1;
    if (!suspect_[before] && !suspect_[now]) {
        // The ends of the epoch before have had a whole epoch without a
        // report: delivered, unless a later message of theirs is still
        // unsure. Not an end written again while the losses went on: a
        // device may go on missing cycles after the one reported (a client
        // held in its callback misses several, with one report or none),
        // and those repeats may all have gone in them. It goes once more
        // now, after the quiet span, and counts as delivered once that
        // write has had its own.
        bool left = false;
        for (Lane& l : lanes_) {
            for (int w = 0; w < kWords; ++w) {
                const auto k = static_cast<std::size_t>(w);
                const std::uint64_t unsure = l.repeatedOnce.w[k] & ~l.repeatedThrice.w[k];
                l.mayOn.w[k] &= ~(l.ended[before].w[k] & ~l.ended[now].w[k] & ~l.on.w[k] & ~unsure);
                left |= (l.mayOn.w[k] & ~l.on.w[k] & ~l.ended[now].w[k] & ~l.owed.w[k] & ~l.repeatedThrice.w[k]) != 0;
            }
        }
        if (left) owe(Owe::Settle);
    }
    nextEpoch();
}

void DeviceTracker::nextEpoch() {
    epoch_ ^= 1;
    const auto now = static_cast<std::size_t>(epoch_);
    for (Lane& l : lanes_) {
        l.ended[now] = Bits{};
        // Out of the window: a loss reported from now on did not take them.
        for (int w = 0; w < kWords; ++w)
            l.droppedUnsure.w[static_cast<std::size_t>(w)] &= l.ended[now ^ 1].w[static_cast<std::size_t>(w)];
    }
    suspect_[now] = false;
    starts_[now] = Starts{};
    epochFrames_ = 0;
}

void DeviceTracker::touched(Lane& l, int from, int count) {
    for (Bits* b : {&l.repeatedOnce, &l.repeatedTwice, &l.repeatedThrice, &l.owed, &l.waiting, &l.droppedUnsure})
        b->setRange(from, count, false);
}

void DeviceTracker::started(Lane& l, int i, bool byCall) {
    l.on.set(i);
    l.mayOn.set(i);
    if (byCall) touched(l, i, 1);
}

void DeviceTracker::ended(Lane& l, int i, bool byCall) {
    l.on.clear(i);
    l.ended[static_cast<std::size_t>(epoch_)].set(i);
    if (byCall) touched(l, i, 1);
}

void DeviceTracker::endedRange(Lane& l, int from, int count, bool byCall) {
    l.on.setRange(from, count, false);
    l.ended[static_cast<std::size_t>(epoch_)].setRange(from, count, true);
    if (byCall) touched(l, from, count);
}

void DeviceTracker::modeWritten(Lane& l, int i, bool byCall) {
    // The device holds the calls' mode (or reset) once this reached it.
    l.mayOn.set(i);
    l.ended[static_cast<std::size_t>(epoch_)].set(i);
    if (byCall) touched(l, i, 1);
}

void DeviceTracker::apply(int lane, std::span<const std::uint8_t> m, bool byCall) {
    if (m.empty() || m[0] < 0x80) return;
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    if (byCall && !endsSound(m)) {
        Starts& s = starts_[static_cast<std::size_t>(epoch_)];
        ++s.count;
        s.head = 0;
        for (std::size_t i = 0; i < std::min<std::size_t>(m.size(), 3); ++i)
            s.head |= static_cast<std::uint32_t>(m[i]) << (8 * i);
        s.size = static_cast<std::uint32_t>(m.size());
    }
    const std::uint8_t status = m[0];
    // A System Reset written again after any later message of the calls
    // could undo it (a GO, a Play): once one has gone, it is not repaired
    // (counted once, if it may have been lost).
    if (byCall && status != 0xFF && !l.changedSinceSystemReset) {
        l.changedSinceSystemReset = true;
        if (drop(l, kSystemReset)) dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    if (status < 0xF0) {
        const int channel = status & 0x0F;
        const int notes = kNotes + channel * 128;
        switch (status & 0xF0) {
        case 0x80:
            if (m.size() >= 2) ended(l, notes + (m[1] & 0x7F), byCall);
            return;
        case 0x90:
            if (m.size() < 3) return;
            if (m[2] == 0) ended(l, notes + (m[1] & 0x7F), byCall);
            else {
                started(l, notes + (m[1] & 0x7F), byCall);
                if (byCall) l.startedSinceSoundOff[static_cast<std::size_t>(channel)] = true;
            }
            return;
        case 0xB0: {
            if (m.size() < 3) return;
            const std::uint8_t controller = m[1];
            const std::uint8_t value = m[2];
            if (controller >= 64 && controller <= 69) {
                const int pedal = kPedals + channel * 8 + (controller - 64);
                if (value >= 64) started(l, pedal, byCall);
                else ended(l, pedal, byCall);
                return;
            }
            if (controller == 120 || controller == 123) {  // All Sound Off, All Notes Off
                l.allNotes[static_cast<std::size_t>(channel)] = controller;
                if (byCall && controller == 120) l.startedSinceSoundOff[static_cast<std::size_t>(channel)] = false;
                endedRange(l, notes, 128, byCall);
                return;
            }
            if (controller == 121) {  // Reset All Controllers: the pedals let go, the rest set back
                endedRange(l, kPedals + channel * 8, 6, byCall);
                l.changedSinceReset[static_cast<std::size_t>(channel)] = false;
                modeWritten(l, kResets + channel, byCall);
                return;
            }
            if (byCall) {
                l.changedSinceSystemReset = true;
                if (resetSetsBack(controller)) l.changedSinceReset[static_cast<std::size_t>(channel)] = true;
            }
            if (controller >= 124) {  // Omni Off/On, Mono On, Poly On: and all notes off
                const int dimension = controller >= 126 ? 1 : 0;
                l.mode[static_cast<std::size_t>(channel * 2 + dimension)] = {controller, value};
                endedRange(l, notes, 128, byCall);
                modeWritten(l, kModes + channel * 2 + dimension, byCall);
            }
            return;
        }
        case 0xA0:  // what a reset sets back: the pressures, the pitch bend
        case 0xD0:
        case 0xE0:
            if (byCall) l.changedSinceReset[static_cast<std::size_t>(channel)] = true;
            [[fallthrough]];
        default:
            if (byCall) l.changedSinceSystemReset = true;
            return;
        }
    }
    switch (status) {
    case 0xFA:  // Start
    case 0xFB:  // Continue
        started(l, kTransport, byCall);
        return;
    case 0xFC:  // Stop
        ended(l, kTransport, byCall);
        return;
    case 0xFF:  // System Reset: every note, pedal and controller, the transport; the modes are the device's own again
        endedRange(l, kNotes, 2048, byCall);
        endedRange(l, kPedals, 128, byCall);
        ended(l, kTransport, byCall);
        l.mode = {};
        for (Bits* b : {&l.mayOn, &l.owed, &l.waiting, &l.ended[0], &l.ended[1]}) {
            b->setRange(kModes, 32, false);
            b->setRange(kResets, 16, false);
        }
        l.changedSinceReset = {};
        l.changedSinceSystemReset = false;
        modeWritten(l, kSystemReset, byCall);
        return;
    case 0xF0:
        if (m.size() < 6 || m[1] != 0x7F) return;
        if (m[3] == 0x06) machineControl(l, m, byCall);
        else if (m[3] == 0x02) showControl(l, m, byCall);
        return;
    default: return;
    }
}

void DeviceTracker::machineControl(Lane& l, std::span<const std::uint8_t> m, bool byCall) {
    const std::uint8_t device = m[2];
    const std::uint8_t command = m[4];
    const bool all = device == kAllCall;
    const int from = kMmc + (all ? 0 : device);
    const int count = all ? kMmcIds : 1;
    std::fill_n(l.mmcTaken.begin() + (from - kMmc), count, !startsMachine(command) && !stopsMachine(command));
    if (startsMachine(command)) {
        l.on.setRange(from, count, true);
        l.mayOn.setRange(from, count, true);
        if (byCall) touched(l, from, count);
    } else if (stopsMachine(command)) {
        endedRange(l, from, count, byCall);
        std::fill_n(l.mmcEnd.begin() + (from - kMmc), count, command);
    } else if (byCall) {
        // The operator took the machine on (a Locate): a Stop written again
        // now would come after it and halt the machine off its cue point.
        // What a repair owes went before it in this cycle, or goes no more
        // (counted as one Stop, as the calls' own was one message).
        bool lost = false;
        for (int i = from; i < from + count; ++i) lost |= drop(l, i);
        if (lost) dropped_.fetch_add(1, std::memory_order_relaxed);
    }
}

bool DeviceTracker::covers(const CueAddress& a, const CueAddress& b) {
    if (b.all) return a.all || (a.device == kAllCall && a.format == kAllCall && a.size == decltype(a.size){});
    if (a.all) return true;
    if ((a.device != kAllCall && a.device != b.device) || (a.format != kAllCall && a.format != b.format)) return false;
    std::size_t at = 0, bt = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (a.size[k] != 0 &&
            (a.size[k] != b.size[k] ||
             !std::equal(a.bytes.begin() + at, a.bytes.begin() + at + a.size[k], b.bytes.begin() + bt)))
            return false;
        at += a.size[k];
        bt += b.size[k];
    }
    return true;
}

bool DeviceTracker::meet(const CueAddress& a, const CueAddress& b) {
    if (a.all || b.all) return true;
    if (a.device != b.device && a.device < kFirstGroup && b.device < kFirstGroup) return false;
    if (a.format != b.format && a.format != kAllCall && b.format != kAllCall) return false;
    std::size_t at = 0, bt = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (a.size[k] != 0 && b.size[k] != 0 &&
            (a.size[k] != b.size[k] ||
             !std::equal(a.bytes.begin() + at, a.bytes.begin() + at + a.size[k], b.bytes.begin() + bt)))
            return false;
        at += a.size[k];
        bt += b.size[k];
    }
    return true;
}

void DeviceTracker::freeCue(Lane& l, int slot) {
    l.cues[static_cast<std::size_t>(slot)] = Cue{};
    for (Bits* b : {&l.on, &l.mayOn, &l.ended[0], &l.ended[1], &l.repeatedOnce, &l.repeatedTwice, &l.repeatedThrice,
                    &l.owed, &l.waiting, &l.droppedUnsure})
        b->clear(kCues + slot);
}

int DeviceTracker::keptSlot(const Lane& l, const CueAddress& at) {
    for (int s = 0; s < kSlots; ++s) {
        const Cue& c = l.cues[static_cast<std::size_t>(s)];
        if (c.used && c.at == at) return s;
    }
    return -1;
}

int DeviceTracker::cueSlot(Lane& l, const CueAddress& at) {
    if (const int kept = keptSlot(l, at); kept >= 0) return kept;
    // A slot the device is known to have stopped can be given up.
    const auto spareIn = [&](int from, int to) {
        for (int s = from; s < to; ++s) {
            const int e = kCues + s;
            if (!l.cues[static_cast<std::size_t>(s)].used || (!l.on.test(e) && !l.mayOn.test(e) && !l.owed.test(e)))
                return s;
        }
        return -1;
    };
    const auto take = [&](int s) {
        freeCue(l, s);
        Cue& c = l.cues[static_cast<std::size_t>(s)];
        c.used = true;
        c.at = at;
        return s;
    };
    // The end of every cue of a device, a group or all has slots of its
    // own, which no number of cues running takes.
    if (whole(at))
        if (const int s = spareIn(kCueSlots, kSlots); s >= 0) return take(s);
    const auto oldestStop = [&](int except) {
        int oldest = -1;
        for (int s = 0; s < kCueSlots; ++s) {
            const Cue& c = l.cues[static_cast<std::size_t>(s)];
            if (s != except && c.used && !c.at.all && !l.on.test(kCues + s) &&
                (oldest < 0 || c.stamp < l.cues[static_cast<std::size_t>(oldest)].stamp))
                oldest = s;
        }
        return oldest;
    };
    // An ALL_OFF or a RESET that ended a slot given up is written again at
    // its own address or not at all: never as a STOP in the fold. Counted
    // once, by the slot of its own address.
    const auto giveUpAllOff = [&](int s) {
        const Cue& c = l.cues[static_cast<std::size_t>(s)];
        if (!allOfDevice(c.end)) return false;
        if (drop(l, kCues + s) && c.ownEnd) dropped_.fetch_add(1, std::memory_order_relaxed);
        freeCue(l, s);
        return true;
    };
    int spare = spareIn(0, kCueSlots), fold = -1;
    for (int s = 0; s < kCueSlots && spare < 0; ++s)
        if (l.cues[static_cast<std::size_t>(s)].used && l.cues[static_cast<std::size_t>(s)].at.all) fold = s;
    if (spare < 0) {
        // Every slot holds a cue running or a stop not yet known to have
        // arrived: the oldest stop goes into one stop of every cue, which
        // waits until no cue runs.
        if (fold < 0) {
            fold = oldestStop(-1);
            if (fold < 0) return -1;
            Cue& f = l.cues[static_cast<std::size_t>(fold)];
            if (giveUpAllOff(fold)) f.used = true;
            f.at = CueAddress{};
            f.at.device = f.at.format = kAllCall;
            f.at.all = true;
            f.end = kStop;
            f.ownEnd = false;
        }
        spare = oldestStop(fold);
        if (spare < 0) return -1;
        const int from = kCues + spare, into = kCues + fold;
        // Only a stop goes into the fold: an ALL_OFF or a RESET written
        // again as a STOP would be another command in its place.
        if (!giveUpAllOff(spare)) {
            for (Bits* b : {&l.mayOn, &l.ended[0], &l.ended[1], &l.owed, &l.waiting})
                if (b->test(from)) b->set(into);
            // The fold is written again as often as the least written of its stops.
            for (Bits* b : {&l.repeatedOnce, &l.repeatedTwice, &l.repeatedThrice})
                if (!b->test(from)) b->clear(into);
        }
    }
    return take(spare);
}

void DeviceTracker::showControl(Lane& l, std::span<const std::uint8_t> m, bool byCall) {
    std::uint8_t command = 0;
    CueAddress at;
    if (m.size() < 7) return;
    const bool tracked = cueAddressOf(m, command, at);
    const bool starts = startsCue(command);
    const bool stops = command == kStop || command == kGoOff || command == kAllOff || command == kReset;
    if (!starts && !stops) return;
    if (!tracked) {
        if (byCall) {
            untracked_.fetch_add(1, std::memory_order_relaxed);
            untrackedCues_[m[2] & 0x7F].fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }
    if (!byCall) {
        // A repair: a stop of a kept address, which ends again what the
        // calls have ended of what it reaches.
        for (int s = 0; s < kSlots; ++s) {
            const Cue& c = l.cues[static_cast<std::size_t>(s)];
            if (c.used && !l.on.test(kCues + s) && covers(at, c.at)) ended(l, kCues + s, false);
        }
        return;
    }
    // An ALL_OFF or a RESET written again after a later start of the
    // calls that may reach the same cues would undo it (turn off what a GO
    // or a RESUME brought back): once such a start has gone, it is not
    // repaired. After a stop it ends nothing the calls have on. Counted
    // once, by the slot of the message's own address: the cues it ended
    // stand for the same message.
    for (int s = 0; s < kSlots && starts; ++s) {
        const Cue& c = l.cues[static_cast<std::size_t>(s)];
        if (!c.used || !allOfDevice(c.end) || !meet(at, c.at)) continue;
        if (drop(l, kCues + s) && c.ownEnd) dropped_.fetch_add(1, std::memory_order_relaxed);
        if (!c.ownEnd) l.droppedUnsure.clear(kCues + s);
    }
    const std::uint64_t stamp = ++l.stamps;
    const int own = cueSlot(l, at);
    if (own < 0) {
        untracked_.fetch_add(1, std::memory_order_relaxed);
        if (starts || !whole(at)) {
            untrackedCues_[at.device].fetch_add(1, std::memory_order_relaxed);
        } else {
            // An end of every cue there with no slot: the cues kept that
            // it was to stop may stay on, if it is lost.
            std::uint64_t left = 0;
            for (int s = 0; s < kSlots; ++s)
                left += l.cues[static_cast<std::size_t>(s)].used && l.mayOn.test(kCues + s) &&
                        covers(at, l.cues[static_cast<std::size_t>(s)].at) && !whole(l.cues[static_cast<std::size_t>(s)].at);
            unkeptEnds_[at.device].fetch_add(1, std::memory_order_relaxed);
            cuesLeftOn_[at.device].fetch_add(left, std::memory_order_relaxed);
        }
    }
    if (starts) {
        if (own < 0) {
            // A cue no slot was left for: no stop written again could tell
            // that it runs, and one that may reach it would cut it. What the
            // stops that may reach it owed went before it, or goes no more.
            for (int s = 0; s < kSlots; ++s) {
                const Cue& c = l.cues[static_cast<std::size_t>(s)];
                if (!c.used || l.on.test(kCues + s) || !meet(at, c.at)) continue;
                if (drop(l, kCues + s) && c.ownEnd) dropped_.fetch_add(1, std::memory_order_relaxed);
                if (!c.ownEnd) l.droppedUnsure.clear(kCues + s);
            }
            return;
        }
        // Its own address, and each kept one its number reaches (cue 5 of
        // list 1, for a GO 5 of every list), run as the calls left them.
        for (int s = 0; s < kSlots; ++s) {
            Cue& c = l.cues[static_cast<std::size_t>(s)];
            if (s != own && (at.next || !c.used || !covers(at, c.at))) continue;
            started(l, kCues + s, true);
            c.stamp = stamp;
            c.ownEnd = false;
        }
        return;
    }
    // The device may hold a cue this stop reaches whenever it may hold
    // one of the addresses it meets.
    bool mayHold = false;
    for (int s = 0; s < kSlots; ++s) {
        Cue& c = l.cues[static_cast<std::size_t>(s)];
        if (!c.used) continue;
        if (s != own && l.mayOn.test(kCues + s) && meet(at, c.at)) mayHold = true;
        if (s != own && !covers(at, c.at)) continue;
        c.end = command;
        c.stamp = stamp;
        c.ownEnd = s == own;
        ended(l, kCues + s, true);
    }
    if (own >= 0 && mayHold) l.mayOn.set(kCues + own);
}

bool DeviceTracker::drop(Lane& l, int i) {
    // Named once a loss that may have taken it is known: now, when a repair
    // of it is under way; later, when a loss of its cycles is reported
    // while it is still in the window.
    const bool lost = stillUnsure(l, i);
    if (!lost && l.mayOn.test(i) && !l.on.test(i) && (l.ended[0].test(i) || l.ended[1].test(i))) l.droppedUnsure.set(i);
    l.owed.clear(i);
    l.waiting.clear(i);
    l.repeatedOnce.set(i);
    l.repeatedTwice.set(i);
    l.repeatedThrice.set(i);
    return lost;
}

void DeviceTracker::countRepeat(Lane& l, int i) {
    (l.repeatedTwice.test(i) ? l.repeatedThrice : l.repeatedOnce.test(i) ? l.repeatedTwice : l.repeatedOnce).set(i);
}

void DeviceTracker::repaired(Lane& l, int lane, int i, std::span<const std::uint8_t> m) {
    apply(lane, m, false);
    countRepeat(l, i);
    // Counted once: the range below may hold it too.
    l.owed.clear(i);
    repaired_.fetch_add(1, std::memory_order_relaxed);
    // Each other element the message stands for counts it too, and is no longer owed.
    for (int e = settles_.from, last = settles_.from + settles_.count; e < last;) {
        const auto k = static_cast<std::size_t>(e / 64);
        const int bit = e % 64;
        const int n = std::min(last - e, 64 - bit);
        const std::uint64_t mask = (n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1)) << bit & l.owed.w[k];
        l.repeatedThrice.w[k] |= l.repeatedTwice.w[k] & mask;
        l.repeatedTwice.w[k] |= l.repeatedOnce.w[k] & mask;
        l.repeatedOnce.w[k] |= mask;
        l.owed.w[k] &= ~mask;
        l.waiting.w[k] &= ~mask;
        e += n;
    }
    if (i >= kCues) {
        const CueAddress& at = l.cues[static_cast<std::size_t>(cueWritten_)].at;
        for (int s = 0; s < kSlots; ++s) {
            const int e = kCues + s;
            if (e == i || !l.owed.test(e) || !covers(at, l.cues[static_cast<std::size_t>(s)].at)) continue;
            countRepeat(l, e);
            l.owed.clear(e);
            l.waiting.clear(e);
        }
    }
}

std::size_t DeviceTracker::repairOf(Lane& l, int i, std::array<std::uint8_t, kRepairBytes>& buffer) {
    settles_ = {};
    if (!l.mayOn.test(i) || l.on.test(i)) return 0;
    if (i < kResets) {
        const int channel = (i - kNotes) / 128;
        if (!l.on.anyIn(kNotes + channel * 128, 128)) {
            // The calls left the channel silent: one end for all its notes,
            // as their own Escape wrote, however many are owed. An All Notes
            // Off, which a held pedal holds as it holds a Note Off; an All
            // Sound Off only where the calls' last end of the channel was one
            // and they started no note there since, which it would cut.
            const auto c = static_cast<std::size_t>(channel);
            const bool soundOff = l.allNotes[c] == 120 && !l.startedSinceSoundOff[c];
            buffer = {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(soundOff ? 120 : 123), 0};
            settles_ = {kNotes + channel * 128, 128};
            return 3;
        }
        buffer[0] = static_cast<std::uint8_t>(0x80 | channel);
        buffer[1] = static_cast<std::uint8_t>((i - kNotes) % 128);
        buffer[2] = 0;
        return 3;
    }
    if (i < kSystemReset) {
        // A reset sets back what the calls changed since: it then stays
        // undone (its pedals are repaired on their own). It waits while
        // the calls hold a pedal of its channel down.
        const int channel = i - kResets;
        if (l.changedSinceReset[static_cast<std::size_t>(channel)]) return 0;
        if (l.on.anyIn(kPedals + channel * 8, 6)) return kBlocked;
        buffer = {static_cast<std::uint8_t>(0xB0 | channel), 121, 0};
        settles_ = {kPedals + channel * 8, 6};
        return 3;
    }
    if (i == kSystemReset) {
        // A later message of the calls has gone: written now, it may undo
        // it (counted as that message went).
        if (l.changedSinceSystemReset) return 0;
        if (l.on.anyIn(kNotes, 2048) || l.on.anyIn(kPedals, 128) || l.on.test(kTransport)) return kBlocked;
        buffer[0] = 0xFF;
        settles_ = {kNotes, kTransport + 1 - kNotes};
        return 1;
    }
    if (i < kModes) {
        const int pedal = (i - kPedals) % 8;
        if (pedal >= 6) return 0;
        buffer[0] = static_cast<std::uint8_t>(0xB0 | ((i - kPedals) / 8));
        buffer[1] = static_cast<std::uint8_t>(64 + pedal);
        buffer[2] = 0;
        return 3;
    }
    if (i < kTransport) {
        const int channel = (i - kModes) / 2;
        const auto& mode = l.mode[static_cast<std::size_t>(i - kModes)];
        if (mode[0] == 0) return 0;
        // A mode message ends every note of its channel: it waits while the
        // calls have one sounding there.
        if (l.on.anyIn(kNotes + channel * 128, 128)) return kBlocked;
        buffer[0] = static_cast<std::uint8_t>(0xB0 | channel);
        buffer[1] = mode[0];
        buffer[2] = mode[1];
        return 3;
    }
    if (i == kTransport) {
        buffer[0] = 0xFC;
        return 1;
    }
    if (i < kCues) {
        const int id = i - kMmc;
        std::uint8_t command = l.mmcEnd[static_cast<std::size_t>(id)];
        if (command == 0) command = 0x01;
        // Several devices owed the same end, none the calls left running:
        // one all-call message stands for them all.
        int owedIds = 0;
        bool same = true;
        // An all-call would also stop a machine the calls have going, or
        // one the operator took on since its Stop (a Locate winding it).
        const bool running =
            l.on.anyIn(kMmc, kMmcIds) || std::find(l.mmcTaken.begin(), l.mmcTaken.end(), true) != l.mmcTaken.end();
        for (int d = 0; d < kMmcIds && !running; ++d) {
            const int e = kMmc + d;
            if (l.owed.test(e) && l.mayOn.test(e)) {
                ++owedIds;
                same &= l.mmcEnd[static_cast<std::size_t>(d)] == l.mmcEnd[static_cast<std::size_t>(id)];
            }
        }
        const bool grouped = owedIds > 1 && same && !running;
        if (grouped) settles_ = {kMmc, kMmcIds};
        buffer = {0xF0, 0x7F, static_cast<std::uint8_t>(grouped ? kAllCall : id), 0x06, command, 0xF7};
        return 6;
    }
    return cueRepairOf(l, i - kCues, buffer);
}

bool DeviceTracker::cueBlocked(const Lane& l, int slot) const {
    // A cue is as the latest message that reaches it says: a stop waits
    // while a cue started after it, which it may reach, runs (any that
    // runs, for the fold of stops, whose order is lost).
    const Cue& c = l.cues[static_cast<std::size_t>(slot)];
    for (int s = 0; s < kSlots; ++s) {
        const Cue& o = l.cues[static_cast<std::size_t>(s)];
        if (s != slot && o.used && l.on.test(kCues + s) && (c.at.all || o.stamp > c.stamp) && meet(c.at, o.at))
            return true;
    }
    return false;
}

std::size_t DeviceTracker::cueRepairOf(Lane& l, int slot, std::array<std::uint8_t, kRepairBytes>& buffer) {
    const Cue& own = l.cues[static_cast<std::size_t>(slot)];
    if (!own.used) return 0;
    int widest = -1;
    for (int s = 0; s < kSlots; ++s) {
        const Cue& o = l.cues[static_cast<std::size_t>(s)];
        // Another address stands for this one only with the same command
        // (an ALL_OFF or a RESET, which take no cue, only from an address
        // of no cue: it reaches what that one does).
        if (s == slot || !o.used || o.end != own.end || (allOfDevice(o.end) && o.at.size != decltype(o.at.size){}) ||
            !l.owed.test(kCues + s) || l.on.test(kCues + s) || !l.mayOn.test(kCues + s) ||
            !covers(o.at, l.cues[static_cast<std::size_t>(slot)].at) ||
            (widest >= 0 && !covers(o.at, l.cues[static_cast<std::size_t>(widest)].at)) || cueBlocked(l, s))
            continue;
        widest = s;
    }
    if (widest < 0) {
        // A cue that an ALL_OFF or a RESET ended is repaired by that
        // message, at its own address, or not at all: those take no cue.
        if (allOfDevice(own.end) && own.at.size != decltype(own.at.size){}) return 0;
        if (cueBlocked(l, slot)) return kBlocked;
        widest = slot;
    }
    cueWritten_ = widest;
    const Cue& c = l.cues[static_cast<std::size_t>(widest)];
    std::size_t n = 0;
    for (const std::uint8_t b :
         {std::uint8_t{0xF0}, std::uint8_t{0x7F}, c.at.device, std::uint8_t{0x02}, c.at.format, c.end})
        buffer[n++] = b;
    if (allOfDevice(c.end)) {
        buffer[n++] = 0xF7;
        return n;
    }
    // The number, list and path as the program writes them, each field
    // ended by 00 (an empty one reaches every cue of it).
    std::size_t from = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (k > 0) buffer[n++] = 0x00;
        for (std::size_t b = 0; b < c.at.size[k]; ++b) buffer[n++] = c.at.bytes[from + b];
        from += c.at.size[k];
    }
    buffer[n++] = 0xF7;
    return n;
}

}  // namespace zel::midi
