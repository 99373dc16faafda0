// How deep a PulseAudio device queues its audio, and where its re-mix puts
// the commands it is given.

#include "platform/sound/mixer.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/soundtest.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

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

// A write the server asks for comes (on the stream's thread) just before
// the UI thread publishes a play: the play must wait for its wake and be
// placed near the play head, not rendered at the end of what this write
// queues, a whole queue (about 200 ms) late.
TEST(PulseQueue, APlayPublishedDuringAWriteIsPlacedNearThePlayHead) {
    using namespace std::chrono_literals;
    auto tone = std::make_unique<BufferMemory>(48000 * 4, PcmFormat{2, 48000, 16}, 48000);
    tone->bytes = test::sine16(48000, 2, 48000, 1000.0, 0.5);
    Mixer m(48000);
    m.enableHistory(48000);
    m.attach(0, tone.get(), 0, 0);
    m.setPosition(0, 12);  // a quarter period in: the tone starts at its peak
    m.publish();
    std::vector<float> out(2 * 12000);
    m.renderInterleaved(out.data(), 64);

    QueueCommands commands;
    const auto now = QueueCommands::Clock::now();
    ASSERT_FALSE(commands.shouldAsk(m.pending())) << "nothing waits when the write starts";
    const bool carry = commands.writeCarries(now);
    m.play(0, false, 1);  // meanwhile, on the UI thread
    m.publish();
    m.renderInterleaved(out.data(), 9600, carry);
    EXPECT_EQ(test::rms(out, 0, 0, 9600), 0.0) << "the play went out at the end of the queue";

    // Its wake asks the server; a write meanwhile holds it too.
    ASSERT_TRUE(commands.shouldAsk(m.pending()));
    commands.asked(true, now);
    EXPECT_FALSE(commands.shouldAsk(m.pending())) << "one request at a time";
    m.renderInterleaved(out.data(), 480, commands.writeCarries(now + 5ms));
    EXPECT_EQ(test::rms(out, 0, 0, 480), 0.0);
    // The answer: mix again from the first changeable frame.
    const std::int64_t head = m.head(), from = m.rewind(256);
    ASSERT_EQ(from, 256);
    m.renderInterleaved(out.data(), static_cast<int>(head - from), true);
    commands.answered(true);
    EXPECT_GT(std::fabs(out[0]), 0.49f) << "the tone starts, at its peak, where it was placed";
    EXPECT_FALSE(m.pending());
    EXPECT_FALSE(commands.writeCarries(now + 6ms));
}

// Waiting commands go out at the end of the queue (late, but heard) only when
// no place near the play head can be found; otherwise writes hold them.
TEST(PulseQueue, CommandsGoToTheEndOfTheQueueOnlyWhenNoPlaceIsFound) {
    using namespace std::chrono_literals;
    enum class Then { Nothing, NotSent, Placed, NoPlace };
    struct Case {
        const char* what;
        Then then;
        std::chrono::milliseconds writeAfter;  // since the request
        bool carries;
    };
    for (const Case c : {Case{"awaiting the answer", Then::Nothing, 10ms, false},
                         Case{"no answer in time", Then::Nothing, QueueCommands::kAnswerTimeout + 1ms, true},
                         Case{"request not sent", Then::NotSent, 1ms, true},
                         Case{"answered and placed", Then::Placed, 1ms, false},
                         Case{"answer without a place", Then::NoPlace, 1ms, true}}) {
        SCOPED_TRACE(c.what);
        QueueCommands commands;
        const auto t = QueueCommands::Clock::now();
        ASSERT_TRUE(commands.shouldAsk(true));
        commands.asked(c.then != Then::NotSent, t);
        if (c.then == Then::Placed || c.then == Then::NoPlace) commands.answered(c.then == Then::Placed);
        EXPECT_EQ(commands.writeCarries(t + c.writeAfter), c.carries);
        EXPECT_FALSE(commands.writeCarries(t + c.writeAfter + 1ms)) << "one write carries them out";
    }
}

