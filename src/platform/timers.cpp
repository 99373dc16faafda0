/*
 * Runs handlers on periodic ticks and counts durations down on top of them. A concrete timer calls
 * fire() when its period ends, and fire() runs the stored handler. A countdown installs its own
 * tick() as that handler; each tick asks the clock what is left, then either reports it or stops
 * and reports the expiry.
 */
#include "platform/timers.h"

#include <QTimer>

namespace zel {

PeriodicTimer::~PeriodicTimer() { *alive_ = false; }
TimerFactory::~TimerFactory() = default;

void PeriodicTimer::fire() {
    if (inHandler_ || !handler_) return;
    inHandler_ = true;
    // Clears the flag however the handler ends, a throw included. Its own share of alive_ lets it
    // see that the timer was destroyed meanwhile and leave it alone.
    struct Reset {
        PeriodicTimer& timer;
        std::shared_ptr<bool> alive;
        ~Reset() {
            if (*alive) timer.inHandler_ = false;
        }
    } reset{*this, alive_};
    // Copy: the handler may replace itself, or destroy the timer's owner and
    // the timer with it.
    auto handler = handler_;
    handler();
}

Countdown::Countdown(const Clock& clock, std::unique_ptr<PeriodicTimer> ticker)
    : clock_(clock), ticker_(std::move(ticker)) {
    ticker_->setInterval(intervalMs_);
    // The handler captures this, so a Countdown must stay at its address once built.
    ticker_->setHandler([this] { tick(); });
}

void Countdown::setInterval(int ms) {
    intervalMs_ = ms < 1 ? 1 : ms;
    ticker_->setInterval(intervalMs_);
}
int Countdown::interval() const { return intervalMs_; }

void Countdown::start() {
    deadline_ = clock_.now() + std::chrono::milliseconds(durationMs_);
    running_ = true;
    ticker_->setInterval(intervalMs_);
    ticker_->setEnabled(true);
}

void Countdown::stop() {
    running_ = false;
    ticker_->setEnabled(false);
}

std::int64_t Countdown::remainingMs() const {
    if (!running_) return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - clock_.now()).count();
    return left > 0 ? left : 0;
}

void Countdown::setRemaining(std::int64_t ms) {
    deadline_ = clock_.now() + std::chrono::milliseconds(ms);
    // With 7 ms left and a 20 ms period the next tick comes after 7 ms; for 0 or less the normal
    // period stays.
    if (running_) ticker_->setInterval(ms > 0 && ms < intervalMs_ ? static_cast<int>(ms) : intervalMs_);
}

void Countdown::tick() {
    if (!running_) return;
    std::int64_t left = remainingMs();
    if (left <= 0) {
        // Stopped before the handler runs, so a handler that calls start() leaves the countdown
        // running.
        stop();
        if (onExpired_) onExpired_();
        return;
    }
    if (onTick_) onTick_(left);
    // The last tick lands on the deadline, not up to a period after it.
    if (running_) ticker_->setInterval(left < intervalMs_ ? static_cast<int>(left) : intervalMs_);
}

namespace {

class QtPeriodicTimer : public PeriodicTimer {
public:
    QtPeriodicTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(false);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void setInterval(int ms) override { timer_.setInterval(ms < 1 ? 1 : ms); }
    int interval() const override { return timer_.interval(); }
    void setEnabled(bool on) override {
        if (on) timer_.start();
        else timer_.stop();
    }
    bool enabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<PeriodicTimer> QtTimerFactory::createPeriodic() { return std::make_unique<QtPeriodicTimer>(); }

}  // namespace zel
