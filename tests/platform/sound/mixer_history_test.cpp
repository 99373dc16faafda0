// The mixer's history: going back to a queued frame and rendering again with
// new commands in effect, and publishing only what has been heard.

#include "platform/sound/mixer.h"
#include "platform/sound/soundtest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace zel::sound {
namespace {

using namespace zel::sound::test;

// A stereo tone of a file at rate (the device runs at 48 kHz).
std::unique_ptr<BufferMemory> tone(double hz, int frames, int rate = 48000) {
    auto m = std::make_unique<BufferMemory>(static_cast<std::size_t>(frames) * 4, PcmFormat{2, rate, 16}, 48000);
    m->bytes = sine16(frames, 2, rate, hz, 0.4);
    return m;
}

std::vector<float> render(Mixer& m, int frames, bool carryOutCommands = true) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    m.renderInterleaved(out.data(), frames, carryOutCommands);
    return out;
}

// A looping bed plays; at frame `at` a second tone starts, the bed changes
// level and a third buffer (playing once, near its end) stops.
void start(Mixer& m, const BufferMemory& bed, const BufferMemory& go, const BufferMemory& shortOne) {
    m.attach(0, &bed, -300, 2000);
    m.attach(1, &go, 0, 0);
    m.attach(2, &shortOne, 0, -4000);
    m.play(0, true, 1);
    m.play(2, false, 2);
    m.publish();
}
void cue(Mixer& m) {
    m.play(1, false, 3);
    m.setLevel(0, -1200, -5000);
    m.stop(2);
    m.publish();
}

// A second batch: the bed changes level again.
void recue(Mixer& m) {
    m.setLevel(0, -600, 0);
    m.publish();
}

