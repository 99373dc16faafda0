#pragma once
// All timing in the program is derived from a monotonic clock: timer ticks
// are late or lost by tens of milliseconds on a loaded machine, so a tick
// only says "look at the clock now", never "one interval has passed".
// Beside it the wall clock: the machine's date and time of day, for what is
// tied to the time of day (clock triggers, the clock display). It is not
// monotonic: the operator, NTP or a daylight-saving change may step it
// either way, so nothing measures a duration with it.

#include <QDateTime>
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
    // The wall clock's local date and time of day, to the millisecond.
    virtual QDateTime wallTime() const = 0;
};

class SteadyClock : public Clock {
public:
    std::chrono::nanoseconds now() const override;
    QDateTime wallTime() const override;
};

}  // namespace zel
