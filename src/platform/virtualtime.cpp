/*
 * Simulates a monotonic clock, periodic timers and a wall clock that move on request. Each timer
 * enters itself in a shared list of raw pointers and leaves it when destroyed, and the clock picks
 * the due timers from that list. advance() steps from one due time to the next, while
 * advanceLate() jumps first and then lets overdue timers tick once.
 */
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <algorithm>

namespace zel {

namespace {

// The queued calls a handler posted, as the event loop runs them once the
// handler has returned.
void runPosted() {
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents();
}

}  // namespace

class VirtualPeriodicTimer : public PeriodicTimer {
public:
    explicit VirtualPeriodicTimer(VirtualTime& vt) : vt_(&vt) { vt_->add(this); }
    ~VirtualPeriodicTimer() override {
        if (vt_) vt_->remove(this);
    }
    void setInterval(int ms) override {
        intervalMs_ = ms < 1 ? 1 : ms;
        if (enabled_) due_ = vt_->now() + std::chrono::milliseconds(intervalMs_);
    }
    int interval() const override { return intervalMs_; }
    void setEnabled(bool on) override {
        enabled_ = on;
        if (on && vt_) due_ = vt_->now() + std::chrono::milliseconds(intervalMs_);
    }
    bool enabled() const override { return enabled_; }

    void tickAt(std::chrono::nanoseconds when) {
        // Set before the handler runs, so a handler that changes the period has the last word, and
        // advance() moves on even if fire() drops the tick.
        due_ = when + std::chrono::milliseconds(intervalMs_);
        fire();
    }
    void detach() { vt_ = nullptr; enabled_ = false; }

    VirtualTime* vt_;
    int intervalMs_ = 1000;
    bool enabled_ = false;
    std::chrono::nanoseconds due_{0};
};

VirtualTime::~VirtualTime() {
    // Timers belong to whoever created them and may outlive the clock; once detached, they no
    // longer call remove() on it.
    for (auto* t : timers_) t->detach();
}

std::unique_ptr<PeriodicTimer> VirtualTime::createPeriodic() {
    return std::make_unique<VirtualPeriodicTimer>(*this);
}

void VirtualTime::add(VirtualPeriodicTimer* t) { timers_.push_back(t); }

void VirtualTime::remove(VirtualPeriodicTimer* t) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

VirtualPeriodicTimer* VirtualTime::earliestDue(std::chrono::nanoseconds limit) const {
    VirtualPeriodicTimer* best = nullptr;
    for (auto* t : timers_) {
        if (!t->enabled_ || t->due_ > limit) continue;
        if (!best || t->due_ < best->due_) best = t;
    }
    return best;
}

void VirtualTime::advance(std::int64_t ms) {
    const auto target = now() + std::chrono::milliseconds(ms);
    // Searched anew after each tick, since a handler may change the timers. A 20 ms timer enabled
    // at 0 ticks at 20 and 40 in advance(50) and is then due at 60.
    while (auto* t = earliestDue(target)) {
        setNow(std::max(now(), t->due_));
        t->tickAt(now());
        runPosted();
    }
    // Time a handler let pass inside (a box's own loop) is not taken back.
    setNow(std::max(now(), target));
}

void VirtualTime::advanceLate(std::int64_t ms) {
    setNow(now() + std::chrono::milliseconds(ms));
    fireDue();
}

void VirtualTime::fireDue() {
    // Collect first: handlers may enable, disable or create timers.
    std::vector<VirtualPeriodicTimer*> due;
    for (auto* t : timers_)
        if (t->enabled_ && t->due_ <= now()) due.push_back(t);
    for (auto* t : due) {
        // An earlier handler may have destroyed this timer, so the pointer is looked up before it
        // is used.
        if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
        if (t->enabled_ && t->due_ <= now()) {
            t->tickAt(now());
            runPosted();
        }
    }
}

QDateTime VirtualTime::wallTime() const {
    return wallBase_.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(now() - wallSetAt_).count());
}

void VirtualTime::setWallTime(const QDateTime& t) {
    // The same reading, in the fixed zone.
    wallBase_ = QDateTime(t.date(), t.time(), Qt::UTC);
    // Anchors the new reading here, so virtual time that has already passed is not added to it.
    wallSetAt_ = now();
}

void VirtualTime::setWallTime(const QTime& t) { setWallTime(QDateTime(wallTime().date(), t, Qt::UTC)); }

int VirtualTime::activeTimers() const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(),
                                          [](auto* t) { return t->enabled_; }));
}

}  // namespace zel
