// The PipeWire backend against the private PipeWire of scripts/test-servers
// (scripts/pipewire-server), heard at its null sinks' monitors; and the
// choice of backend among the test servers.

#include "platform/jackownclient.h"
#include "platform/sound/jacksound.h"
#include "platform/sound/monitor.h"
#include "platform/sound/pipewiresound.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/servertest.h"
#include "platform/sound/soundtest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace zel::sound {
namespace {

using namespace zel::sound::test;

TEST(PipeWireSound, EnumerationListsSinksDefaultFirstAndEachPairOfAMultichannelSink) {
    PipeWireSystem pw;
    const auto list = pw.enumerate();
    ZEL_REQUIRE_SERVER(!list.empty(), "the PipeWire test server");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Zel PipeWire A", "zel_pw_a"},
        {"Zel PipeWire Multi", "zel_pw_multi"},
        {"Zel PipeWire Multi 3-4", "zel_pw_multi#3-4"},
        {"Zel PipeWire Multi 5-6", "zel_pw_multi#5-6"},
        {"Zel PipeWire Multi 7-8", "zel_pw_multi#7-8"},
        {"Zel PipeWire Quad", "zel_pw_quad"},
        {"Zel PipeWire Quad 3-4", "zel_pw_quad#3-4"},
    };
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].description, expected[i].first);
        EXPECT_EQ(list[i].identity, expected[i].second);
    }
}

TEST(PipeWireSound, NoServerMeansNoDevicesAndNoAnswerYet) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPipeWire(), "pipewire");
    server.terminate();
    PipeWireSystem later(server.address());
    EXPECT_FALSE(pipewireAnswers(server.address()));
    expectNoAnswerUntilItRuns(
        later, [&] { return server.startPipeWire(); }, "zel_pw_a");
}

TEST(PipeWireSound, AToneIsHeardAtTheSinkMonitorAtItsLevel) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    auto device = pw.createDevice("zel_pw_a");
    ASSERT_EQ(device->sampleRate(), 48000);
    EXPECT_EQ(device->info().description, "Zel PipeWire A");

    MonitorRecording monitor = recordPipeWireSink("zel_pw_a", 2);
    expectToneHeardLeftAtItsLevel(*device, monitor);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The mixer runs on the stream's data thread: at normal priority it misses
// cycles on a busy machine, and a GO that lands in a missed cycle is cut.
TEST(PipeWireSound, TheDataThreadRunsAtRealTimePriorityWhereTheSystemGrantsIt) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    if (!mayRunRealTime()) GTEST_SKIP() << "this process may not use real-time scheduling";
    expectARealTimeThreadOnceOpen(pw, "zel_pw_a");
}

// The nodes of this process's open PipeWire streams, as the server has them
// (read with pw-dump); empty when they cannot be read.
std::vector<QJsonObject> streamsOfThisProcess() {
    QProcess dump;
    dump.start("pw-dump", {});
    if (!dump.waitForFinished(10000) || dump.exitCode() != 0) return {};
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    // A node names its client; the server knows the client's process from its socket.
    std::set<qint64> clients;
    for (const QJsonValue& object : objects)
        if (object["type"].toString() == "PipeWire:Interface:Client" &&
            object["info"]["props"]["pipewire.sec.pid"].toInteger() == getpid())
            clients.insert(object["id"].toInteger());
    std::vector<QJsonObject> out;
    for (const QJsonValue& object : objects) {
        const QJsonObject props = object["info"]["props"].toObject();
        if (object["type"].toString() == "PipeWire:Interface:Node" && props["node.name"].toString() == "zel" &&
            clients.count(props["client.id"].toInteger()))
            out.push_back(object.toObject());
    }
    return out;
}

// The quantum the graph is asked for by this process's open streams (their
// node.latency: "64/48000").
std::vector<std::string> latenciesAskedByThisProcess() {
    std::vector<std::string> out;
    for (const QJsonObject& node : streamsOfThisProcess())
        out.push_back(node["info"]["props"]["node.latency"].toString().toStdString());
    return out;
}

// Their states ("running" while the graph's cycles call them, "idle" while not).
std::vector<std::string> statesOfThisProcessesStreams() {
    std::vector<std::string> out;
    for (const QJsonObject& node : streamsOfThisProcess())
        out.push_back(node["info"]["state"].toString().toStdString());
    return out;
}

