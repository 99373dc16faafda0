// How deep a PulseAudio device queues its audio, as the environment sets it.

#include "platform/sound/pulsesound.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace zel::sound {
namespace {

// The mixer reads the queue ahead of the heard cursor, while the wave
// players' stream service refills half a second of a buffer only once the
// heard cursor has left it, on a 30 ms tick: a deeper queue would have the
// mixer read a half before its refill and replay the stale one. The setting
// is capped where a refill still comes first, with a late tick to spare.
TEST(PulseQueue, TheQueueSettingIsCappedWhereTheStreamServiceKeepsUp) {
    constexpr int kHalfMs = 500, kTickMs = 30;
    EXPECT_LE(kMaxPulseLatencyMs + 2 * kTickMs, kHalfMs);

    const QByteArray saved = qgetenv("ZEL_PULSE_LATENCY_MS");
    const bool wasSet = qEnvironmentVariableIsSet("ZEL_PULSE_LATENCY_MS");
    struct Case {
        const char* setting;  // nullptr: not set
        int latencyMs;
    };
    for (const Case c : {Case{nullptr, 200}, Case{"100", 100}, Case{"400", 400}, Case{"500", kMaxPulseLatencyMs},
                         Case{"2000", kMaxPulseLatencyMs}, Case{"0", 200}, Case{"deep", 200}}) {
        SCOPED_TRACE(c.setting ? c.setting : "not set");
        if (c.setting) qputenv("ZEL_PULSE_LATENCY_MS", c.setting);
        else qunsetenv("ZEL_PULSE_LATENCY_MS");
        EXPECT_EQ(pulseQueue().latencyMs, c.latencyMs);
    }
    if (wasSet) qputenv("ZEL_PULSE_LATENCY_MS", saved);
    else qunsetenv("ZEL_PULSE_LATENCY_MS");
}

}  // namespace
}  // namespace zel::sound
