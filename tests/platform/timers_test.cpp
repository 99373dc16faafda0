/*
 * Checks periodic timers and countdowns, almost wholly on a virtual clock. Each of those tests
 * makes its timer from a VirtualTime, sets interval or duration and handlers, starts it, then
 * moves time by hand, so the expected milliseconds are exact and no real waiting is done. The last
 * test runs a countdown on the steady clock and Qt's event loop instead.
 */
#include "platform/timers.h"
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

TEST(VirtualTimeTest, PeriodicTimerTicksAtItsDueTimes) {
    VirtualTime vt;
    auto t = vt.createPeriodic();
    std::vector<std::int64_t> at;
    const std::int64_t start = vt.nowMs();
    t->setInterval(30);
    // Times are taken relative to start, so the test does not depend on where the virtual clock
    // begins.
    t->setHandler([&] { at.push_back(vt.nowMs() - start); });
    t->setEnabled(true);
    vt.advance(100);
    EXPECT_EQ(at, (std::vector<std::int64_t>{30, 60, 90}));
    t->setEnabled(false);
    vt.advance(100);
    EXPECT_EQ(at.size(), 3u);
}

TEST(VirtualTimeTest, LateTicksCollapseIntoOne) {
    VirtualTime vt;
    auto t = vt.createPeriodic();
    int ticks = 0;
    t->setInterval(20);
    t->setHandler([&] { ++ticks; });
    t->setEnabled(true);
    // Ticks were due at 20, 40, 60 and 80 ms; the handler runs once for all four.
    vt.advanceLate(95);
    EXPECT_EQ(ticks, 1);
}

TEST(VirtualTimeTest, HandlerIsNeverReenteredAndMayDestroyTimers) {
    VirtualTime vt;
    auto t = vt.createPeriodic();
    auto other = vt.createPeriodic();
    int depth = 0, maxDepth = 0, calls = 0;
    t->setInterval(10);
    t->setHandler([&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        vt.advance(50);  // a box's own loop running more ticks inside the handler
        // Destroys an enabled timer while the outer advance is still running, so the clock must
        // not touch it afterwards.
        other.reset();
        --depth;
    });
    other->setInterval(5);
    other->setEnabled(true);
    t->setEnabled(true);
    vt.advance(10);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(calls, 1);
}

TEST(CountdownTest, RemainingComesFromTheClockAndExpiryIsOnTimeUnderLateTicks) {
    VirtualTime vt;
    auto cd = vt.createCountdown();
    std::vector<std::int64_t> reported;
    int expired = 0;
    std::int64_t expiredAt = 0;
    const std::int64_t start = vt.nowMs();
    cd->setDuration(1000);
    cd->setTickHandler([&](std::int64_t left) { reported.push_back(left); });
    cd->setExpiredHandler([&] {
        ++expired;
        expiredAt = vt.nowMs() - start;
    });
    cd->start();
    vt.advanceLate(437);  // one tick, 417 ms late
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], 563);
    EXPECT_EQ(cd->remainingMs(), 563);
    // 437 + 560 = 997 ms, 3 ms short of the deadline; the next 20 ms cross it.
    vt.advance(560);
    EXPECT_EQ(expired, 0);
    vt.advance(20);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(expiredAt, 1000);  // the last tick is shortened to land on the deadline
    EXPECT_FALSE(cd->running());
    EXPECT_EQ(cd->remainingMs(), 0);
}

TEST(CountdownTest, StopAndRestartAndSetRemaining) {
    VirtualTime vt;
    auto cd = vt.createCountdown();
    int expired = 0;
    cd->setDuration(500);
    cd->setExpiredHandler([&] { ++expired; });
    cd->start();
    vt.advance(200);
    cd->stop();
    vt.advance(1000);
    EXPECT_EQ(expired, 0);
    cd->start();
    vt.advance(100);
    // At least 200 ms were left whether start() resumed or began afresh, so expiry within the next
    // 60 ms proves the new remaining time took effect.
    cd->setRemaining(50);
    EXPECT_EQ(cd->remainingMs(), 50);
    vt.advance(60);
    EXPECT_EQ(expired, 1);
}

TEST(QtTimersTest, PreciseTimerFiresOnTheEventLoop) {
    SteadyClock clock;
    QtTimerFactory factory(clock);
    auto cd = factory.createCountdown();
    bool expired = false;
    cd->setDuration(30);
    cd->setExpiredHandler([&] { expired = true; });
    QElapsedTimer elapsed;
    // Started before the countdown, so the measured time cannot come out shorter than the
    // countdown's own.
    elapsed.start();
    cd->start();
    QTRY_VERIFY_WITH_TIMEOUT(expired, 5000);
    EXPECT_GE(elapsed.elapsed(), 30);
}