TEST(PipeWireSound, TheQuantumFollowsTheDataThreadsPriorityUnlessItIsSetExplicitly) {
    const struct {
        int policy;
        int explicitQuantum;
        int quantum;
    } cases[] = {
        {SCHED_FIFO, 0, 128},   {SCHED_RR, 0, 128},    {SCHED_OTHER, 0, 256},
        {SCHED_BATCH, 0, 256},  {SCHED_IDLE, 0, 256},  {-1, 0, 256},
        {SCHED_FIFO, 512, 512}, {SCHED_OTHER, 64, 64}, {SCHED_OTHER, 32, 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pipewireQuantum(c.policy, c.explicitQuantum), c.quantum) << c.policy << " " << c.explicitQuantum;

    const struct {
        const char* env;
        int quantum;
    } settings[] = {{nullptr, 0}, {"", 0}, {"256", 256}, {"16", 16}, {"15", 0}, {"8193", 0}, {"64x", 0}};
    for (const auto& s : settings) {
        ScopedEnv env("ZEL_PIPEWIRE_QUANTUM", s.env);
        EXPECT_EQ(explicitPipewireQuantum(), s.quantum) << (s.env ? s.env : "(unset)");
    }
}

// A data thread at normal priority misses far more cycles than a real-time
// one: a stream whose data thread is refused real time starts at 256, and
// says why in the log. Refused in a process of its own, which gives up its
// rights to real time before its PipeWire context starts the data thread.
TEST(PipeWireSound, AStreamAsksForALargerQuantumWhenItsDataThreadIsRefusedRealTime) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    if (!mayRunRealTime()) GTEST_SKIP() << "this process may not use real-time scheduling";
    ScopedEnv unset("ZEL_PIPEWIRE_QUANTUM", nullptr);
    const struct {
        const char* env;
        const char* heard;  // on the process's stderr: the log, then what the server has
    } cases[] = {
        {nullptr,
         "without real-time priority \\(scheduling policy SCHED_OTHER\\); "
         "its stream asks for a quantum of 256 frames, twice that with real time.*asked: 256/48000\\."},
        {"64",
         "without real-time priority.*asks for a quantum of 64 frames \\(ZEL_PIPEWIRE_QUANTUM\\).*"
         "asked: 64/48000\\."},
    };
    for (const auto& c : cases) {
        ScopedEnv env("ZEL_PIPEWIRE_QUANTUM", c.env);
        expectWithRealTimeRefused(
            [&] {
                auto device = pw.createDevice("zel_pw_a");
                std::string asked;
                for (const std::string& latency : latenciesAskedByThisProcess()) asked += latency;
                std::fprintf(stderr, "asked: %s.\n", asked.c_str());
            },
            c.heard);
    }

    // Granted here: the small quantum, said in the log (where a later step
    // starts from) without a word of real time.
    testing::internal::CaptureStderr();
    {
        auto device = pw.createDevice("zel_pw_a");
        EXPECT_EQ(pipewireQuantumOf(*device), 128);
        EXPECT_EQ(latenciesAskedByThisProcess(), std::vector<std::string>{"128/48000"});
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("real-time"), std::string::npos) << said;
    EXPECT_NE(said.find("PipeWire: \"Zel PipeWire A\" plays; its stream asks for a quantum of 128 frames"),
              std::string::npos)
        << said;
}

// A buss's stream and the media player's on one device are told apart:
// each stream names its user, and the log names the media player's with
// the device's own name and the user after it.
TEST(PipeWireSound, TheMediaPlayersStreamIsNamedApartFromTheBussOnTheSameDevice) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    testing::internal::CaptureStderr();
    std::vector<std::string> names;
    {
        auto buss = pw.createDevice("zel_pw_a");
        auto media = pw.createDeviceFor("zel_pw_a", "media player");
        EXPECT_EQ(buss->info().description, media->info().description);
        EXPECT_EQ(media->shownName(), buss->info().description + " (media player)");
        for (const QJsonObject& node : streamsOfThisProcess())
            names.push_back(node["info"]["props"]["media.name"].toString().toStdString());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Zel buss", "Zel media player"}));
    EXPECT_NE(said.find("PipeWire: \"Zel PipeWire A\" plays;"), std::string::npos) << said;
    EXPECT_NE(said.find("PipeWire: \"Zel PipeWire A (media player)\" plays;"), std::string::npos) << said;
}

