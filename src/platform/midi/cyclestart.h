#pragma once
// When a JACK cycle began, from the moment its process callback runs.
//
// A callback runs some time after its cycle began: the driver wakes late,
// the clients before this one run first, and by a varying amount from cycle
// to cycle. A message placed by the callback's own moment lands that much
// off its time, differently in each cycle. The frame counter moves by
// exactly the frames the cycles hold, so the callback's moment less the
// time of its first frame is the cycle's start plus that lateness: the least
// of it over the last cycles is the lateness of the promptest callback, and
// what a cycle shows above it is its own. The server's own estimate of a
// frame's time is not used: it drifts after a spell of load.
#include <algorithm>
#include <array>
#include <cstdint>

namespace zel::midi {

class CycleStart {
public:
    // Cycles whose least lateness counts. A start that moved later (the
    // server set its clock again after an xrun) is taken up when reset()
    // is called, or once these cycles have gone by.
    static constexpr int kCycles = 64;

    // now: the callback's moment (µs, the server's clock); frame: the
    // cycle's first frame; frames: its length; rate: frames a second. When
    // the cycle began, no earlier than a period before now.
    std::uint64_t began(std::uint64_t now, std::uint32_t frame, std::uint32_t frames, double rate) {
        if (rate <= 0) return now;
        if (count_ > 0) total_ += static_cast<std::uint32_t>(frame - lastFrame_);  // the counter wraps
        lastFrame_ = frame;
        // The callback's moment less its first frame's time since the first cycle.
        const auto phase = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(static_cast<double>(total_) * 1e6 / rate);
        phases_[static_cast<std::size_t>(next_)] = phase;
        next_ = (next_ + 1) % kCycles;
        count_ = std::min(count_ + 1, kCycles);
        const std::int64_t least = *std::min_element(phases_.begin(), phases_.begin() + count_);
        const auto periodUs = static_cast<std::int64_t>(static_cast<double>(frames) * 1e6 / rate);
        const std::int64_t late = std::clamp<std::int64_t>(phase - least, 0, periodUs);
        return now - static_cast<std::uint64_t>(late);
    }
    // Forgets the cycles so far: the next starts the count again.
    void reset() {
        count_ = 0;
        next_ = 0;
        total_ = 0;
    }

private:
    std::array<std::int64_t, kCycles> phases_{};
    int count_ = 0;
    int next_ = 0;
    std::int64_t total_ = 0;  // frames since the first cycle
    std::uint32_t lastFrame_ = 0;
};

}  // namespace zel::midi
