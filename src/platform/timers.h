#pragma once
// Periodic timers and countdowns. Both are driven by a TimerFactory: the real
// one uses QTimer with Qt::PreciseTimer, the virtual one (virtualtime.h) is
// advanced by tests.

#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zel {

class PeriodicTimer {
public:
    virtual ~PeriodicTimer();
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    // Enabling (re)starts the period from now; disabling stops it.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;

    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }

protected:
    // A tick that arrives while the handler still runs (the handler opened a
    // box and the box's loop runs timers) is dropped: the next tick reads the
    // clock anyway, and a handler is never entered twice.
    void fire();

private:
    std::function<void()> handler_;
    bool inHandler_ = false;
    // False once the timer is gone: its handler may end what owns it (the
    // program's end, reached in a box the handler opened).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Counts a duration down. The remaining time is always computed from the
// clock, so late or lost ticks never lengthen the count; a tick only reports
// it and fires the expiry once the deadline has passed.
class Countdown {
public:
    Countdown(const Clock& clock, std::unique_ptr<PeriodicTimer> ticker);

    void setDuration(std::int64_t ms) { durationMs_ = ms; }
    std::int64_t duration() const { return durationMs_; }
    void setInterval(int ms);  // tick period, default 20 ms
    int interval() const;

    void start();  // counts the duration from now
    void stop();
    bool running() const { return running_; }
    // Milliseconds left (0 when stopped or expired), from the clock.
    std::int64_t remainingMs() const;
    // Moves the deadline; a result of 0 or less expires at the next tick.
    void setRemaining(std::int64_t ms);

    void setTickHandler(std::function<void(std::int64_t remainingMs)> h) { onTick_ = std::move(h); }
    void setExpiredHandler(std::function<void()> h) { onExpired_ = std::move(h); }

private:
    void tick();

    const Clock& clock_;
    std::unique_ptr<PeriodicTimer> ticker_;
    int intervalMs_ = 20;
    std::int64_t durationMs_ = 0;
    std::chrono::nanoseconds deadline_{0};
    bool running_ = false;
    std::function<void(std::int64_t)> onTick_;
    std::function<void()> onExpired_;
};

class TimerFactory {
public:
    explicit TimerFactory(const Clock& clock) : clock_(clock) {}
    virtual ~TimerFactory();
    virtual std::unique_ptr<PeriodicTimer> createPeriodic() = 0;
    std::unique_ptr<Countdown> createCountdown() { return std::make_unique<Countdown>(clock_, createPeriodic()); }
    const Clock& clock() const { return clock_; }

private:
    const Clock& clock_;
};

// Real timers on the Qt event loop.
class QtTimerFactory : public TimerFactory {
public:
    using TimerFactory::TimerFactory;
    std::unique_ptr<PeriodicTimer> createPeriodic() override;
};

}  // namespace zel