// The graph's cycles at 48 kHz, one check's worth (a quarter second) at a
// time, handed to a CycleLedger as the data thread hands them, and what it
// counts handed to QuantumSteps as the loop thread hands it.
class CycleFeed {
public:
    // One check of kind k at the stream's quantum; what the check is given.
    QuantumSteps::Seen check(char k, std::uint64_t quantum) {
        checkEnd_ += kCheckNs;
        QuantumSteps::Seen seen;
        if (k == 'i' || k == 's') {
            idled_ = k == 'i';  // a server that stands still runs no cycle and moves its clock on by none
            now_ = checkEnd_;
            seen.underruns = underruns_;
            return seen;
        }
        if (idled_) {  // the stream joins the cycles again, afresh
            ledger_.restart();
            idled_ = false;
            while (due() < now_) position_ += quantum;
        }
        const bool sounding = std::string("pXLhc").find(k) != std::string::npos;
        std::uint64_t size = quantum;
        for (std::uint64_t index = 0;; ++index) {
            const bool middle = index == std::uint64_t(kCheckNs / ns(quantum) / 2);
            std::int64_t start = std::max(due(), now_) + 1000;
            if (middle && (k == 'l' || k == 'e')) start = due() + ns(k == 'l' ? 65 : 64) + 1000;
            if (start >= checkEnd_) break;
            if (middle && k == 'h') size = quantum / 2;  // another stream asks for less
            // Cycles the graph runs without the stream: one here, or while it
            // catches up, every other one.
            if ((middle && (k == 'x' || k == 'X' || k == 'h' || k == 'c')) ||
                (now_ > due() + ns(size) && index % 2 == 1)) {
                position_ += size;
                continue;
            }
            count(ledger_.begin(position_, std::uint32_t(size), due(), start), sounding, seen);
            now_ = (middle && k == 'L') || k == 'c' ? due() + ns(size) + 1000 : start + 100'000;
            count(ledger_.end(now_), sounding, seen);
            position_ += size;
            seen.ran = true;
        }
        seen.underruns = underruns_;
        seen.sounding = sounding;
        return seen;
    }
    std::uint64_t heard() const { return heard_; }
    int outages() const { return outages_; }

private:
    static constexpr std::int64_t kCheckNs = std::int64_t(kQuantumCheckMs) * 1'000'000;
    static std::int64_t ns(std::uint64_t frames) { return std::int64_t(frames) * 1'000'000'000 / 48000; }
    std::int64_t due() const { return kOrigin + ns(position_); }
    void count(const CycleLedger::Tally& t, bool sounding, QuantumSteps::Seen& seen) {
        underruns_ += t.newHole;
        heard_ += t.newHole && sounding;
        outages_ += t.outageNs > 0;
        seen.lateFrames = std::max(seen.lateFrames, t.lateFrames);
        seen.outage = seen.outage || t.outageNs > 0;
    }
    static constexpr std::int64_t kOrigin = 1'000'000'000;
    CycleLedger ledger_{48000};
    std::int64_t now_ = kOrigin, checkEnd_ = kOrigin;
    std::uint64_t position_ = 0, underruns_ = 0, heard_ = 0;
    int outages_ = 0;
    bool idled_ = false;
};

// Each check's cycles are a character of a pattern: 'x' one cycle of the graph
// goes by without the stream, 'X' the same while sound plays, 'L' while sound
// plays, a buffer handed over after the next cycle was due, 'h' while sound
// plays, the graph's quantum halves (another stream asks for less) and the
// first small cycle goes by without the stream, 'c' while sound plays, every
// buffer comes late and one cycle goes by without the stream, '.' cycles run
// quietly and silently, 'p' quietly while sound plays, 'i' no cycle runs (the
// stream idles, and joins them afresh after), 's' the server stands still (no
// cycle, and its clock stands too; after it, it catches up on the cycles it
// owes back to back, faster than the stream follows), 'l' a cycle starts 65
// frames after the graph's (late enough to miss at 128), 'e' 64 frames after
// (not late enough). "open" stands for the checks after the opening, which
// only take note, "settle" and "calm" for those after a step up and down,
// "quiet" for a quiet time. Expected: the parts whose last check steps, and to
// what; the holes heard, where given, and the outages.
TEST(PipeWireSound, TheQuantumFollowsMissesThatLastOrRecurAndTriesAFailedOneOnlyAfterAQuietTimeThatDoubles) {
    const std::string open(QuantumSteps::kOpeningChecks, '.'), openMissing(QuantumSteps::kOpeningChecks, 'x');
    const std::string settle(QuantumSteps::kStepChecks, 'x'), calm(QuantumSteps::kStepChecks, '.');
    const std::string quiet(QuantumSteps::kQuietChecks, '.'), playing(QuantumSteps::kQuietChecks, 'p');
    const std::string idle(QuantumSteps::kQuietChecks, 'i'), nearMisses(QuantumSteps::kQuietChecks, 'e');
    // The checks between two misses while sounding that still recur, and one more.
    const std::string between(QuantumSteps::kRecurChecks - 1, 'p'), apart(QuantumSteps::kRecurChecks, 'p');
    const std::string stop20s(20000 / kQuantumCheckMs, 's');
    const struct {
        const char* what;
        int first;
        std::vector<std::string> parts;
        std::vector<std::pair<int, int>> steps;
        int heard = -1;
        int outages = 0;
    } cases[] = {
        {"no underruns, no step", 128, {open, "........"}, {}},
        {"misses while the stream opens: no step", 128, {openMissing, "...."}, {}},
        {"lone misses never step", 128, {open, "x.x.x..x.x"}, {}},
        {"misses while sound plays, seconds apart, step up", 128, {open, "X" + between + "X"}, {{1, 256}}},
        {"late buffers while sound plays, seconds apart, step up", 128, {open, "L" + between + "L"}, {{1, 256}}, 2},
        {"a cycle missed as the graph's quantum halves is a hole too", 128, {open, "h" + between + "h"}, {{1, 256}}, 2},
        {"a stream late every cycle is one hole, and the cycles it misses besides are holes of their own",
         128,
         {open, "cc"},
         {{1, 256}},
         3},
        {"a server that stands still 20 s while sound plays is one outage: no dropout, no step",
         128,
         {open, "pp" + stop20s + playing},
         {},
         0,
         1},
        {"misses while the graph catches up and settles after it stood still only take note, and pair with none "
         "after",
         128,
         {open, "pp" + stop20s, "ppX" + std::string(QuantumSteps::kOpeningChecks - 4, 'p') + "X", "pX" + between + "X"},
         {{3, 256}},
         4,
         1},
        {"misses while sound plays further apart do not", 128, {open, "X" + apart + "X" + apart + "X"}, {}},
        {"misses in silence seconds apart do not", 128, {open, "x" + between + "X" + between + "x"}, {}},
        {"sounding misses before a step do not count at the new quantum",
         128,
         {open, "X" + between + "X", settle, "X", between + "X"},
         {{1, 256}, {4, 512}}},
        {"misses in two checks in a row step up", 128, {open, ".xx"}, {{1, 256}}},
        {"misses while a step settles only take note", 128, {open, "xx", settle, "x.xx"}, {{1, 256}, {3, 512}}},
        {"up to the ceiling and no further", 1024, {open, "xx", settle, "xxxx"}, {{1, 2048}}},
        {"a first quantum above the ceiling stays", 4096, {open, "xxxx"}, {}},
        {"a quiet time steps back down, to the first quantum and no lower",
         128,
         {open, "xx", settle, "xx", settle, quiet, calm, quiet, quiet},
         {{1, 256}, {3, 512}, {5, 256}, {7, 128}}},
        {"a lone miss starts the quiet time again",
         128,
         {open, "xx", settle, quiet.substr(1) + "x", quiet},
         {{1, 256}, {4, 128}}},
        {"a cycle late enough to miss at the smaller quantum starts it again",
         128,
         {open, "xx", settle, quiet.substr(1) + "l", quiet},
         {{1, 256}, {4, 128}}},
        {"cycles just in time for the smaller quantum are quiet",
         128,
         {open, "xx", settle, nearMisses},
         {{1, 256}, {3, 128}}},
        {"a quantum that failed again is tried after twice the quiet time, then four times",
         128,
         {open, "xx", settle, quiet, calm, "xx", settle, quiet, quiet, calm, "xx", settle, quiet + quiet + quiet,
          quiet},
         {{1, 256}, {3, 128}, {5, 256}, {8, 128}, {10, 256}, {13, 128}}},
        {"each quantum counts its own failures",
         128,
         {open, "xx", settle, "xx", settle, quiet, calm, "xx", settle, quiet, quiet, calm, quiet},
         {{1, 256}, {3, 512}, {5, 256}, {7, 512}, {10, 256}, {12, 128}}},
        {"quiet while sound plays counts, and the step down waits for silence",
         128,
         {open, "xx", settle, playing, "pp", "."},
         {{1, 256}, {5, 128}}},
        {"checks without cycles are no quiet",
         128,
         {open, "xx", settle, idle, quiet.substr(1) + "i", "."},
         {{1, 256}, {5, 128}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, int>> expected;
        std::string checks;
        for (std::size_t part = 0; part < c.parts.size(); ++part) {
            checks += c.parts[part];
            for (const auto& [at, to] : c.steps)
                if (at == int(part)) expected.emplace_back(int(checks.size()) - 1, to);
        }
        QuantumSteps steps(c.first);
        CycleFeed feed;
        std::vector<std::pair<int, int>> got;
        for (std::size_t i = 0; i < checks.size(); ++i)
            if (const int to = steps.check(feed.check(checks[i], std::uint64_t(steps.quantum()))))
                got.emplace_back(int(i), to);
        EXPECT_EQ(got, expected) << c.what;
        EXPECT_EQ(steps.quantum(), got.empty() ? c.first : got.back().second) << c.what;
        if (c.heard >= 0) EXPECT_EQ(feed.heard(), std::uint64_t(c.heard)) << c.what;
        EXPECT_EQ(feed.outages(), c.outages) << c.what;
    }
}

// A data thread that cannot keep up (here: 256 resampled voices, more than a
// core renders in real time, at normal priority) misses cycles at any
// quantum: the log tells of the dropouts heard, the stream steps from 256 up
// to the ceiling, each step once in the log, and the server has the last one.
TEST(PipeWireSound, AStreamThatMissesCyclesAsksForALargerQuantumStepByStep) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    if (!mayRunRealTime()) GTEST_SKIP() << "this process may not use real-time scheduling";
    ScopedEnv unset("ZEL_PIPEWIRE_QUANTUM", nullptr);
    expectWithRealTimeRefused(
        [&] {
            auto device = pw.createDevice("zel_pw_a");
            const auto bytes = sine16(44100, 2, 44100, 440.0, 0.001);
            std::vector<std::unique_ptr<SoundBuffer>> voices;
            for (int v = 0; v < Mixer::kMaxVoices; ++v) {
                voices.push_back(loaded(*device, bytes, PcmFormat{2, 44100, 16}));
                voices.back()->play(true);
            }
            device->commit();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (pipewireQuantumOf(*device) < QuantumSteps::kCeiling && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            voices.clear();
            std::string asked;
            for (const std::string& latency : latenciesAskedByThisProcess()) asked += latency;
            std::fprintf(stderr, "asked: %s.\n", asked.c_str());
        },
        // The steps in order, each one told by the misses before it; the
        // dropouts heard on the way at whichever quantum the load made them
        // (a loaded machine may miss cycles without a dropout at first).
        ::testing::AllOf(
            ::testing::ContainsRegex(
                "asks for a quantum of 256 frames.*"
                "missed cycles at a quantum of 256 frames \\([0-9]+ underruns so far\\); its stream now asks for 512.*"
                "missed cycles at a quantum of 512 frames \\([0-9]+ underruns so far\\); its stream now asks for 1024.*"
                "missed cycles at a quantum of 1024 frames \\([0-9]+ underruns so far\\); its stream now asks for "
                "2048.*"
                "asked: 2048/48000\\."),
            ::testing::ContainsRegex(
                "dropped out [0-9]+ times while it played \\([0-9.]+ ms of silence\\) at a quantum "
                "of [0-9]+ frames; [0-9]+ dropouts so far")));
}

// Where a recorded tone (a sine of peak at frame 0 of a 48-frame period)
// begins to be heard, whether what is heard from there is the tone's own
// samples at its level: a start heard late (a cycle the sink took without
// it) rather than a start bent or softened. -1 when it is not.
int phaseHeard(const std::vector<float>& rec, std::size_t first, double peak) {
    for (int phase = 0; phase < 48; ++phase) {
        bool same = true;
        for (std::size_t j = 0; same && j < 24 && 2 * (first + j) < rec.size(); ++j)
            same = std::fabs(rec[2 * (first + j)] - peak * std::sin(2 * M_PI * double(phase + int(j)) / 48.0)) < 0.02;
        if (same) return phase;
    }
    return -1;
}

// An open device that plays nothing, or only silence (a keep-alive buffer
// looping), leaves the graph's cycles: its data thread is no longer woken
// for every quantum. Its next play joins them again and is heard from its
// first sample (a tone that starts at its peak), at its level.
//
// On a loaded machine cycles are lost that the program handed over on time
// (the server's own thread held up: the graph drops them) or, now and then,
// that its data thread missed (its books count those): the tone's start is
// then heard late, still the tone's own samples, or the tone is held short
// with runs of silence in it. Load alone never fails this: such a play is
// said (whose drop it was) and tried again, the device idle again. What
// fails is a start that is not the tone's samples, a tone at another level,
// or a play spoiled every time.
TEST(PipeWireSound, AnIdleDeviceLeavesTheGraphsCyclesAndItsNextPlayIsHeardWhole) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    constexpr int kTries = 6;
    const double level = 0.5 / std::sqrt(2.0);
    for (const bool keepAlive : {false, true}) {
        SCOPED_TRACE(keepAlive ? "a silent buffer loops" : "nothing plays");
        auto device = pw.createDevice("zel_pw_a");
        std::unique_ptr<SoundBuffer> silence;
        if (keepAlive) {
            silence = loaded(*device, std::vector<std::uint8_t>(15000, 0), kStereo48);
            silence->setVolume(-10000);
            silence->play(true);
            device->commit();
        }
        for (int tries = 1;; ++tries) {
            ASSERT_TRUE(
                waitFor([] { return statesOfThisProcessesStreams() == std::vector<std::string>{"idle"}; }, 30000))
                << "the idle stream is still scheduled";
            const std::uint64_t rendered = device->framesRendered();
            MonitorRecording monitor = recordPipeWireSink("zel_pw_a", 2);
            ASSERT_TRUE(monitor.flowing());
            EXPECT_EQ(device->framesRendered(), rendered) << "the idle stream was called while the sink ran";

            const std::uint64_t missedBefore = device->underruns();
            auto tone = loaded(*device, sine16(9600, 2, 48000, 1000.0, 0.5), kStereo48);
            tone->setPosition(12 * 4);  // a quarter period in: at its peak
            tone->play(false);
            device->commit();
            ASSERT_TRUE(waitFor([&] { return tone->status() == 0; }, 10000));
            const std::vector<float> rec = monitor.stopOnceQuiet();
            const std::uint64_t missed = device->underruns() - missedBefore;
            std::size_t first = 0;
            while (first < rec.size() / 2 && std::fabs(rec[2 * first]) <= 0.03f) ++first;
            ASSERT_LT(first, rec.size() / 2) << "the tone was not heard";
            const bool whole = std::fabs(rec[2 * first] - 0.5f) <= 0.02f;
            const int phase = whole ? 0 : phaseHeard(rec, first, 0.5);
            ASSERT_GE(phase, 0) << "the tone's start was cut: heard " << rec[2 * first] << ", not the tone's samples";
            // Of its 0.2 s, 0.15 held: a recorder held from its core on a
            // loaded machine loses a few cycles without a trace (the sound on
            // both sides joined), once 20 ms here; cycles played as silence
            // are cut out of the length.
            const HeldLevel held = heldLevel(rec, 2, 0);
            EXPECT_NEAR(dB(held.level / level), 0.0, 0.5) << "the tone at another level";
            if (whole && double(held.blocks) / 100.0 >= 0.15) break;
            const std::string drop =
                missed == 0 ? "the graph, handed over on time"
                            : "the program's data thread, late for " + std::to_string(missed) + " cycle(s)";
            std::fprintf(stderr,
                         "try %d: %s (start heard from phase %d of 48, %.2f s held, %zu runs of silence); by %s\n",
                         tries, whole ? "held short" : "start cut", phase, double(held.blocks) / 100.0, held.silentRuns,
                         drop.c_str());
            // Spoiled every time is no load: the program loses it.
            ASSERT_LT(tries, kTries) << "every one of " << kTries << " plays was cut";
        }
    }
}

// A file that begins in silence plays from buffers of silence until the
// stream service writes its sound, with no command: a device that idled
// meanwhile renders again, so its cursor moves on and the sound is heard.
TEST(PipeWireSound, SoundWrittenIntoASilentBufferWhileTheDeviceIdlesIsHeard) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    auto device = pw.createDevice("zel_pw_a");
    auto buffer = loaded(*device, std::vector<std::uint8_t>(48000 * 4, 0), kStereo48);
    buffer->play(true);
    device->commit();
    ASSERT_TRUE(waitFor([] { return statesOfThisProcessesStreams() == std::vector<std::string>{"idle"}; }, 30000))
        << "the idle stream is still scheduled";
    MonitorRecording monitor = recordPipeWireSink("zel_pw_a", 2);
    ASSERT_TRUE(monitor.flowing());
    const std::size_t at = buffer->position();
    const auto tone = sine16(48000, 2, 48000, 1000.0, 0.5);
    buffer->write(0, tone.data(), tone.size());
    EXPECT_TRUE(waitFor([&] { return buffer->position() != at; }, 10000)) << "the cursor stayed where the device idled";
    ASSERT_TRUE(rendering(*device));
    buffer->stop();
    device->commit();
    const std::vector<float> rec = monitor.stopOnceQuiet();
    expectHeldAt(rec, 2, 0, 0.5 / std::sqrt(2.0), 0.5, 0.05);
}

TEST(PipeWireSound, BussesOnPairsOneTwoAndFiveSixOfAnEightChannelSinkAreHeardOnThoseChannels) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    expectTwoPairsHeard(pw, "zel_pw_multi", "zel_pw_multi#5-6", 8, 4, [] { return recordPipeWireSink("zel_pw_multi", 8); });
}

