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

// Whether a show control message to device and format reaches a cue kept
// for cueDevice and cueFormat: the same, or the all-call id, or all types.
// A group id is taken for a device of its own: which devices it reaches is
// not known here, so an end sent to it settles only what was sent to it.
bool reaches(std::uint8_t device, std::uint8_t format, std::uint8_t cueDevice, std::uint8_t cueFormat) {
    return (device == cueDevice || device == kAllCall) && (format == cueFormat || format == kAllCall);
}

}  // namespace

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

void DeviceTracker::cycle(std::uint32_t frames, double rate, std::uint64_t xruns, bool resumed, bool held) {
    const bool xrun = seen_ && xruns != xruns_;
    seen_ = true;
    xruns_ = xruns;
    if (xrun) nameLostStarts();
    if (xrun || resumed) {
        // What the loss may have taken is owed; the repairs start an epoch
        // of their own, so that they count as delivered once it runs clean.
        suspect_[static_cast<std::size_t>(epoch_)] = true;
        owe(false);
        nextEpoch();
        return;
    }
    if (held || rate <= 0) return;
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

void DeviceTracker::owe(bool settle) {
    const auto now = static_cast<std::size_t>(epoch_);
    for (Lane& l : lanes_) {
        for (int w = 0; w < kWords; ++w) {
            const auto k = static_cast<std::size_t>(w);
            const std::uint64_t pending = l.mayOn.w[k] & ~l.on.w[k];
            if (settle) {
                // What an earlier loss left unsure and not in the window: once more.
                const std::uint64_t left = pending & ~l.ended[now].w[k] & ~l.owed.w[k];
                l.repeatedOnce.w[k] &= ~left;
                l.repeatedTwice.w[k] &= ~left;
                l.owed.w[k] |= left;
            } else {
                // The ends the loss may have taken: those of the window.
                const std::uint64_t window = l.ended[0].w[k] | l.ended[1].w[k];
                l.owed.w[k] |= pending & window & ~l.repeatedTwice.w[k];
            }
        }
    }
}

void DeviceTracker::closeEpoch() {
    const auto now = static_cast<std::size_t>(epoch_);
    const auto before = now ^ 1;
    if (!suspect_[before] && !suspect_[now]) {
        // The ends of the epoch before have had a whole epoch without a
        // report: delivered, unless a later message of theirs is still unsure.
        bool left = false;
        for (Lane& l : lanes_) {
            for (int w = 0; w < kWords; ++w) {
                const auto k = static_cast<std::size_t>(w);
                l.mayOn.w[k] &= ~(l.ended[before].w[k] & ~l.ended[now].w[k] & ~l.on.w[k]);
                left |= (l.mayOn.w[k] & ~l.on.w[k] & ~l.ended[now].w[k] & ~l.owed.w[k]) != 0;
            }
        }
        if (left) owe(true);
    }
    nextEpoch();
}

void DeviceTracker::nextEpoch() {
    epoch_ ^= 1;
    const auto now = static_cast<std::size_t>(epoch_);
    for (Lane& l : lanes_) l.ended[now] = Bits{};
    suspect_[now] = false;
    starts_[now] = Starts{};
    epochFrames_ = 0;
}

void DeviceTracker::touched(Lane& l, int from, int count) {
    for (Bits* b : {&l.repeatedOnce, &l.repeatedTwice, &l.owed, &l.waiting}) b->setRange(from, count, false);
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
    // The device holds the calls' mode once this reached it.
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
            else started(l, notes + (m[1] & 0x7F), byCall);
            return;
        case 0xB0: {
            if (m.size() < 3) return;
            const std::uint8_t controller = m[1];
            const std::uint8_t value = m[2];
            if (controller >= 64 && controller <= 69) {
                const int pedal = kPedals + channel * 8 + (controller - 64);
                if (value >= 64) started(l, pedal, byCall);
                else ended(l, pedal, byCall);
            } else if (controller == 120 || controller == 123) {  // All Sound Off, All Notes Off
                endedRange(l, notes, 128, byCall);
            } else if (controller == 121) {  // Reset All Controllers: the pedals let go
                endedRange(l, kPedals + channel * 8, 6, byCall);
            } else if (controller >= 124) {  // Omni Off/On, Mono On, Poly On: and all notes off
                const int dimension = controller >= 126 ? 1 : 0;
                l.mode[static_cast<std::size_t>(channel * 2 + dimension)] = {controller, value};
                endedRange(l, notes, 128, byCall);
                modeWritten(l, kModes + channel * 2 + dimension, byCall);
            }
            return;
        }
        default: return;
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
    case 0xFF:  // System Reset: every note and pedal, the transport; the modes are the device's own again
        endedRange(l, kNotes, 2048, byCall);
        endedRange(l, kPedals, 128, byCall);
        ended(l, kTransport, byCall);
        l.mode = {};
        for (Bits* b : {&l.mayOn, &l.owed, &l.waiting, &l.ended[0], &l.ended[1]}) b->setRange(kModes, 32, false);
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
    if (startsMachine(command)) {
        l.on.setRange(from, count, true);
        l.mayOn.setRange(from, count, true);
        if (byCall) touched(l, from, count);
    } else if (stopsMachine(command)) {
        endedRange(l, from, count, byCall);
        std::fill_n(l.mmcEnd.begin() + (from - kMmc), count, command);
    }
}

void DeviceTracker::showControl(Lane& l, std::span<const std::uint8_t> m, bool byCall) {
    // F0 7F <device> 02 <format> <command> <data> F7
    if (m.size() < 7) return;
    const std::uint8_t device = m[2], format = m[4], command = m[5];
    std::size_t end = m.size();
    if (m[end - 1] == 0xF7) --end;
    std::span<const std::uint8_t> data = m.subspan(6, end > 6 ? end - 6 : 0);
    if (command == kTimedGo) data = data.subspan(std::min<std::size_t>(data.size(), 5));  // the time first
    const auto sameNumber = [&](const Cue& c) {
        return c.size == data.size() && std::equal(data.begin(), data.end(), c.number.begin());
    };
    switch (command) {
    case kGo:
    case kResume:
    case kTimedGo:
    case kGoJamClock: {
        if (data.size() > kCueBytes) {
            untracked_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        int slot = -1, spare = -1;
        for (int s = 0; s < kCueSlots && slot < 0; ++s) {
            const Cue& c = l.cues[static_cast<std::size_t>(s)];
            if (c.used && c.device == device && c.format == format && sameNumber(c)) slot = s;
            // A cue the device is known to have stopped can give its slot up.
            else if (spare < 0 && (!c.used || (!l.on.test(kCues + s) && !l.mayOn.test(kCues + s)))) spare = s;
        }
        if (slot < 0) {
            if (spare < 0) {
                untracked_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            slot = spare;
            Cue& c = l.cues[static_cast<std::size_t>(slot)];
            c = Cue{};
            c.used = true;
            c.device = device;
            c.format = format;
            c.size = static_cast<std::uint8_t>(data.size());
            std::copy(data.begin(), data.end(), c.number.begin());
            for (Bits* b : {&l.ended[0], &l.ended[1]}) b->clear(kCues + slot);
            touched(l, kCues + slot, 1);
        }
        started(l, kCues + slot, byCall);
        return;
    }
    case kStop:
    case kGoOff:
    case kAllOff:
    case kReset: {
        // A stop of no cue, ALL_OFF and RESET end every cue they reach.
        const bool every = command == kAllOff || command == kReset || data.empty();
        for (int s = 0; s < kCueSlots; ++s) {
            Cue& c = l.cues[static_cast<std::size_t>(s)];
            if (!c.used || !reaches(device, format, c.device, c.format) || (!every && !sameNumber(c))) continue;
            c.end = command == kGoOff ? kGoOff : kStop;
            ended(l, kCues + s, byCall);
        }
        return;
    }
    default: return;
    }
}

void DeviceTracker::repaired(Lane& l, int lane, int i, std::span<const std::uint8_t> m) {
    apply(lane, m, false);
    (l.repeatedOnce.test(i) ? l.repeatedTwice : l.repeatedOnce).set(i);
    repaired_.fetch_add(1, std::memory_order_relaxed);
    if (i >= kMmc && i < kMmc + kMmcIds && grouped_) {
        for (Bits* b : {&l.owed, &l.waiting}) b->setRange(kMmc, kMmcIds, false);
        grouped_ = false;
    }
}

std::size_t DeviceTracker::repairOf(Lane& l, int i, std::array<std::uint8_t, kRepairBytes>& buffer) {
    if (!l.mayOn.test(i) || l.on.test(i)) return 0;
    if (i < kPedals) {
        buffer[0] = static_cast<std::uint8_t>(0x80 | ((i - kNotes) / 128));
        buffer[1] = static_cast<std::uint8_t>((i - kNotes) % 128);
        buffer[2] = 0;
        return 3;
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
        const int notes = kNotes + channel * 128;
        if (l.on.w[static_cast<std::size_t>(notes / 64)] || l.on.w[static_cast<std::size_t>(notes / 64 + 1)])
            return kBlocked;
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
        if (id >= kMmcIds) return 0;
        std::uint8_t command = l.mmcEnd[static_cast<std::size_t>(id)];
        if (command == 0) command = 0x01;
        // Several devices owed the same end, none the calls left running:
        // one all-call message stands for them all.
        int owedIds = 0;
        bool same = true, running = false;
        for (int d = 0; d < kMmcIds; ++d) {
            const int e = kMmc + d;
            running |= l.on.test(e);
            if (l.owed.test(e) && l.mayOn.test(e) && !l.on.test(e)) {
                ++owedIds;
                same &= l.mmcEnd[static_cast<std::size_t>(d)] == l.mmcEnd[static_cast<std::size_t>(id)];
            }
        }
        grouped_ = owedIds > 1 && same && !running;
        buffer = {0xF0, 0x7F, static_cast<std::uint8_t>(grouped_ ? kAllCall : id), 0x06, command, 0xF7};
        return 6;
    }
    const int slot = i - kCues;
    const Cue& c = l.cues[static_cast<std::size_t>(slot)];
    if (!c.used) return 0;
    // A stop reaches every cue of its number (every cue, with none) on
    // the devices and formats it names: it waits while the calls have
    // another of those running.
    for (int s = 0; s < kCueSlots; ++s) {
        const Cue& o = l.cues[static_cast<std::size_t>(s)];
        if (s != slot && o.used && l.on.test(kCues + s) && reaches(c.device, c.format, o.device, o.format) &&
            (c.size == 0 ||
             (o.size == c.size && std::equal(o.number.begin(), o.number.begin() + o.size, c.number.begin()))))
            return kBlocked;
    }
    std::size_t n = 0;
    for (const std::uint8_t b : {std::uint8_t{0xF0}, std::uint8_t{0x7F}, c.device, std::uint8_t{0x02}, c.format, c.end})
        buffer[n++] = b;
    for (std::size_t k = 0; k < c.size; ++k) buffer[n++] = c.number[k];
    buffer[n++] = 0xF7;
    return n;
}

}  // namespace zel::midi