void expectSameSamples(const std::vector<float>& again, const std::vector<float>& expected, int rate, int at) {
    ASSERT_EQ(again.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(again[i], expected[i]) << rate << " Hz, at " << at << ", sample " << i;
}

TEST(MixerHistory, ARewoundRenderEqualsCommandsGivenAtThatFrame) {
    // At the device's rate and resampled (the resampled voices read around
    // their cursor, so a rewound render must give the very same samples);
    // at kept frames and between them. A second batch follows 20 frames
    // later, before the next regular kept frame: going back for it must not
    // move the first (a play that has started would start over).
    for (int rate : {48000, 44100, 96000})
    for (int at : {0, 64, 100, 640, 1930}) {
        const int second = at + 20;
        const auto bed = tone(440, rate, rate), go = tone(1000, rate, rate), shortOne = tone(300, 900, rate);
        Mixer plain(48000);
        start(plain, *bed, *go, *shortOne);
        render(plain, at);
        cue(plain);
        const auto expected = render(plain, second - at);
        recue(plain);
        const auto expectedSecond = render(plain, 3500 - second);

        Mixer rewinding(48000);
        rewinding.enableHistory(4800);
        start(rewinding, *bed, *go, *shortOne);
        render(rewinding, 700);  // in pieces of odd sizes, as a server asks
        render(rewinding, 1300);
        render(rewinding, 1000);
        ASSERT_EQ(rewinding.head(), 3000);
        cue(rewinding);
        // A request for more audio comes while the backend asks where it may
        // overwrite: it is filled without the cue, which waits for the rewind.
        render(rewinding, 500, false);
        EXPECT_TRUE(rewinding.pending());
        const std::int64_t kept = rewinding.rewind(at);
        ASSERT_EQ(kept, at / Mixer::kCheckpointFrames * Mixer::kCheckpointFrames) << "the kept frame at or before it";
        EXPECT_EQ(rewinding.head(), kept);
        render(rewinding, static_cast<int>(at - kept), false);  // what was queued up to it, again
        const auto again = render(rewinding, 3500 - at);
        EXPECT_FALSE(rewinding.pending());
        expectSameSamples({again.begin(), again.begin() + 2 * (second - at)}, expected, rate, at);

        recue(rewinding);
        ASSERT_EQ(rewinding.rewind(second), at) << "the frame the first batch took effect at is kept";
        render(rewinding, second - at, false);
        expectSameSamples(render(rewinding, 3500 - second), expectedSecond, rate, second);
    }
}

TEST(MixerHistory, OnlyWhatIsHeardIsPublishedAndNoRewindGoesBehindIt) {
    const auto bed = tone(440, 48000), go = tone(1000, 48000), shortOne = tone(300, 900);
    Mixer m(48000);
    m.enableHistory(4800);
    start(m, *bed, *go, *shortOne);
    const std::uint64_t started = m.queued();
    render(m, 2000);
    // Rendered past the short buffer's end and 2000 frames into the bed, but nothing heard yet.
    EXPECT_EQ(m.processed(), 0u);
    EXPECT_EQ(m.positionFrames(0), 0);
    EXPECT_EQ(m.endedGeneration(2), 0u);

    m.heard(700);  // published from the kept frame at or before it
    EXPECT_EQ(m.processed(), started);
    EXPECT_EQ(m.positionFrames(0), 640);
    EXPECT_EQ(m.endedGeneration(2), 0u);
    m.heard(1000);
    EXPECT_EQ(m.positionFrames(0), 960);
    EXPECT_EQ(m.positionFrames(2), 0);
    EXPECT_EQ(m.endedGeneration(2), 2u);

    cue(m);
    EXPECT_EQ(m.rewind(100), 960) << "never behind what was heard";
    render(m, 1040);
    EXPECT_EQ(m.processed(), started) << "the cue is not heard yet";
    m.heard(1000000);  // past the head: the state at the head itself
    EXPECT_EQ(m.processed(), m.queued());
    EXPECT_EQ(m.positionFrames(1), 2000 - 960);
}

// A device leaves its queue to run dry only while the mix is silent from
// its head on: a voice that plays, loops or waits to be carried out keeps it fed.
TEST(MixerHistory, SilentFromTheHeadOnOnlyWhileNoVoicePlays) {
    Mixer m(48000);
    m.enableHistory(4800);
    const auto once = tone(1000, 300);
    const auto bed = tone(500, 300);
    EXPECT_TRUE(m.silent()) << "a new mixer";
    m.attach(0, once.get(), 0, 0);
    m.attach(1, bed.get(), 0, 0);
    m.publish();
    render(m, 64);
    EXPECT_TRUE(m.silent()) << "attached, stopped";
    m.play(0, false, 1);
    m.publish();
    EXPECT_TRUE(m.pending()) << "the play waits to be carried out";
    render(m, 64);
    EXPECT_FALSE(m.silent()) << "playing once";
    // It ends 4 frames before the head, past the latest regular kept frame:
    // with nothing more rendered, all that was rendered heard, it has ended.
    render(m, 240);
    EXPECT_TRUE(m.silent()) << "played to its end";
    m.heard(m.head());
    EXPECT_EQ(m.endedGeneration(0), 1u) << "published as ended";
    m.play(1, true, 2);
    m.publish();
    render(m, 600);
    EXPECT_FALSE(m.silent()) << "looping past its end";
    m.stop(1);
    m.publish();
    render(m, 0);  // carried out, nothing rendered
    EXPECT_TRUE(m.silent()) << "stopped";
    // Going back before the stop plays the bed again from there.
    ASSERT_GE(m.rewind(m.head() - 64), 0);
    EXPECT_FALSE(m.silent()) << "rewound to where the bed played";
}

TEST(MixerHistory, WithNothingHeardTheOldestKeptFrameCountsAsHeard) {
    const auto bed = tone(440, 48000);
    Mixer m(48000);
    m.enableHistory(640);  // 12 kept frames, and those for commands
    constexpr int kept = 12 + Mixer::kCommandKeptFrames;
    m.attach(0, bed.get(), 0, 0);
    m.play(0, true, 1);
    m.publish();
    constexpr int frames = 4 * kept * Mixer::kCheckpointFrames;
    render(m, frames);
    EXPECT_EQ(m.processed(), m.queued());
    EXPECT_GE(m.positionFrames(0), frames - (kept + 2) * Mixer::kCheckpointFrames);
    EXPECT_LE(m.positionFrames(0), frames - (kept - 2) * Mixer::kCheckpointFrames);
    EXPECT_EQ(m.rewind(0), -1);
}

// The resident anonymous memory of this process, in KiB.
long residentAnonKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
    return -1;
}

// The history has room for every slot of every kept frame, but only the
// slots in use take memory: a deep queue's history costs a few pages per
// voice playing, not megabytes for the slots a show never uses.
TEST(MixerHistory, KeepsMemoryOnlyForTheSlotsInUse) {
    const auto bed = tone(440, 48000), go = tone(1000, 48000), shortOne = tone(300, 900);
    const long before = residentAnonKiB();
    ASSERT_GT(before, 0);
    Mixer m(48000);
    m.enableHistory(2 * 48000);  // two seconds: room for 256 slots would take 25 MiB
    start(m, *bed, *go, *shortOne);
    for (int i = 0; i < 400; ++i) render(m, 480);  // round the whole ring twice
    // Room for every slot would take 25 MiB more; the slots in use take well
    // under one. The bound leaves the rest to what the process (the
    // sanitizer's quarantine of freed blocks among it) takes meanwhile.
    EXPECT_LT(residentAnonKiB() - before, 12 * 1024);
}