// A four-channel sink of named positions (FL FR RL RR): "3-4" on exactly
// channels 3 and 4, "1-2" on 1 only (panned left), at the stereo level.
TEST(PipeWireSound, BussesOnPairsOneTwoAndThreeFourOfAFourChannelSinkAreHeardOnThoseChannels) {
    PipeWireSystem pw;
    ZEL_REQUIRE_SERVER(serverLists(pw), "the PipeWire test server");
    expectTwoPairsHeard(pw, "zel_pw_quad", "zel_pw_quad#3-4", 4, 2,
                        [] { return recordPipeWireSink("zel_pw_quad", 4, {"FL", "FR", "RL", "RR"}); });
}

// The channel positions of a sink's playback ports, in port order ("FL",
// "AUX0", "UNK", ...); with monitorNames, the names of its monitor ports.
QStringList pipewireSinkPositions(const std::string& remote, const QString& sink, bool monitorNames = false) {
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PIPEWIRE_REMOTE", QString::fromStdString(remote));
    dump.setProcessEnvironment(env);
    dump.start("pw-dump", {});
    if (!dump.waitForFinished(10000)) return {};
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    int node = -1;
    for (const QJsonValue& o : objects) {
        const QJsonObject props = o["info"]["props"].toObject();
        if (o["type"].toString().endsWith("Node") && props["node.name"].toString() == sink) node = o["id"].toInt();
    }
    std::map<int, QString> byPort;
    for (const QJsonValue& o : objects) {
        const QJsonObject props = o["info"]["props"].toObject();
        if (o["type"].toString().endsWith("Port") && props["node.id"].toInt() == node &&
            props["port.direction"].toString() == (monitorNames ? "out" : "in"))
            byPort[props["port.id"].toInt()] = props[monitorNames ? "port.name" : "audio.channel"].toString();
    }
    QStringList positions;
    for (const auto& [id, channel] : byPort) positions << channel;
    return positions;
}

