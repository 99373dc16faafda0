// As an operator would: a show of three cues with wave files, each fired on
// the engine as a GO fires it, and the sound taken from the PulseAudio null
// sink's monitor; and a show whose second buss's sound server (PulseAudio,
// PipeWire or JACK) dies and is started again.

#include "audio/engine/showsound.h"
#include "audio/engine/wavestream.h"
#include "core/positions.h"
#include "cues/showbuilder.h"
#include "fakes/zel.h"
#include "platform/jackserver.h"
#include "platform/sound/jacksound.h"
#include "platform/sound/pipewiresound.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/servertest.h"
#include "platform/sound/soundtest.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <jack/jack.h>
#include <unistd.h>

namespace zel::test {
namespace {

using namespace zel::sound::test;

class PulseShowTest : public ShowSoundTest {
protected:
    // A member, so the engine's devices are closed (at tear-down) while the
    // server still runs, and only then is it stopped.
    PrivateServer server_;
};

TEST_F(PulseShowTest, ThreeCuesOfWaveFilesAreHeardOnTheDevice) {
    // A server of its own: the recording hears this show and no other
    // test's sound on a shared sink.
    ZEL_REQUIRE_SERVER(server_.startPulse(), "pulseaudio");
    auto pulse = std::make_unique<sound::PulseSystem>(server_.address());
    ASSERT_TRUE(waitFor([&] { return !pulse->enumerate().empty(); }, 10000));
    platform().setSound(std::move(pulse));
    ZelDSound::initDirectSound();
    ASSERT_TRUE(ZelDSound::dsAvailable());
    const std::string sink = ZelDSound::state().dsDevices.at(1)->info().identity;
    ASSERT_EQ(sink, "zel_private");

    QTemporaryDir dir;
    Show& s = show();
    const int16_t c1 = appendCue(s, "1.00", "Birds");
    const int16_t c2 = appendCue(s, "2.00", "Bell");
    const int16_t c3 = appendCue(s, "3.00", "Silence");
    for (int16_t c : {c1, c2, c3}) cue(s, c).wavRow = takeWavRow(s);
    WavEvent& birds = s.wavEvents.edit(1, cue(s, c1).wavRow);
    birds.title = "birds.wav", birds.path = toneFile(dir, "birds.wav", 440, 3);
    WavEvent& bell = s.wavEvents.edit(2, cue(s, c2).wavRow);
    bell.title = "bell.wav", bell.path = toneFile(dir, "bell.wav", 1000, 3);
    s.wavEvents.edit(1, cue(s, c3).wavRow).action = kWavStop;
    s.wavEvents.edit(2, cue(s, c3).wavRow).action = kWavStop;
    waveEngine();

    QProcess parec;
    parec.start("parec",
                {"-s", QString::fromStdString(server_.address()), "-d", QString::fromStdString(sink) + ".monitor",
                 "--raw", "--format=float32le", "--rate=48000", "--channels=2", "--latency-msec=20"});
    ASSERT_TRUE(parec.waitForStarted(10000));
    // An idle null sink renders far ahead in one block, and a new recorder
    // only hears the sink once that block is through: wait until it delivers.
    QElapsedTimer waited;
    waited.start();
    while (parec.bytesAvailable() < 48000 * 8 / 10 && waited.elapsed() < 5000) live(50);
    ASSERT_GE(parec.bytesAvailable(), 48000 * 8 / 10) << "the recorder delivered nothing";
    live(200);
    go(c1);  // birds
    live(1200);
    go(c2);  // and the bell
    live(1200);
    go(c3);  // both stop
    EXPECT_FALSE(wavePlayers().playerActive[1]);
    EXPECT_FALSE(wavePlayers().playerActive[2]);
    live(600);
    parec.terminate();
    ASSERT_TRUE(parec.waitForFinished(10000));
    const QByteArray raw = parec.readAllStandardOutput();
    std::vector<float> rec(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(rec.data(), raw.constData(), rec.size() * sizeof(float));
    const std::size_t frames = rec.size() / 2;
    ASSERT_GT(frames, 48000u);

    // Windows of 100 ms: the loudest holds both tones, a quieter run holds
    // one, and the end is silent once the third cue has stopped them.
    std::vector<double> levels;
    for (std::size_t f = 0; f + 4800 <= frames; f += 4800) levels.push_back(rms(rec, 0, f, f + 4800));
    const double one = 0.3 / std::sqrt(2.0), both = 0.3;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    EXPECT_NEAR(dB(loudest / both), 0.0, 1.0);
    const auto alone =
        std::count_if(levels.begin(), levels.end(), [&](double l) { return std::fabs(dB(l / one)) < 1.0; });
    QStringList shown;
    for (double l : levels) shown << QString::number(dB(l / one), 'f', 1);
    EXPECT_GE(alone, 5) << "levels (dB against one tone): " << shown.join(' ').toStdString();
    EXPECT_LT(levels.back(), 1e-4);
    EXPECT_LT(levels[levels.size() - 2], 1e-4);
}

// Devices of two servers as one system: busses on the test servers'
// PulseAudio stay, busses on a private server may lose it. Identities of the
// two never clash (sinks of the test server, the private sink or JACK's
// "system"): a device is opened on the server that lists it.
class TwoServers : public sound::SoundSystem {
public:
    TwoServers(std::unique_ptr<sound::SoundSystem> stays, std::unique_ptr<sound::SoundSystem> dies)
        : stays_(std::move(stays)), dies_(std::move(dies)) {}
    std::string backendName() const override { return "two servers"; }
    std::vector<sound::DeviceInfo> enumerate() override { return join(stays_->enumerate(), dies_->enumerate()); }
    std::unique_ptr<sound::SoundDevice> createDevice(const std::string& identity) override {
        for (const sound::DeviceInfo& d : dies_->enumerate())
            if (d.identity == identity) return dies_->createDevice(identity);
        return stays_->createDevice(identity);
    }
    std::function<std::vector<sound::DeviceInfo>()> detachedEnumeration() const override {
        auto a = stays_->detachedEnumeration(), b = dies_->detachedEnumeration();
        if (!a || !b) return {};
        return [a, b] { return join(a(), b()); };
    }

private:
    static std::vector<sound::DeviceInfo> join(std::vector<sound::DeviceInfo> a,
                                               const std::vector<sound::DeviceInfo>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    std::unique_ptr<sound::SoundSystem> stays_, dies_;
};

// The kind of the private server that dies: "pulse", "pipewire" or "jack".
class LostServerTest : public PulseShowTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Only the JACK row opens JACK clients: the others, holding the machine's
    // turn, waited for other runs' JACK tests for minutes for nothing.
    LostServerTest() {
        if (GetParam() == "jack") turn.emplace();
    }
    std::optional<JackTurn> turn;  // see JackTurn
    // Starts the private server (on the same folder or name when called again).
    bool startServer() {
        if (GetParam() == "pulse") return server_.startPulse();
        if (GetParam() == "pipewire") return server_.startPipeWire();
        // A name of this test process's own: two runs never share JACK's registry entries.
        return server_.startJack("zeltest-lost-" + std::to_string(getpid()));
    }
    std::unique_ptr<sound::SoundSystem> privateSystem() {
        if (GetParam() == "pulse") return std::make_unique<sound::PulseSystem>(server_.address());
        if (GetParam() == "pipewire") return std::make_unique<sound::PipeWireSystem>(server_.address());
        return std::make_unique<sound::JackSystem>(server_.address());
    }
};

TEST_P(LostServerTest, ADeadServerIsReportedOnceOtherBussesPlayOnAndItsBussPlaysAgainOnceItIsBack) {
    auto stays = std::make_unique<sound::PulseSystem>();
    ZEL_REQUIRE_SERVER(!stays->enumerate().empty(), "the PulseAudio test server");
    ZEL_REQUIRE_SERVER(startServer(), GetParam());
    auto dies = privateSystem();
    std::vector<sound::DeviceInfo> own;
    ASSERT_TRUE(waitFor([&] { return !(own = dies->enumerate()).empty(); }, kServerPatienceMs));
    platform().setSound(std::make_unique<TwoServers>(std::move(stays), std::move(dies)));
    ZelDSound::initDirectSound();
    ASSERT_TRUE(ZelDSound::dsAvailable());
    BussEntry a, b;
    a.deviceName = "Zel Null A", a.deviceIndex = 1;
    b.deviceName = QString::fromStdString(own[0].description), b.deviceIndex = 3;
    show().newBussTable = bussTable({a, b});
    ASSERT_EQ(ZelDSound::reInitSoundDevices(), -1);
    show().bussTable = show().newBussTable;
    ASSERT_EQ(ZelDSound::state().dsDevices.at(2)->info().identity, own[0].identity);

    QTemporaryDir dir;
    Show& s = show();
    std::vector<int16_t> cues;
    for (const char* n : {"1.00", "2.00", "3.00"}) {
        cues.push_back(appendCue(s, n, "Cue"));
        cue(s, cues.back()).wavRow = takeWavRow(s);
    }
    const QString tone = toneFile(dir, "tone.wav", 440, 3);
    auto put = [&](int16_t c, int p, int buss) {
        WavEvent& e = s.wavEvents.edit(p, cue(s, c).wavRow);
        e.title = "tone.wav", e.path = tone, e.output = int16_t(buss - 1);
        e.loop = true;
    };
    put(cues[0], 1, 1), put(cues[0], 2, 2);
    put(cues[1], 3, 2), put(cues[1], 4, 1);
    put(cues[2], 5, 2);
    waveEngine();
    // A player plays while its buffer's cursor moves on the server (a null
    // sink may take its audio in blocks of a second or more).
    auto moving = [&](int p) {
        const std::size_t before = ZelDSound::playerBuffer(p).position();
        QElapsedTimer waited;
        waited.start();
        while (ZelDSound::playerBuffer(p).position() == before && waited.elapsed() < kServerPatienceMs) live(30);
        return wavePlayers().playerActive[std::size_t(p)] && ZelDSound::playerBuffer(p).position() != before;
    };

    go(cues[0]);
    live(300);
    ASSERT_TRUE(moving(1));
    ASSERT_TRUE(moving(2));

    longestStepMs = 0;
    server_.kill();
    QElapsedTimer t;
    t.start();
    while (prompter().notices().empty() && t.elapsed() < kServerPatienceMs) live(30);
    ASSERT_EQ(prompter().notices().size(), 1u);
    EXPECT_TRUE(prompter().boxes().empty());
    const QString text = prompter().notices()[0].text;
    EXPECT_TRUE(text.contains("Buss 2 (\"" + QString::fromStdString(own[0].description) + "\")")) << text.toStdString();
    EXPECT_FALSE(wavePlayers().playerActive[2]);
    EXPECT_TRUE(moving(1));

    // GO during the outage: buss 1 plays, buss 2 stays silent, nothing more is put up.
    go(cues[1]);
    live(300);
    EXPECT_FALSE(wavePlayers().playerActive[3]);
    EXPECT_TRUE(moving(4));
    EXPECT_TRUE(moving(1));
    EXPECT_EQ(prompter().notices().size(), 1u);

    // Looking for the server while it is gone never held the UI thread.
    EXPECT_LT(longestStepMs, 1000);
    ASSERT_TRUE(startServer());
    t.restart();
    while (ZelDSound::bussLost(2) && t.elapsed() < kServerPatienceMs) live(30);
    ASSERT_FALSE(ZelDSound::bussLost(2)) << "buss 2 was not opened again";
    go(cues[2]);
    live(300);
    EXPECT_TRUE(moving(5));
    EXPECT_TRUE(moving(4));
    EXPECT_EQ(prompter().notices().size(), 1u);
}

// A show opened while its busses' server is not running yet (a desktop's
// server that starts after the program, as at a login): it is waited for
// with the one notice and no box, whatever the server; once it runs, the
// show's busses are set up again as when a show is read, and find their
// device: no re-mapper.
TEST_P(LostServerTest, AShowOpenedBeforeItsServerRunsWaitsForItWithoutABoxAndFindsItsDevices) {
    fakes.use<IZel>();
    ZEL_REQUIRE_SERVER(startServer(), GetParam());
    std::vector<sound::DeviceInfo> own;
    {
        auto listing = privateSystem();
        ASSERT_TRUE(waitFor([&] { return !(own = listing->enumerate()).empty(); }, kServerPatienceMs));
    }
    server_.terminate();
    // As the program runs its servers: each call bounded on a thread of its own.
    platform().setSound(sound::withDeadline(privateSystem(), sound::soundDeadline()));
    BussEntry buss;
    buss.deviceName = QString::fromStdString(own[0].description), buss.deviceIndex = 1;
    show().newBussTable = bussTable({buss});
    waveEngine();  // its device watch looks for the server

    EXPECT_EQ(ZelDSound::reInitSoundDevices(), 0);
    EXPECT_FALSE(ZelDSound::serverAnswered()) << "a server not running yet is taken for a machine without the device";
    const auto awaited = [&] {
        const auto standing = prompter().standingNotices();
        return std::any_of(standing.begin(), standing.end(), [](const PromptRecord& n) { return n.title == "Sound"; });
    };
    EXPECT_TRUE(awaited());

    ASSERT_TRUE(startServer());
    QElapsedTimer t;
    t.start();
    while (!calls().contains("Zel.reInitDS") && t.elapsed() < 2 * kServerPatienceMs) live(30);
    ASSERT_TRUE(calls().contains("Zel.reInitDS")) << "the show's busses were not set up again";
    // What the main window's set-up of a read show then finds, in its
    // order: the busses' device, on a server that answered that look.
    EXPECT_EQ(ZelDSound::countMissingDevices(), -1);
    EXPECT_TRUE(ZelDSound::serverAnswered());
    EXPECT_EQ(ZelDSound::reInitSoundDevices(), -1);
    EXPECT_FALSE(awaited());
    EXPECT_TRUE(prompter().boxes().empty());
}

// A JACK client of the program's that stops running while its server runs
// on (libjack closed it under the program, or it is listed but run no more)
// tells the program nothing: its cycles are watched. It counts as lost as a
// device whose server died: logged, the notice, its players end, so the
// Settings window opens again, and it is opened again by itself.
enum class Stop { Close, Deactivate };

// The program's sound clients stop as libjack or the server can stop a
// client under the program, which is told nothing of it: closed (the server
// no longer lists it), or deactivated (listed, but no longer run). Each is
// stopped once, inside a use of its generation.
void stopSoundClients(Stop how) {
    for (const auto& [name, handle] : jack::openClients()) {
        if (name != "zel" && (name.rfind("zel-", 0) != 0 || name.rfind("zel-enum-", 0) == 0)) continue;
        if (how == Stop::Close) {
            jack::closeBehindTheOwner(name);
        } else {
            const jack::Use use(jack::generation());
            if (use) jack_deactivate(handle);
        }
    }
}

class StoppedClientTest : public PulseShowTest, public ::testing::WithParamInterface<Stop> {
protected:
    JackTurn turn;  // see JackTurn
};

TEST_P(StoppedClientTest, IsReportedLostItsPlayersEndAndItIsOpenedAgain) {
    // As a show runs it: a synchronous server waits for the cycles of a
    // client closed behind its owner, and on a loaded machine was seen to
    // stop its driver for good then ("Driver is not running"), letting no
    // client open again, the program's as little as any.
    server_.asynchronous = true;
    ZEL_REQUIRE_SERVER(server_.startJack("zeltest-stopped-" + std::to_string(getpid())), "jack");
    auto jack = std::make_unique<sound::JackSystem>(server_.address());
    std::vector<sound::DeviceInfo> own;
    ASSERT_TRUE(waitFor([&] { return !(own = jack->enumerate()).empty(); }, kServerPatienceMs));
    platform().setSound(std::move(jack));
    platform().watchJackServers();
    ZelDSound::initDirectSound();
    ASSERT_TRUE(ZelDSound::dsAvailable());

    QTemporaryDir dir;
    Show& s = show();
    const int16_t c = appendCue(s, "1.00", "Cue");
    cue(s, c).wavRow = takeWavRow(s);
    WavEvent& e = s.wavEvents.edit(1, cue(s, c).wavRow);
    e.title = "tone.wav", e.path = toneFile(dir, "tone.wav", 440, 3), e.loop = true;
    waveEngine();
    const auto moving = [&] {
        const std::size_t before = ZelDSound::playerBuffer(1).position();
        QElapsedTimer waited;
        waited.start();
        while (ZelDSound::playerBuffer(1).position() == before && waited.elapsed() < kServerPatienceMs) live(30);
        return wavePlayers().playerActive[1] && ZelDSound::playerBuffer(1).position() != before;
    };
    go(c);
    ASSERT_TRUE(moving());
    ASSERT_TRUE(ZelDSound::anyPlayerPlaying());

    stopSoundClients(GetParam());
    QElapsedTimer t;
    t.start();
    while (prompter().notices().empty() && t.elapsed() < kServerPatienceMs) live(30);
    ASSERT_EQ(prompter().notices().size(), 1u) << "the stopped client was not reported";
    EXPECT_TRUE(prompter().notices()[0].text.contains("Buss 1")) << prompter().notices()[0].text.toStdString();
    EXPECT_FALSE(wavePlayers().playerActive[1]);
    EXPECT_FALSE(ZelDSound::anyPlayerPlaying()) << "the Settings window would be refused";

    t.restart();
    while (ZelDSound::bussLost(1) && t.elapsed() < kServerPatienceMs) live(30);
    ASSERT_FALSE(ZelDSound::bussLost(1)) << "the device was not opened again";
    go(c);
    EXPECT_TRUE(moving());
}

INSTANTIATE_TEST_SUITE_P(Ways, StoppedClientTest, ::testing::Values(Stop::Close, Stop::Deactivate),
                         [](const auto& info) { return info.param == Stop::Close ? "Closed" : "NoLongerRun"; });

INSTANTIATE_TEST_SUITE_P(Servers, LostServerTest, ::testing::Values("pulse", "pipewire", "jack"), [](const auto& info) {
    return info.param == "pulse" ? "Pulse" : info.param == "pipewire" ? "PipeWire" : "Jack";
});

// A PulseAudio or PipeWire server of the test's own that stands still
// (SIGSTOP) while the show runs, and goes on again (SIGCONT); its output idle
// or already playing another cue when the GO is given.
struct StillCase {
    const char* server;  // "pulse" or "pipewire"
    bool busy;
    friend std::ostream& operator<<(std::ostream& o, const StillCase& c) {
        return o << c.server << (c.busy ? ", output playing" : ", output idle");
    }
};

class StillServerTest : public PulseShowTest, public ::testing::WithParamInterface<StillCase> {
protected:
    // Real time passes, the engine's timers ticking along, until done (false: not within ms).
    bool liveUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > ms) return false;
            live(20);
        }
        return true;
    }
    static bool isStillNotice(const PromptRecord& n) {
        return n.title == "Sound and MIDI" && n.text.startsWith(QStringLiteral("The sound server ("));
    }
    bool stillNoticed() {
        const auto standing = prompter().standingNotices();
        return std::any_of(standing.begin(), standing.end(), isStillNotice);
    }
};