// The first frame a re-mix may start at: past where the server may read by
// the time the write reaches it.
TEST(PulseQueue, TheChangeableFrameIsNeverBehindTheStreamsClock) {
    constexpr int kRate = 48000;
    constexpr std::uint64_t kLeadUsec = 1000, kMarginUsec = 2000;  // 48 and 96 frames
    struct Case {
        const char* what;
        std::int64_t sounding;  // at the report
        std::uint64_t ageUsec, transportUsec;
        std::int64_t heard;  // the stream's clock now
        std::int64_t expected;
    };
    for (const Case c : {
             // 10000 + 24 (age) + 48 (lead) + 105 (transport and margin)
             Case{"on time", 10000, 500, 200, 10030, 10030 + 48 + 105},
             Case{"the clock lags the report", 10000, 500, 200, 9990, 10024 + 48 + 105},
             // The sink woke 5 ms late: its read index is behind, and it reads
             // up to the clock at once when it runs.
             Case{"a sink that woke late", 10000, 500, 200, 10264, 10264 + 48 + 105},
             Case{"an old report", 10000, 20000, 200, 10000, 10960 + 48 + 105},
         }) {
        SCOPED_TRACE(c.what);
        PulseReport r;
        r.sounding = c.sounding;
        r.ageUsec = c.ageUsec;
        r.transportUsec = c.transportUsec;
        EXPECT_EQ(firstChangeableFrame(r, c.heard, kLeadUsec, kMarginUsec, kRate), c.expected);
    }
}

// The landing margin follows what was measured: a fixed figure until the
// first report, then the longest write of the latest placements over the
// server's scheduling, a stall bounded; on a queue that ran dry the write
// does not move the start.
TEST(PulseQueue, TheLandingMarginFollowsTheMeasuredWrites) {
    constexpr std::uint64_t kFallback = 2000, kMin = kMinLandingMarginUsec, kMax = kMaxLandingMarginUsec;
    constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        int reports;
        std::vector<std::uint64_t> writes;
        bool dry;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"no report yet", 0, {}, false, kFallback},
        {"no report yet, a write seen", 0, {400}, false, kFallback},
        {"reports, no placement yet", 3, {}, false, kMin},
        {"writes of no time", 3, {0, 0}, false, kMin},
        {"writes that vary", 3, {30, 120, 45}, false, kMin + 120},
        {"a stalled write", 3, {30, 800000}, false, kMax},
        {"a write beyond any clock", 3, {kHuge}, false, kMax},
        {"dry, no report yet", 0, {}, true, kFallback},
        {"dry, slow writes", 3, {30, 120}, true, kMin},
        {"dry, a stalled write", 3, {800000}, true, kMin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LandingHistory h{c.reports, c.writes.data(), static_cast<int>(c.writes.size()), c.dry};
        EXPECT_EQ(landingMarginUsec(h, kFallback), c.expected);
    }
}

// An idle stream is not fed; once the server found it empty the next play
// goes out at once at its end; an empty queue while sound was fed is a
// dropout. Each case is a sequence of writes ('s' silent, 'p' playing, 'a'
// a play appended) and underflows ('u', whether counted as a dropout).
TEST(PulseQueue, AStreamRunsDryOnlyWhileNothingPlays) {
    struct Case {
        const char* what;
        const char* steps;
        const char* dropouts;  // for each 'u', in order: 'y' a dropout, 'n' not
        bool dry;
    };
    for (const Case c : {Case{"a new stream holds nothing", "", "", true},
                         Case{"fed, then empty: a dropout", "pu", "y", false},
                         Case{"left idle, then empty", "psu", "n", true},
                         Case{"idle, then fed again before empty", "pspu", "y", false},
                         Case{"dry, then a play appended", "psua", "n", false},
                         Case{"appended, then empty: a dropout", "psuau", "ny", false},
                         Case{"appended, played, left idle again", "psuapsu", "nn", true}}) {
        SCOPED_TRACE(c.what);
        IdleFeed feed;
        const char* dropout = c.dropouts;
        for (const char* step = c.steps; *step; ++step) switch (*step) {
            case 's': EXPECT_FALSE(feed.feeds(true)) << "nothing is written while silent"; break;
            case 'p': EXPECT_TRUE(feed.feeds(false)); break;
            case 'a': feed.fed(); break;
            case 'u': EXPECT_EQ(feed.underflow(), *dropout++ == 'y') << "underflow " << (dropout - c.dropouts); break;
            }
        EXPECT_EQ(feed.dry(), c.dry);
    }
}

}  // namespace
}  // namespace zel::sound