// A server that writes ahead goes back over what it queued and carries the
// commands out again: a start is decided the first time it is carried out,
// so going back later (past the limit) neither starts one refused as late
// nor stops one that started in time.
TEST(MixerHistory, AStartIsJudgedLateOnceAndARewindKeepsTheJudgement) {
    struct Case {
        std::int64_t heldNs;  // from the commit to the first render that carries the play out
        bool starts;
    };
    for (Case c : {Case{Mixer::kLateStartNs, true}, Case{Mixer::kLateStartNs + 1, false}}) {
        std::int64_t now = 1'000'000'000;
        const auto clock = [](const void* t) { return *static_cast<const std::int64_t*>(t); };
        const auto go = tone(1000, 48000);
        Mixer m(48000);
        m.setClock(clock, &now);
        m.enableHistory(4800);
        m.attach(0, go.get(), 0, 0);
        m.publish(now);
        render(m, 640);
        m.play(0, true, 1);
        m.publish(now);
        now += c.heldNs;
        const auto first = render(m, 640);
        // Long after, the queue is rendered again from before the play.
        now += 10 * Mixer::kLateStartNs;
        ASSERT_EQ(m.rewind(640), 640);
        const auto again = render(m, 640);
        SCOPED_TRACE(c.heldNs);
        expectSameSamples(again, first, 48000, 640);
        EXPECT_EQ(first[2 * 100] != 0.0f, c.starts);
        m.heard(m.head());
        EXPECT_EQ(m.startRefusedLate(0, 1), !c.starts);
    }
}

// What a device wrote to a server that then stood still is taken back
// before anything of it was heard: a start carried out in it never sounds
// and is refused as late, also when rendered again later; a voice that
// played before goes on, and the other commands are carried out again.
TEST(MixerHistory, AStartTakenBackIsRefusedAndTheOtherCommandsStay) {
    std::int64_t now = 1'000'000'000;
    const auto clock = [](const void* t) { return *static_cast<const std::int64_t*>(t); };
    const auto bed = tone(300, 48000), go = tone(1000, 48000);
    Mixer m(48000);
    m.setClock(clock, &now);
    m.enableHistory(4800);
    m.attach(0, bed.get(), 0, kPanLeft);
    m.attach(1, go.get(), 0, kPanRight);
    m.play(0, true, 1);
    m.publish(now);
    render(m, 640);
    m.heard(m.head());
    const std::int64_t from = m.head();
    // The batch written to the server: the cue starts, the bed is turned down.
    m.play(1, true, 2);
    m.play(0, true, 3);  // on a voice that plays: starts nothing
    m.setLevel(0, -600, kPanLeft);
    m.publish(now);
    // As a device writes it: a lead of silence, then the commands.
    auto written = render(m, 64, false);
    const auto rest = render(m, 576);
    written.insert(written.end(), rest.begin(), rest.end());
    EXPECT_NE(written[2 * 100 + 1], 0.0f);
    const std::uint64_t upTo = m.drained();

    now += Mixer::kLateStartNs + 1;
    ASSERT_TRUE(m.takeBack(from, upTo));
    EXPECT_TRUE(m.startRefusedLate(1, 2));
    EXPECT_FALSE(m.startRefusedLate(0, 3));
    EXPECT_EQ(m.head(), from);
    auto again = render(m, 64, false);
    const auto restAgain = render(m, 576);
    again.insert(again.end(), restAgain.begin(), restAgain.end());
    float right = 0;
    for (std::size_t i = 1; i < again.size(); i += 2) right = std::max(right, std::fabs(again[i]));
    EXPECT_EQ(right, 0.0f) << "the start taken back sounded";
    // The bed plays on as written, turned down by the batch.
    for (std::size_t i = 0; i < again.size(); i += 2) ASSERT_EQ(again[i], written[i]) << i;
    m.heard(m.head());
    EXPECT_TRUE(m.startRefusedLate(1, 2));
}

}  // namespace
}  // namespace zel::sound