// A recorder of a sink's channels taken port by port: its n-th channel is
// the sink's n-th monitor port, linked by hand (linkPortByPort), whatever
// the positions. A recorder given the sink's own positions would do the
// same, but its conversion drops unnamed (AUX) channels beside named ones.
MonitorRecording recordPipeWireSinkPortByPort(const QString& sink, int channels, const std::string& remote) {
    QStringList map;
    for (int c = 0; c < channels; ++c) map << "AUX" + QString::number(c);
    return MonitorRecording(
        "env",
        {"PIPEWIRE_REMOTE=" + QString::fromStdString(remote), "pw-record", "--target", sink, "-P",
         "{ stream.capture.sink=true stream.dont-remix=true node.autoconnect=false node.name=zel_rec_" + sink + " }",
         "--rate", "48000", "--channels", QString::number(channels), "--channel-map", map.join(','), "--format", "f32",
         "--latency", "10ms", "-"},
        channels);
}

bool linkPortByPort(const std::string& remote, const QString& sink, int channels) {
    QStringList ports;
    if (!waitFor([&] { return (ports = pipewireSinkPositions(remote, sink, true)).size() == channels; }, 10000))
        return false;
    for (int c = 0; c < channels; ++c) {
        const bool linked = waitFor(
            [&] {
                QProcess link;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("PIPEWIRE_REMOTE", QString::fromStdString(remote));
                link.setProcessEnvironment(env);
                link.start("pw-link",
                           {sink + ":" + ports[c], QStringLiteral("zel_rec_%1:input_AUX%2").arg(sink).arg(c)});
                return link.waitForFinished(5000) && link.exitStatus() == QProcess::NormalExit && link.exitCode() == 0;
            },
            10000);
        if (!linked) return false;
    }
    return true;
}