TEST_P(StillServerTest, AStillServerIsNoticedAndTakenDownOnceItRunsAndAGoGivenMeanwhileIsNotHeardLate) {
    const bool pulse = GetParam().server == std::string("pulse");
    const bool busy = GetParam().busy;
    ZEL_REQUIRE_SERVER(pulse ? server_.startPulse() : server_.startPipeWire(), GetParam().server);
    std::unique_ptr<sound::SoundSystem> system;
    if (pulse) system = std::make_unique<sound::PulseSystem>(server_.address());
    else system = std::make_unique<sound::PipeWireSystem>(server_.address());
    ASSERT_TRUE(waitFor([&] { return !system->enumerate().empty(); }, kServerPatienceMs));
    platform().setSound(std::move(system));
    ZelDSound::initDirectSound();
    ASSERT_TRUE(ZelDSound::dsAvailable());
    const QString sink = QString::fromStdString(ZelDSound::state().dsDevices.at(1)->info().identity);

    // The cue given during the stop sounds on the right only, the one
    // already playing on the left only: the recording tells them apart.
    QTemporaryDir dir;
    Show& s = show();
    const int16_t wind = appendCue(s, "3.00", "Wind");
    cue(s, wind).wavRow = takeWavRow(s);
    WavEvent& windEvent = s.wavEvents.edit(2, cue(s, wind).wavRow);
    windEvent.title = "wind.wav", windEvent.path = toneFile(dir, "wind.wav", 300, 3);
    windEvent.loop = true, windEvent.pan = -100;
    const int16_t c = appendCue(s, "4.00", "Rain");
    cue(s, c).wavRow = takeWavRow(s);
    WavEvent& rain = s.wavEvents.edit(1, cue(s, c).wavRow);
    rain.title = "rain.wav", rain.path = toneFile(dir, "rain.wav", 440, 3), rain.pan = 100;
    waveEngine();
    MonitorRecording recording = pulse ? recordPulseMonitor(sink + ".monitor", 2, server_.address())
                                       : recordPipeWireSink(sink, 2, {}, server_.address());
    ASSERT_TRUE(recording.flowing());
    const sound::SoundDevice& device = *ZelDSound::state().dsDevices.at(1);
    if (busy) {
        go(wind);
        // Playing once its cursor moves on the server.
        const std::size_t before = ZelDSound::playerBuffer(2).position();
        ASSERT_TRUE(liveUntil([&] { return ZelDSound::playerBuffer(2).position() != before; }, kServerPatienceMs));
    } else {
        // An idle device runs no cycles by design: none are due from it.
        EXPECT_TRUE(liveUntil([&] { return !device.standsStill(sound::DeviceCore::monotonicNs(), 0); }, 30000));
    }
    const auto raised = prompter().notices();
    EXPECT_FALSE(std::any_of(raised.begin(), raised.end(), isStillNotice)) << "raised while the server ran";

    {
        StoppedServer stopped(server_, 60000);
        go(c);  // while the server stands still
        EXPECT_TRUE(liveUntil([&] { return stillNoticed(); }, 30000));
        // The start given up: the player shows stopped, and the notice names the cue.
        EXPECT_TRUE(liveUntil([&] { return !wavePlayers().playerActive[1]; }, 30000));
        const auto notices = prompter().standingNotices();
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const PromptRecord& n) {
            return n.text.startsWith(QStringLiteral("Cue 4.00 (\"Rain\"): its sound could not start in time"));
        }));
        // Nothing is due from the device any less while its server stands still.
        EXPECT_TRUE(stillNoticed());
        stopped.resume();
        EXPECT_FALSE(stopped.resumedByDeadline());
    }
    // Going on again: the notice is taken down, and nothing of the cue is heard.
    EXPECT_TRUE(liveUntil([&] { return !stillNoticed(); }, 30000));
    EXPECT_FALSE(wavePlayers().playerActive[1]);
    EXPECT_EQ(wavePlayers().playerActive[2], busy);
    ASSERT_TRUE(recording.recordFor(1500));
    const std::vector<float> heard = recording.stop();
    ASSERT_FALSE(heard.empty());
    float left = 0, right = 0;
    int rightFrames = 0;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
        left = std::max(left, std::fabs(heard[i]));
        right = std::max(right, std::fabs(heard[i + 1]));
        if (std::fabs(heard[i + 1]) >= 1e-3f) ++rightFrames;
    }
    EXPECT_EQ(rightFrames, 0) << "the GO given while the server stood still was heard late: " << rightFrames
                              << " frames of it";
    if (busy) EXPECT_GT(left, 0.1f) << "the cue that was playing was not heard";
}

INSTANTIATE_TEST_SUITE_P(Servers, StillServerTest,
                         ::testing::Values(StillCase{"pulse", false}, StillCase{"pulse", true},
                                           StillCase{"pipewire", false}, StillCase{"pipewire", true}),
                         [](const auto& info) {
                             return std::string(info.param.server == std::string("pulse") ? "Pulse" : "PipeWire") +
                                    (info.param.busy ? "OutputPlaying" : "OutputIdle");
                         });

}  // namespace
}  // namespace zel::test
