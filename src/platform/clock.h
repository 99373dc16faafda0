#pragma once
// All timing in the program is derived from a monotonic clock: timer ticks
// are late or lost by tens of milliseconds on a loaded machine, so a tick
// only says "look at the clock now", never "one interval has passed".

#include <chrono>
#include <cstdint>

namespace zel {

class Clock {
public:
    virtual ~Clock();
    virtual std::chrono::nanoseconds now() const = 0;
    std::int64_t nowMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now()).count();
    }
};

class SteadyClock : public Clock {
public:
    std::chrono::nanoseconds now() const override;
};

}  // namespace zel