// Whatever the positions of a sink's channels (none given, the server's
// own default; the four- and eight-channel default maps of PulseAudio, the
// latter naming six positions and leaving two unnamed; a pro-audio
// interface's AUX0, AUX1, ...), pair n plays on the sink's own n-th and n+1-th channels
// at the stereo level, remixed onto no other (recorded port by port).
TEST(PipeWireSound, EachPairPlaysOnItsOwnChannelsWhateverTheSinksPositions) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPipeWire(), "pipewire");
    const struct {
        const char* name;
        int channels;
        const char* positions;  // empty: none given
        int first;
    } cases[] = {
        {"zel_t4", 4, "", 2},
        {"zel_t8", 8, "", 6},
        {"zel_t4pa", 4, "FL FC FR RC", 2},
        {"zel_t4aux", 4, "AUX0 AUX1 AUX2 AUX3", 2},
        {"zel_t8aux", 8, "AUX0 AUX1 AUX2 AUX3 AUX4 AUX5 AUX6 AUX7", 4},
        {"zel_t8mix", 8, "FL FLC FC FR FRC RC AUX0 AUX1", 6},
    };
    for (const auto& c : cases) {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PIPEWIRE_REMOTE", QString::fromStdString(server.address()));
        cli.setProcessEnvironment(env);
        const QString position = *c.positions ? QStringLiteral(" audio.position=[ %1 ]").arg(c.positions) : QString();
        cli.start("pw-cli",
                  {"create-node", "adapter",
                   QStringLiteral("{ factory.name=support.null-audio-sink node.name=%1 media.class=Audio/Sink "
                                  "audio.rate=48000 audio.channels=%2%3 object.linger=true "
                                  "adapter.auto-port-config={ mode=dsp monitor=true position=preserve } }")
                       .arg(c.name)
                       .arg(c.channels)
                       .arg(position)});
        ASSERT_TRUE(cli.waitForFinished(10000));
    }
    PipeWireSystem pw(server.address());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pair =
            std::string(c.name) + "#" + std::to_string(c.first + 1) + "-" + std::to_string(c.first + 2);
        ASSERT_TRUE(waitFor(
            [&] {
                for (const DeviceInfo& d : pw.enumerate())
                    if (d.identity == pair) return true;
                return false;
            },
            10000));
        QStringList positions;
        ASSERT_TRUE(waitFor(
            [&] { return (positions = pipewireSinkPositions(server.address(), c.name)).size() == c.channels; }, 10000))
            << positions.join(' ').toStdString();
        expectTwoPairsHeard(
            pw, c.name, pair, c.channels, c.first,
            [&] { return recordPipeWireSinkPortByPort(c.name, c.channels, server.address()); },
            [&] { return linkPortByPort(server.address(), c.name, c.channels); });
    }
}

