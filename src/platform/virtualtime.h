#pragma once
// Virtual time for tests and benchmarks: a clock that only moves when told
// to, and timers that fire as that clock passes their due times. What a
// tick's handler posts (queued calls) runs right after the handler has
// returned, before the next tick, as the event loop runs it. Its wall clock
// runs with the virtual time from a date and time of day a test sets, and a
// test steps it as NTP or a daylight-saving change would, without moving
// the monotonic time.

#include "platform/timers.h"

#include <atomic>
#include <vector>

namespace zel {

class VirtualPeriodicTimer;

class VirtualTime : public Clock, public TimerFactory {
public:
    VirtualTime() : TimerFactory(static_cast<const Clock&>(*this)) {}
    ~VirtualTime() override;

    // Any thread may read the time (a platform thread waiting on it, as the
    // MIDI sender does); only the thread that drives it moves it.
    std::chrono::nanoseconds now() const override { return now_.load(std::memory_order_acquire); }
    std::unique_ptr<PeriodicTimer> createPeriodic() override;
    // In the fixed zone UTC, so no daylight-saving change moves it but a
    // test's own: 1 January 2024, 12:00:00 until a test sets it.
    QDateTime wallTime() const override;
    // The wall clock reads `t` now and runs on from it with the virtual
    // time; the monotonic time does not move.
    void setWallTime(const QDateTime& t);
    // The same day at the time of day `t`.
    void setWallTime(const QTime& t);

    // Moves time forward by ms, firing every due tick in time order, each at
    // its own due time, as an idle machine would.
    void advance(std::int64_t ms);
    // Moves time forward without any tick, then fires each timer that became
    // due once, as a loaded machine delivers one late tick for many lost ones.
    void advanceLate(std::int64_t ms);
    // Fires the timers due now, once each.
    void fireDue();
    int activeTimers() const;

private:
    friend class VirtualPeriodicTimer;
    void add(VirtualPeriodicTimer* t);
    void remove(VirtualPeriodicTimer* t);
    VirtualPeriodicTimer* earliestDue(std::chrono::nanoseconds limit) const;

    void setNow(std::chrono::nanoseconds t) { now_.store(t, std::memory_order_release); }

    std::atomic<std::chrono::nanoseconds> now_{std::chrono::hours(1)};
    // The wall time at the monotonic time wallSetAt_ (the UI thread's only).
    QDateTime wallBase_{QDate(2024, 1, 1), QTime(12, 0), Qt::UTC};
    std::chrono::nanoseconds wallSetAt_{std::chrono::hours(1)};
    std::vector<VirtualPeriodicTimer*> timers_;
};

}  // namespace zel