TEST(PipeWireSound, AKilledServerLeavesTheDeviceLostAndItCanBeOpenedAgain) {
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startPipeWire(), "pipewire");
    PipeWireSystem pw(server.address());
    ASSERT_TRUE(waitFor([&] { return !pw.enumerate().empty(); }, 10000));
    auto device = pw.createDevice("zel_pw_a");
    auto tone = loopingTone(*device);
    ASSERT_TRUE(rendering(*device));

    server.kill();
    ASSERT_TRUE(waitFor([&] { return device->lost(); }, 10000));
    EXPECT_EQ(tone->status(), 0);
    EXPECT_THROW(device->createBuffer(100, PcmFormat{2, 48000, 16}), SoundError);
    EXPECT_TRUE(pw.enumerate().empty());
    EXPECT_TRUE(pw.detachedEnumeration()().empty());
    tone.reset();
    device.reset();

    // Back on the same socket: listed to a watcher once it links streams, and the device opens again.
    ASSERT_TRUE(server.startPipeWire());
    ASSERT_TRUE(waitFor([&] { return !pw.detachedEnumeration()().empty(); }, 10000));
    auto reopened = pw.createDevice("zel_pw_a");
    EXPECT_FALSE(reopened->lost());
    const auto again = loopingTone(*reopened);
    EXPECT_TRUE(rendering(*reopened));
}

TEST(SoundBackendChoice, TheFirstServerThatAnswersPipeWireThenPulseAudioThenJack) {
    JackTurn turn;  // it opens JACK clients (see JackTurn)
    const zel::test::UseRuleKept useRule;
    // The choice is of which server answers, not of how fast: the program's
    // second for an answer, which a loaded machine's JACK server can miss,
    // is the servers' patience here.
    ScopedEnv deadline("ZEL_SOUND_DEADLINE_MS", std::to_string(kServerPatienceMs).c_str());
    ZEL_REQUIRE_SERVER(
        pipewireAnswers() && serverLists(*createSoundSystem("pulse")) && serverLists(*createSoundSystem("jack")),
        "every sound test server");
    const char* nowhere = "/nonexistent/zel/socket";
    const std::string pulseServer = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    struct Case {
        bool pipewire, pulse;
        const char* backend;  // what an empty name chooses
        const char* forced;   // ZEL_SOUND_BACKEND, or nullptr
    };
    const Case cases[] = {
        {true, true, "pipewire", nullptr}, {false, true, "pulse", nullptr}, {false, false, "jack", nullptr},
        {true, true, "pulse", "pulse"},    {true, true, "jack", "jack"},    {false, true, "pipewire", "pipewire"},
    };
    for (const Case& c : cases) {
        ScopedEnv pw("PIPEWIRE_REMOTE", c.pipewire ? std::getenv("PIPEWIRE_REMOTE") : nowhere);
        ScopedEnv pulse("PULSE_SERVER", c.pulse ? pulseServer.c_str() : (std::string("unix:") + nowhere).c_str());
        ScopedEnv forced("ZEL_SOUND_BACKEND", c.forced);
        std::string chosen = createSoundSystem()->backendName();
        // JACK is chosen only where it lists its devices within the deadline,
        // which the test's JACK server can miss once on a loaded machine: the
        // choice is asked again a few times, and a program that never
        // chooses it still fails.
        for (int again = 0; !c.forced && chosen != c.backend && std::string(c.backend) == "jack" && again < 4; ++again)
            chosen = createSoundSystem()->backendName();
        EXPECT_EQ(chosen, c.backend) << (c.forced ? c.forced : "(none)");
    }
}

}  // namespace
}  // namespace zel::sound
