// The JACK backend against the test server's dummy driver. A JACK client of
// the test is the device: it records what the buss plays into its ports.

#include "platform/jackownclient.h"
#include "platform/jackwatch.h"
#include "platform/midi/jackmidi.h"
#include "platform/testprompter.h"
#include "platform/virtualtime.h"
#include "platform/sound/jacksound.h"
#include "platform/midi/midisink.h"
#include "platform/sound/monitor.h"
#include "platform/sound/servertest.h"
#include "support/activelog.h"
#include "platform/sound/soundtest.h"

#include <jack/jack.h>
#include <jack/thread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <optional>
#include <pthread.h>
#include <future>
#include <thread>
#include <mutex>
#include <dirent.h>
#include <fstream>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::sound {
namespace {

using namespace zel::sound::test;

// Records its input ports (two, or as many as asked) into preallocated memory
// from its process callback, from the first frame in which any port is not
// silent: on a loaded machine opening and connecting the program's clients
// can take longer than the memory holds, and silence recorded before the
// sound would leave no room for it.
class Recorder {
public:
    explicit Recorder(const std::string& name, int ports = 2, std::size_t capacity = 48000 * 4, const std::string& server = {})
        : in_(static_cast<std::size_t>(ports)), channels_(static_cast<std::size_t>(ports), std::vector<float>(capacity)) {
        client_ = own_.open(name, server);
        if (!client_) return;
        for (std::size_t p = 0; p < in_.size(); ++p)
            in_[p] = jack_port_register(client_, ("in_" + std::to_string(p + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsInput, 0);
        own_.onProcess(&Recorder::process, this);
        jack_activate(client_);
    }
    ~Recorder() { own_.close(); }
    bool ok() const { return client_ != nullptr; }
    std::string name() const { return jack_get_client_name(client_); }
    void start() { recording_.store(true); }
    void stop() { recording_.store(false); }
    std::size_t frames() const { return count_.load(); }
    const std::vector<float>& left() const { return channels_[0]; }
    const std::vector<float>& right() const { return channels_[1]; }
    // Every port's frames so far, interleaved.
    std::vector<float> interleaved() const {
        std::vector<float> out;
        for (std::size_t f = 0; f < frames(); ++f)
            for (const auto& c : channels_) out.push_back(c[f]);
        return out;
    }

private:
    static int process(jack_nframes_t n, void* self) {
        auto* r = static_cast<Recorder*>(self);
        if (!r->recording_.load()) return 0;
        const std::size_t from = r->count_.load();
        jack_nframes_t first = 0;
        if (from == 0) {
            first = n;
            for (std::size_t p = 0; p < r->in_.size(); ++p) {
                const auto* in = static_cast<const float*>(jack_port_get_buffer(r->in_[p], n));
                for (jack_nframes_t i = 0; i < first; ++i)
                    if (in[i] != 0.0f) first = i;
            }
        }
        std::size_t at = from;
        for (std::size_t p = 0; p < r->in_.size(); ++p) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(r->in_[p], n));
            std::vector<float>& to = r->channels_[p];
            at = from;
            for (jack_nframes_t i = first; i < n && at < to.size(); ++i, ++at) to[at] = in[i];
        }
        r->count_.store(at);
        return 0;
    }
    zel::test::OwnJackClient own_;
    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> in_;
    std::vector<std::vector<float>> channels_;
    std::atomic<bool> recording_{false};
    std::atomic<std::size_t> count_{0};
};

// Every test holds the machine's turn for JACK tests (see JackTurn).
class JackSound : public ::testing::Test {
protected:
    JackTurn turn;
    zel::test::UseRuleKept useRule;
};

std::size_t onset(const std::vector<float>& x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(x[i]) > 0.01f) return i;
    return n;
}

TEST_F(JackSound, EnumerationListsPlaybackClientsPhysicalFirst) {
    JackSystem jack;
    ZEL_REQUIRE_SERVER(serverLists(jack), "the JACK test server");
    auto list = jack.enumerate();
    EXPECT_EQ(list[0].identity, "system");
    EXPECT_EQ(list[0].description, "system");
    Recorder rec("zeltest-enum-" + std::to_string(getpid()));
    ASSERT_TRUE(rec.ok());
    list = jack.enumerate();
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const DeviceInfo& d) { return d.identity == rec.name(); }));
    EXPECT_EQ(list[0].identity, "system");
}

TEST_F(JackSound, BussesOnPairsOneTwoAndFiveSixOfAnEightPortClientAreHeardOnThosePorts) {
    JackSystem jack;
    ZEL_REQUIRE_SERVER(serverLists(jack), "the JACK test server");
    Recorder rec("zeltest-pairs-" + std::to_string(getpid()), 8);
    ASSERT_TRUE(rec.ok());
    std::vector<std::string> pairs;
    for (const DeviceInfo& d : jack.enumerate())
        if (d.identity.rfind(rec.name(), 0) == 0) pairs.push_back(d.description + " = " + d.identity);
    const std::string n = rec.name();
    EXPECT_EQ(pairs, (std::vector<std::string>{n + " = " + n, n + " 3-4 = " + n + "#3-4", n + " 5-6 = " + n + "#5-6",
                                                n + " 7-8 = " + n + "#7-8"}));
    rec.start();
    const TwoPairsPlayed played = playOnTwoPairs(jack, n, n + "#5-6");
    rec.stop();
    expectHeardOnTwoPairs(rec.interleaved(), 8, 4);
}

// A server that is not running has not answered: nothing is listed, an
// open meets no server, and neither says a device is missing. Once it runs,
// it answers.
TEST_F(JackSound, NoServerMeansNoDevicesAndNoAnswerYet) {
    const std::string name = "zeltest-none-" + std::to_string(getpid());
    JackSystem nowhere(name);
    EXPECT_TRUE(nowhere.enumerate().empty());
    EXPECT_FALSE(nowhere.answered());
    EXPECT_THROW(nowhere.createDevice("system"), ServerUnanswered);
    EXPECT_FALSE(nowhere.answered());

    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    ASSERT_TRUE(waitFor([&] { return !nowhere.enumerate().empty(); }, kServerPatienceMs));
    EXPECT_TRUE(nowhere.answered());
    EXPECT_NE(nowhere.createDevice("system"), nullptr);
}

TEST_F(JackSound, TheToneReachesTheRecorderAtItsLevelAndPlaysIssuedTogetherAlign) {
    JackSystem jack;
    ZEL_REQUIRE_SERVER(serverLists(jack), "the JACK test server");
    Recorder rec("zeltest-rec-" + std::to_string(getpid()));
    ASSERT_TRUE(rec.ok());
    auto device = jack.createDevice(rec.name());
    ASSERT_EQ(device->sampleRate(), 48000);

    // Level: 1 kHz at half scale, 6 dB down, fully left.
    auto tone = loaded(*device, sine16(48000, 2, 48000, 1000.0, 0.5), PcmFormat{2, 48000, 16});
    tone->setVolume(-600);
    tone->setPan(-10000);
    rec.start();
    tone->play(true);
    device->commit();
    // Half a second of the tone past its onset, however late a busy machine starts it.
    ASSERT_TRUE(waitFor([&] { const auto n = rec.frames(); return onset(rec.left(), n) + 24000 < n; }, 10000));
    rec.stop();
    tone->stop();
    device->commit();
    const std::size_t n = rec.frames();
    const std::size_t from = onset(rec.left(), n);
    std::vector<float> stereo;
    for (std::size_t i = from + 480; i < from + 24000; ++i) {
        stereo.push_back(rec.left()[i]);
        stereo.push_back(rec.right()[i]);
    }
    const double expected = 0.5 / std::sqrt(2.0) * std::pow(10.0, -600 / 2000.0);
    EXPECT_NEAR(dB(rms(stereo, 0, 0, stereo.size() / 2) / expected), 0.0, 0.1);
    EXPECT_EQ(rms(stereo, 1, 0, stereo.size() / 2), 0.0);

    // Start together: two buffers, one per side, played with a pause of several
    // periods between the calls but no return to the event loop: the same frame.
    Recorder rec2("zeltest-rec2-" + std::to_string(getpid()));
    ASSERT_TRUE(rec2.ok());
    auto device2 = jack.createDevice(rec2.name());
    auto left = loaded(*device2, pcm16(4800, 2, [](int, int c) { return c == 0 ? 8192 : 0; }), PcmFormat{2, 48000, 16});
    auto right = loaded(*device2, pcm16(2400, 2, [](int, int c) { return c == 1 ? 8192 : 0; }), PcmFormat{2, 24000, 16});
    rec2.start();
    QThread::msleep(30);
    left->play(false);
    QThread::msleep(25);
    right->play(false);
    ASSERT_TRUE(waitFor([&] { return left->status() == 0 && right->status() == 0; }, 10000));
    rec2.stop();
    const std::size_t m = rec2.frames();
    const std::size_t l0 = onset(rec2.left(), m), r0 = onset(rec2.right(), m);
    ASSERT_LT(l0, m);
    EXPECT_EQ(l0, r0);
    EXPECT_FLOAT_EQ(rec2.left()[l0], 0.25f);
}

// The tests that stop or kill a server of their own start it under a name of
// their own (with the pid): a jackd whose name is taken quits at once, and a
// test that took the other jackd for its own would find its "stopped" server
// answering, and have it stopped and ended under it by the run it belongs to.
TEST_F(JackSound, APrivateServerWhoseNameIsTakenIsNotStarted) {
    const std::string name = "zeltest-taken-" + std::to_string(getpid());
    PrivateServer first;
    ZEL_REQUIRE_OWN_JACK(first, name);
    PrivateServer second;
    const bool started = second.startJack(name);
    // The name is free again only when the first server has gone: by itself,
    // for the machine's load, it is no fault of the support (a second that
    // started then is its own server). Waited for where the second started:
    // the first has gone or the support is at fault.
    if (const std::optional<std::string> why = first.diedOfItsOwnLimits(started ? kServerPatienceMs : 0))
        GTEST_SKIP() << "the first jackd quit for the machine's load: " << *why;
    EXPECT_FALSE(started);
    EXPECT_EQ(second.pid(), 0);
    EXPECT_NE(first.pid(), 0);
}

TEST_F(JackSound, AKilledServerLeavesTheDeviceLostAndItCanBeOpenedAgain) {
    const std::string name = "zeltest-kill-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    JackSystem jack(name);
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    auto device = jack.createDevice("system");
    auto tone = loopingTone(*device);
    ASSERT_TRUE(rendering(*device));

    server.terminate();
    ASSERT_TRUE(waitFor([&] { return device->lost(); }, kServerPatienceMs));
    EXPECT_EQ(tone->status(), 0);
    // The listing's client hears of the end on a thread of its own.
    EXPECT_TRUE(waitFor([&] { return jack.enumerate().empty(); }, kServerPatienceMs));
    tone.reset();
    device.reset();

    ASSERT_TRUE(server.startJack(name));
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    auto reopened = jack.createDevice("system");
    EXPECT_TRUE(rendering(*reopened));
}

// A server that runs no cycles (stopped) is told by one notice within the
// watch's looks, whether or not anything plays or a show is open; the
// notice goes once the server runs its cycles again.
TEST_F(JackSound, AServerThatRunsNoCyclesIsToldByOneNoticeUntilItRunsThemAgain) {
    const std::string name = "zeltest-still-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_SERVER(server.startJack(name), "jackd");
    JackSystem jack(name);
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    VirtualTime time;
    TestPrompter prompter;
    JackWatch watch(prompter, time);
    // Looks of the watch while real time passes.
    const auto looking = [&](const std::function<bool()>& done) {
        return waitFor([&] {
            time.advance(JackWatch::kIntervalMs);
            QCoreApplication::sendPostedEvents();
            return done();
        }, kServerPatienceMs);
    };
    {
        StoppedServer stopped(server, kServerPatienceMs);
        ASSERT_TRUE(looking([&] { return !prompter.standingNotices().empty(); })) << "the stopped server was not told";
        ASSERT_EQ(prompter.standingNotices().size(), 1u);
        EXPECT_EQ(prompter.standingNotices()[0].title, JackWatch::kTitle);
        EXPECT_TRUE(prompter.standingNotices()[0].text.contains("runs no cycles"));
        EXPECT_TRUE(prompter.boxes().empty());
        stopped.resume();
        ASSERT_TRUE(looking([&] { return prompter.standingNotices().empty(); })) << "the notice stayed";
        EXPECT_FALSE(stopped.resumedByDeadline());
    }
    EXPECT_EQ(prompter.notices().size(), 1u);
}

// The watch looks only while there is something to look at: a program whose
// sound and MIDI use no JACK server is not woken four times a second for it.
TEST_F(JackSound, TheWatchLooksOnlyWhileAJackClientIsOpenOrOnItsWay) {
    VirtualTime time;
    TestPrompter prompter;
    JackWatch watch(prompter, time);
    const auto looksEnd = [&] {
        return waitFor([&] {
            time.advance(JackWatch::kIntervalMs);
            QCoreApplication::sendPostedEvents();
            return !watch.looking();
        }, kServerPatienceMs);
    };
    // An open or a close that an earlier test left to finish on a server
    // that never answered is still something to watch.
    if (jack::watchWanted()) GTEST_SKIP() << "a call of an earlier test still waits for its JACK server";
    ASSERT_TRUE(looksEnd()) << "the watch looks with no JACK client";
    {
        JackSystem jack;
        ZEL_REQUIRE_SERVER(serverLists(jack), "the JACK test server");
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(watch.looking()) << "the listing client is not watched";
        time.advance(JackWatch::kIntervalMs * 4);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(watch.looking());
    }
    // The listing client has gone with the last system that used it.
    EXPECT_TRUE(looksEnd()) << "the watch goes on looking at nothing";
}

// Whether a client of the given name prefix still has ports on the server.
bool hasPortsOf(const std::string& server, const std::string& prefix) {
    zel::test::OwnJackClient look("zeltest-look-" + std::to_string(getpid()), server);
    if (!look) return false;
    const char** ports = jack_get_ports(look.get(), ("^" + prefix).c_str(), nullptr, 0);
    const bool any = ports && *ports;
    if (ports) jack_free(ports);
    return any;
}

TEST_F(JackSound, ClosingADeviceWhileItsServerHangsReturnsAtOnceAndTheClientGoesOnceTheServerAnswers) {
    const std::string name = "zeltest-hung-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    JackSystem jack(name);
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    auto device = jack.createDevice("system");
    auto tone = loopingTone(*device);
    ASSERT_TRUE(rendering(*device));
    ASSERT_TRUE(hasPortsOf(name, "zel:"));

    // A stopped server answers nothing: closing gives up on it rather than
    // wait for it, so the close returns while the server is still stopped
    // (one that waited would return only when the guard resumes it).
    {
        StoppedServer stopped(server, 60000);
        tone.reset();
        device.reset();
        EXPECT_FALSE(stopped.resumedByDeadline());
    }

    // Going on, the server lets the client go that was left to close.
    EXPECT_TRUE(waitFor([&] { return !hasPortsOf(name, "zel:"); }, kServerPatienceMs));
    auto reopened = jack.createDevice("system");
    EXPECT_TRUE(rendering(*reopened));
}

// Opening waits for a server no longer than its deadline: a stopped server
// counts as absent for that call (logged once, however often asked), while
// the listing reads the graph as it stands without asking the server, and a
// device of it closes without waiting; once it goes on, the same system
// opens its devices again.
TEST_F(JackSound, AStoppedServerCountsAsAbsentForACallAndIsFoundAgainOnceItGoesOn) {
    const std::string name = "zeltest-deadline-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    // A deadline longer than the program's: a server that merely answers
    // late on a loaded machine is not what this test is about.
    std::unique_ptr<SoundSystem> jack = withDeadline(std::make_unique<JackSystem>(name), std::chrono::milliseconds(3000));
    ASSERT_TRUE(waitFor([&] { return !jack->enumerate().empty(); }, kServerPatienceMs));
    // Opens the device, again while the server answers too late for the
    // deadline on a loaded machine; null when it never opens.
    const auto open = [&] {
        std::unique_ptr<SoundDevice> opened;
        std::string error;
        waitFor([&] {
            try {
                opened = jack->createDevice("system");
            } catch (const SoundError& e) {
                error = e.what();
            }
            return opened != nullptr;
        }, 60000);
        if (!opened) ADD_FAILURE() << "the device never opened: " << error;
        return opened;
    };
    std::unique_ptr<SoundDevice> device = open();
    ASSERT_TRUE(device);
    ASSERT_TRUE(rendering(*device));

    ActiveLog log;
    const auto unanswered = [&] {
        int n = 0;
        for (const LogRecord& r : log.lines()) n += r.text.contains("did not answer") ? 1 : 0;
        return n;
    };
    {
        StoppedServer stopped(server, 60000);
        EXPECT_FALSE(jack->enumerate().empty());
        EXPECT_THROW(jack->createDevice("system"), SoundError);
        EXPECT_FALSE(jack->answered());
        EXPECT_THROW(jack->createDevice("system"), SoundError);
        device.reset();
        EXPECT_FALSE(stopped.resumedByDeadline()) << "a call waited for the stopped server";
    }
    EXPECT_EQ(unanswered(), 1);
    ASSERT_TRUE(waitFor([&] { return !jack->enumerate().empty(); }, kServerPatienceMs));
    EXPECT_TRUE(jack->answered());
    EXPECT_EQ(unanswered(), 1);
    // The client left closing goes once the server goes on; a synchronous
    // server on a loaded machine may take longer than the deadline for that
    // and for the new client.
    auto reopened = open();
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(rendering(*reopened));
}

// A device asked for while its server is slow to answer (here stopped, as a
// loaded machine's server after a restart, with the listing's client lost
// and opened anew) is waited for, however long the server takes, and opens
// once it answers: never refused as absent because a look gave up first.
TEST_F(JackSound, ADeviceAskedForWhileItsServerIsSlowToAnswerOpensOnceItAnswers) {
    const std::string name = "zeltest-slowopen-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    JackSystem jack(name);
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    // Every client of the program lost: the next look or open reopens them.
    jack::abandon(jack::generation(), QStringLiteral("the test"), false);
    std::unique_ptr<SoundDevice> device;
    {
        // Far longer than any deadline of the program's looks.
        StoppedServer stopped(server, 4000);
        try {
            device = jack.createDevice("system");
        } catch (const SoundError& e) {
            ADD_FAILURE() << "the device was refused while its server was slow: " << e.what();
        }
        EXPECT_TRUE(stopped.resumedByDeadline()) << "the device opened while its server was stopped";
    }
    ASSERT_TRUE(device);
    EXPECT_TRUE(rendering(*device));
}

// Counts the clients that register on a server, as a client there sees them.
class RegistrationWatch {
public:
    RegistrationWatch(const std::string& server, const std::string& name) {
        client_ = own_.open(name, server);
        if (!client_) return;
        own_.onRegistration(&RegistrationWatch::onRegistration, this);
        jack_activate(client_);
    }
    ~RegistrationWatch() { own_.close(); }
    bool ok() const { return client_ != nullptr; }
    // No client of the process has failed since it opened: what it counted holds.
    bool current() const { return own_.current(); }
    // Clients other than the test's own that registered so far, once a
    // client opened after them has been seen too (notifications come in order).
    int registered(const std::string& server) {
        const std::string mark = "zeltest-mark-" + std::to_string(getpid()) + "-" + std::to_string(++marks_);
        zel::test::OwnJackClient c(mark, server);
        if (!c) return -1;
        const std::string marked = jack_get_client_name(c.get());
        const bool seen = waitFor([&] {
            std::lock_guard lock(mutex_);
            return std::find(names_.begin(), names_.end(), marked) != names_.end();
        }, 10000);
        c.close();
        if (!seen) return -1;
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(names_.begin(), names_.end(),
                                              [](const std::string& n) { return n.rfind("zeltest-", 0) != 0; }));
    }

private:
    static void onRegistration(const char* name, int registering, void* self) {
        auto* w = static_cast<RegistrationWatch*>(self);
        if (!registering) return;
        std::lock_guard lock(w->mutex_);
        w->names_.emplace_back(name);
    }
    zel::test::OwnJackClient own_;
    jack_client_t* client_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> names_;
    int marks_ = 0;
};

// A server that has not let the listing's client open yet has not answered:
// the empty list it gives meanwhile, however often it is asked, is never
// taken for a server without devices (which would send a show to the buss
// re-mapper).
TEST_F(JackSound, AServerThatHasNotLetTheListingOpenHasNotAnsweredHoweverOftenItIsAsked) {
    const std::string name = "zeltest-unanswered-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    std::unique_ptr<SoundSystem> jack = withDeadline(std::make_unique<JackSystem>(name), std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return !jack->enumerate().empty(); }, kServerPatienceMs));
    // The listing's client lost: the next look opens one anew.
    jack::abandon(jack::generation(), QStringLiteral("the test"), false);
    int empty = 0;
    {
        StoppedServer stopped(server, 4000);
        while (!stopped.resumedByDeadline()) {
            if (!jack->enumerate().empty()) continue;
            ++empty;
            EXPECT_FALSE(jack->answered()) << "an empty list counted as the server's answer";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_GT(empty, 0);
    ASSERT_TRUE(waitFor([&] { return !jack->enumerate().empty(); }, kServerPatienceMs));
    EXPECT_TRUE(jack->answered());
}

// An open that its server has not finished by the program's deadline goes
// on, and the device it brings is the next call's: the server is not made to
// open (and close) the device's client again and again while it is slow.
TEST_F(JackSound, AnOpenTheServerFinishesAfterTheDeadlineIsUsedNotThrownAway) {
    const std::string name = "zeltest-lateopen-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    std::unique_ptr<SoundSystem> jack = withDeadline(std::make_unique<JackSystem>(name), std::chrono::milliseconds(200));
    ASSERT_TRUE(waitFor([&] { return !jack->enumerate().empty(); }, kServerPatienceMs));
    // Counts the program's clients from here on: the listing's is open.
    RegistrationWatch watch(name, "zeltest-watch-" + std::to_string(getpid()));
    ASSERT_TRUE(watch.ok());
    {
        StoppedServer stopped(server, 60000);
        EXPECT_THROW(jack->createDevice("system"), SoundError);
        EXPECT_FALSE(jack->answered());
        // Asked again while it is on its way: no second open.
        EXPECT_THROW(jack->createDevice("system"), SoundError);
        EXPECT_FALSE(stopped.resumedByDeadline());
    }
    std::unique_ptr<SoundDevice> device;
    std::string error;
    waitFor([&] {
        try {
            device = jack->createDevice("system");
        } catch (const SoundError& e) {
            error = e.what();
        }
        return device != nullptr;
    }, kServerPatienceMs);
    ASSERT_TRUE(device) << "the device never opened: " << error;
    EXPECT_TRUE(jack->answered());
    EXPECT_TRUE(rendering(*device));
    ASSERT_TRUE(watch.current());
    EXPECT_EQ(watch.registered(name), 1) << "the device's client was opened more than once";
}

// The device listings of sound and MIDI look at the server through one
// client, opened once: a client opened and closed per look costs every client
// on the server a round of notifications, and under load can stop the server
// for everyone. When the server goes and another comes under its name, one
// new client serves the listings there.
TEST_F(JackSound, ListingsOfSoundAndMidiOpenOneClientPerServerHoweverOftenTheyLook) {
    const std::string name = "zeltest-listing-" + std::to_string(getpid());
    auto server = std::make_unique<PrivateServer>();
    ZEL_REQUIRE_OWN_JACK(*server, name);
    JackSystem sound(name);
    midi::JackMidiSystem midi(std::make_shared<SteadyClock>(), name);
    const auto listAll = [&](int times) {
        int empty = 0;
        for (int i = 0; i < times; ++i) {
            empty += sound.enumerate().empty() ? 1 : 0;
            midi.outputNames();
            midi.inputNames();
        }
        return empty;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first server" : "the server that came back");
        // A client of the process that fails on a loaded machine (an open the
        // server gave up on) loses every client of the process, the watch's
        // included, and the program opens its listing anew: what this round
        // counted then says nothing, and it is counted again.
        for (int attempt = 1;; ++attempt) {
            const std::uint64_t losses = jack::losses();
            RegistrationWatch watch(name, "zeltest-watch-" + std::to_string(getpid()));
            ASSERT_TRUE(watch.ok());
            // A listing may come before the listing client is there (a loaded
            // machine's server can take longer than a look waits): the devices
            // are there once it is.
            ASSERT_TRUE(waitFor([&] { return !sound.enumerate().empty(); }, kServerPatienceMs));
            const int empty = listAll(1000);
            const int registered = watch.registered(name);
            if (jack::losses() != losses && attempt < 3) {
                std::fprintf(stderr, "a JACK client of the process failed during the round (the machine's load): counted again\n");
                continue;
            }
            EXPECT_EQ(empty, 0);
            EXPECT_EQ(registered, 1) << "clients of the program opened while listing";
            break;
        }
        if (round == 1) break;
        server->terminate();
        ASSERT_TRUE(waitFor([&] { return sound.enumerate().empty(); }, kServerPatienceMs));
        EXPECT_TRUE(midi.outputNames().empty());
        server = std::make_unique<PrivateServer>();
        ASSERT_TRUE(server->startJack(name));
    }
}

// The process's sockets (file descriptors): a JACK client's connections to
// its server are those that came with its open.
std::vector<int> sockets() {
    std::vector<int> out;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char link[128];
        const ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), link, sizeof link - 1);
        if (n > 0 && std::string_view(link, static_cast<std::size_t>(n)).starts_with("socket:")) out.push_back(std::atoi(e->d_name));
    }
    closedir(d);
    return out;
}

std::vector<int> socketsSince(const std::vector<int>& before) {
    std::vector<int> out;
    for (int fd : sockets())
        if (std::find(before.begin(), before.end(), fd) == before.end()) out.push_back(fd);
    return out;
}

// The client of the program's that opened since before was taken (none: null).
jack_client_t* openedSince(const std::vector<std::pair<std::string, jack_client_t*>>& before) {
    for (const auto& opened : jack::openClients())
        if (std::none_of(before.begin(), before.end(), [&](const auto& o) { return o.second == opened.second; }))
            return opened.second;
    return nullptr;
}

// One JACK client of the process fails as on a loaded machine or a server in
// trouble, then a client opens (libjack would then free every client still
// open in the process, telling no one): every client of the program counts as
// lost at once, that is logged once, the program closes them before its next
// open, none of their handles is used again (the sanitizer would tell), and
// the program opens all anew: a buffer played on its device reopened is heard,
// and a Note On sent through its MIDI arrives.
enum class Failure { SoundConnectionCut, MidiConnectionCut, ClientNobodyOwnsFails, SoundClientNotRun };

// The thread of the open past the program's owner that has libjack clean up,
// and since when it waits in it (steady clock ticks; 0 while none does).
std::atomic<pid_t> gForeignOpener{0};
std::atomic<std::int64_t> gForeignOpenSince{0};

void loseEveryClientAndOpenAgain(Failure kind, int n) {
    const std::string name = "zeltest-fail-" + std::to_string(getpid()) + "-" + std::to_string(n);
    // The test's recorders and MIDI sinks that the program's clients of the
    // new generation reach, closed once their server has ended: libjack
    // shares one table of its clients' wake-ups per process and frees a
    // client's at its close, while a client of the program still connected
    // to it may signal it from a cycle a loaded server has not ended (or
    // from a close of the program's left to finish in the background).
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<std::unique_ptr<midi::test::MidiSink>> sinks;
    PrivateServer server;
    server.asynchronous = true;
    ZEL_REQUIRE_OWN_JACK(server, name);
    ActiveLog log;
    JackSystem jack(name);
    midi::JackMidiSystem midi(std::make_shared<SteadyClock>(), name);
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    // The MIDI client's connections to its server: those its open brought.
    std::vector<int> before = sockets();
    ASSERT_TRUE(waitFor([&] { return !midi.clientName().empty(); }, kServerPatienceMs));
    const std::vector<int> midiSockets = socketsSince(before);

    const auto heard = [&](const std::string& recorder) {
        // The first open after libjack's cleanup may find the server
        // "not running" yet: a test's client tries again as the program does.
        std::unique_ptr<Recorder> made;
        waitFor([&] {
            made = std::make_unique<Recorder>(recorder, 2, 48000 * 4, name);
            return made->ok();
        }, kServerPatienceMs);
        if (!made->ok()) return ::testing::AssertionFailure() << "no recorder";
        Recorder& rec = *made;
        std::unique_ptr<SoundDevice> device;
        std::string error;
        waitFor([&] {
            try {
                device = jack.createDevice(rec.name());
            } catch (const SoundError& e) {
                error = e.what();
            }
            return device != nullptr;
        }, kServerPatienceMs);
        if (!device) return ::testing::AssertionFailure() << "the device did not open: " << error;
        rec.start();
        auto tone = loopingTone(*device);
        recorders.push_back(std::move(made));
        if (!waitFor([&] { return onset(rec.left(), rec.frames()) + 4800 < rec.frames(); }, kServerPatienceMs))
            return ::testing::AssertionFailure() << "nothing heard";
        return ::testing::AssertionSuccess();
    };
    // A Note On is sent again until one arrives: a loaded machine's server
    // can stand still past the 2 s after which the program drops a start.
    const auto noteReaches = [&](midi::MidiOutPort& a, midi::test::MidiSink& sink, std::uint8_t note) {
        return waitFor([&] {
            if (sink.count(0) > 0) return true;
            a.sendShort(0x90, note, 100);
            return waitFor([&] { return sink.count(0) > 0; }, 3000);
        }, kServerPatienceMs);
    };
    const auto noteArrives = [&](const std::string& sinkName, std::uint8_t note) {
        std::unique_ptr<midi::test::MidiSink> made;
        waitFor([&] {
            made = std::make_unique<midi::test::MidiSink>(sinkName, 1, name);
            return made->ok();
        }, kServerPatienceMs);
        if (!made->ok()) return ::testing::AssertionFailure() << "no sink";
        midi::test::MidiSink& sink = *made;
        sinks.push_back(std::move(made));
        midi::MidiOutPort& a = midi::test::openOn(midi, midi::PortId::A, sink.port(0));
        const bool came = noteReaches(a, sink, note);
        a.close();
        if (!came) return ::testing::AssertionFailure() << "no Note On";
        if (sink.events(0).front() != midi::test::Bytes{0x90, note, 100}) return ::testing::AssertionFailure() << "another message";
        return ::testing::AssertionSuccess();
    };

    // The program's sound device and MIDI, each client's connections known.
    Recorder rec("zeltest-failrec-" + std::to_string(n), 2, 48000 * 4, name);
    ASSERT_TRUE(rec.ok());
    midi::test::MidiSink sink(midi::test::uniqueName("failsink"), 1, name);
    ASSERT_TRUE(sink.ok());
    before = sockets();
    const auto owned = jack::openClients();
    std::unique_ptr<SoundDevice> device = jack.createDevice(rec.name());
    const std::vector<int> soundSockets = socketsSince(before);
    jack_client_t* soundClient = openedSince(owned);
    ASSERT_TRUE(soundClient);
    rec.start();
    auto tone = loopingTone(*device);
    ASSERT_TRUE(waitFor([&] { return onset(rec.left(), rec.frames()) < rec.frames(); }, kServerPatienceMs));
    midi::MidiOutPort& a = midi::test::openOn(midi, midi::PortId::A, sink.port(0));
    ASSERT_TRUE(noteReaches(a, sink, 60));

    const std::uint64_t losses = jack::losses();
    switch (kind) {
    case Failure::SoundConnectionCut:
        for (int fd : soundSockets) shutdown(fd, SHUT_RDWR);
        break;
    case Failure::MidiConnectionCut:
        for (int fd : midiSockets) shutdown(fd, SHUT_RDWR);
        break;
    case Failure::ClientNobodyOwnsFails: {
        // Opened past the program's owner, as another library of the
        // process would: its failure is told by libjack's cleanup alone.
        jack_status_t status;
        const std::vector<int> beforeOther = sockets();
        jack_client_t* other = jack_client_open("zeltest-unowned", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                &status, name.c_str());
        ASSERT_TRUE(other);
        std::atomic<bool> down{false};
        jack_on_info_shutdown(other, [](jack_status_t, const char*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &down);
        ASSERT_EQ(jack_activate(other), 0);
        for (int fd : socketsSince(beforeOther)) shutdown(fd, SHUT_RDWR);
        ASSERT_TRUE(waitFor([&] { return down.load(); }, kServerPatienceMs));
        // Left as it is: the next open frees it with the others.
        // (The first open after the cleanup may find the server "not running" yet.)
        jack_client_t* next = nullptr;
        waitFor([&] {
            gForeignOpener.store(static_cast<pid_t>(::syscall(SYS_gettid)));
            gForeignOpenSince.store(std::chrono::steady_clock::now().time_since_epoch().count());
            next = jack_client_open("zeltest-next", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                    &status, name.c_str());
            gForeignOpenSince.store(0);
            return next != nullptr;
        }, kServerPatienceMs);
        if (!next && server.said("Driver is not running"))
            GTEST_SKIP() << "the test's own jackd stood still (it says \"Driver is not running\") and let no client open for a minute";
        ASSERT_TRUE(next);
        EXPECT_GT(jack::losses(), losses) << "libjack's cleanup was not taken for a loss";
        jack_client_close(next);
        break;
    }
    case Failure::SoundClientNotRun: {
        const jack::Use use(jack::generation());
        ASSERT_TRUE(use);
        jack_deactivate(soundClient);
        break;
    }
    }
    ASSERT_TRUE(waitFor([&] {
        jack::watchTick();
        return device->lost() && jack::losses() > losses;
    }, kServerPatienceMs)) << "the loss was not noticed";
    EXPECT_EQ(jack::losses(), losses + 1) << "one loss for every client at once";
    int told = 0;
    for (const LogRecord& r : log.lines()) told += r.text.contains("counts as lost at once") ? 1 : 0;
    EXPECT_EQ(told, 1);

    // The program's part: its device and its MIDI port let go of what was lost.
    a.close();
    tone.reset();
    device.reset();
    // All is opened anew: sound is heard and a Note On arrives. A test
    // client of its own that its server let not open for a minute says
    // nothing of the program.
    const auto ownClientRefused = [&](const ::testing::AssertionResult& r, const char* what) {
        return !r && std::string(r.message()) == what && server.said("Driver is not running");
    };
    const ::testing::AssertionResult soundAgain = heard("zeltest-failrec-again-" + std::to_string(n));
    if (ownClientRefused(soundAgain, "no recorder"))
        GTEST_SKIP() << "the test's own jackd stood still (it says \"Driver is not running\") and let no recorder open for a minute";
    EXPECT_TRUE(soundAgain);
    const ::testing::AssertionResult midiAgain = noteArrives(midi::test::uniqueName("failsink-again"), 62);
    if (ownClientRefused(midiAgain, "no sink"))
        GTEST_SKIP() << "the test's own jackd stood still (it says \"Driver is not running\") and let no MIDI sink open for a minute";
    EXPECT_TRUE(midiAgain);
    // A failure the program knew of leaves libjack nothing to free: the
    // program closes its clients itself before it opens any. Only an open
    // that falls in the very moment of a failure, before the program has
    // heard of it (seen on a loaded machine), still lets libjack's cleanup
    // run; that is then one more loss, told as such, and nothing else.
    int freedByLibjack = 0;
    for (const LogRecord& r : log.lines())
        freedByLibjack += r.text.startsWith("JACK (libjack): ") && r.text.contains("clients are still allocated") ? 1 : 0;
    if (kind == Failure::ClientNobodyOwnsFails) {
        EXPECT_GE(freedByLibjack, 1);
        EXPECT_EQ(jack::losses(), losses + 1) << "nothing more was lost";
    } else {
        EXPECT_EQ(jack::losses(), losses + 1 + static_cast<std::uint64_t>(freedByLibjack)) << "a loss for each cleanup, and nothing more";
        if (freedByLibjack > 0)
            std::fprintf(stderr, "libjack's cleanup ran %d time(s) after the failure: an open fell in its very moment\n", freedByLibjack);
    }
}

TEST_F(JackSound, OneFailedJackClientLosesEveryClientOfTheProgramAndAllOpenAgain) {
    const struct Case {
        const char* what;
        Failure kind;
    } cases[] = {
        {"the sound device's client loses its server connection", Failure::SoundConnectionCut},
        {"the MIDI client loses its server connection", Failure::MidiConnectionCut},
        {"the server no longer runs the sound device's client", Failure::SoundClientNotRun},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loseEveryClientAndOpenAgain(c.kind, ++n);
        if (IsSkipped() || HasFatalFailure()) return;
    }
}

// A client the program does not own fails, and another opens: libjack's own
// cleanup then closes every client of the process, the program's too. That
// cleanup closes them one after another, and on a loaded machine a close of
// libjack's can cancel a thread of libjack's own while it holds libjack's
// lock: every open and close of the process then waits forever. The program
// has no part in that cleanup, so the test runs in a process of its own and
// is skipped, saying so, when libjack has done that.
TEST_F(JackSound, OneFailedJackClientTheProgramDoesNotOwnLosesEveryClientOfTheProgramAndAllOpenAgain) {
    inOwnProcess([] { loseEveryClientAndOpenAgain(Failure::ClientNobodyOwnsFails, 1); }, 4 * kServerPatienceMs,
                 []() -> std::optional<std::string> {
                     const std::int64_t since = gForeignOpenSince.load();
                     const auto waited = std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(since);
                     if (since == 0 || waited < std::chrono::seconds(20) || waitingIn(gForeignOpener.load()) != std::to_string(SYS_futex))
                         return std::nullopt;
                     return "libjack's own cleanup, in an open past the program, left libjack's lock held by a thread of its own "
                            "that it had cancelled: every open and close of the process waits forever (libjack's fault, "
                            "brought out by the machine's load)";
                 });
}

// A write to a client's connection that has been cut fails for its owner
// and never ends the process. libjack blocks SIGPIPE only in the thread that
// opens a client: the write here comes from a thread where it is not
// blocked, as from the program's UI thread or its watch. The handle is used
// without a Use: no open follows that could let libjack free it.
TEST_F(JackSound, AWriteToACutConnectionFromAThreadThatDidNotOpenTheClientDoesNotEndTheProcess) {
    inOwnProcess(
        [] {
            const std::string name = "zeltest-pipe-" + std::to_string(getpid());
            PrivateServer server;
            ZEL_REQUIRE_OWN_JACK(server, name);
            const std::vector<int> before = sockets();
            const jack::OpenedClient client = jack::openClient(name, "zeltest-pipe");
            ASSERT_TRUE(client);
            const std::vector<int> connections = socketsSince(before);
            ASSERT_FALSE(connections.empty());
            for (int fd : connections) shutdown(fd, SHUT_RDWR);
            std::optional<jack_port_t*> port;
            std::thread([&] {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
                port = jack_port_register(client.handle, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            }).join();
            ASSERT_TRUE(port.has_value());
            EXPECT_EQ(*port, nullptr) << "a port registered over a cut connection";
        },
        kServerPatienceMs);
}

// libjack waits a second for a client's process thread to start as the
// client is activated, then fails the activation and counts the client as
// inactive, while the thread it started goes on once the loaded machine
// runs it. Left running past the client's close, it would wait on the
// wake-up the close took away. Its close ends it, but never while it is still
// starting (where libjack may hold a lock of its own that a cancellation
// would leave held): a close that finds it still held in its start waits,
// saying so, and ends it once it has started. Both closes that meet such a
// thread: a device's client that failed to open, and a test's client lost
// with its generation before it was closed (closed by the next open), each
// once.
TEST_F(JackSound, AProcessThreadThatStartsTooLateToActivateItsClientEndsWithTheClientsClose) {
    inOwnProcess(
        [] {
            using namespace std::chrono_literals;
            const std::string name = "zeltest-slowthread-" + std::to_string(getpid());
            PrivateServer server;
            ZEL_REQUIRE_OWN_JACK(server, name);
            ActiveLog log;
            JackSystem jack(name);
            ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
            // A client opened from here on starts two threads: its listener
            // as it opens, its process thread as it is activated. That one
            // is held before libjack's start of it until its close has begun,
            // as on a machine too loaded to start it within libjack's second
            // or by the time the client is closed.
            static std::atomic<int> created{0};
            static std::atomic<bool> release{false};
            static std::atomic<bool> startedItsStart{false};
            static std::atomic<pid_t> held{0};
            struct Start {
                void* (*routine)(void*);
                void* arg;
            };
            const auto holdTheProcessThread = [] {
                created.store(0);
                release.store(false);
                startedItsStart.store(false);
                held.store(0);
                jack_set_thread_creator([](pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
                    if (created.fetch_add(1) + 1 != 2) return pthread_create(thread, attr, routine, arg);
                    return pthread_create(
                        thread, attr,
                        [](void* p) -> void* {
                            const Start s = *static_cast<Start*>(p);
                            delete static_cast<Start*>(p);
                            held.store(static_cast<pid_t>(::syscall(SYS_gettid)));
                            // A cancellation point: a close that cancels the
                            // thread here ends it before its start.
                            while (!release.load()) std::this_thread::sleep_for(10ms);
                            startedItsStart.store(true);
                            return s.routine(s.arg);
                        },
                        new Start{routine, arg});
                });
            };
            const auto waitingSaid = [&] {
                int said = 0;
                for (const LogRecord& r : log.lines()) said += r.text.contains("to finish starting") ? 1 : 0;
                return said;
            };
            // Lets the held thread start once the close says it waits for it
            // (or, where it never does, once the thread is gone or after the
            // test's patience).
            const auto releaseWhenTheCloseWaits = [&] {
                return std::thread([&] {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerPatienceMs);
                    const auto gone = [] {
                        const pid_t tid = held.load();
                        return tid != 0 && access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) != 0;
                    };
                    while (waitingSaid() == 0 && !gone() && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(5ms);
                    release.store(true);
                });
            };
            const auto endedOnce = [&](const char* what) {
                jack_set_thread_creator(&pthread_create);
                ASSERT_NE(held.load(), 0) << what << ": no process thread was started";
                EXPECT_TRUE(startedItsStart.load()) << what << ": the process thread was cancelled before its start";
                const std::string task = "/proc/self/task/" + std::to_string(held.load());
                EXPECT_TRUE(waitFor([&] { return access(task.c_str(), F_OK) != 0; }, kServerPatienceMs))
                    << what << ": the process thread goes on past its client's close";
                int told = 0, waited = 0, left = 0;
                for (const LogRecord& r : log.lines()) {
                    told += r.text.contains("which libjack had left running, was stopped before its close") ? 1 : 0;
                    waited += r.text.contains("waits for its process thread") ? 1 : 0;
                    left += r.text.contains("did not finish starting") ? 1 : 0;
                }
                EXPECT_EQ(told, 1) << what;
                EXPECT_EQ(waited, 1) << what << ": the close did not wait for the thread's start";
                EXPECT_EQ(left, 0) << what;
                log.clear();
            };

            holdTheProcessThread();
            {
                std::thread releaser = releaseWhenTheCloseWaits();
                EXPECT_THROW(jack.createDevice("system"), SoundError);
                releaser.join();
            }
            endedOnce("a device that failed to open");

            holdTheProcessThread();
            {
                std::thread releaser = releaseWhenTheCloseWaits();
                {
                    zel::test::OwnJackClient client("zeltest-slow", name);
                    ASSERT_TRUE(client);
                    client.onProcess([](jack_nframes_t, void*) { return 0; }, &client);
                    EXPECT_NE(jack_activate(client.get()), 0);
                    // As libjack's cleanup loses it: a test's client is a bystander otherwise.
                    jack::abandon(jack::generation(), QStringLiteral("the test"), true);
                }
                const zel::test::OwnJackClient next("zeltest-next", name);
                EXPECT_TRUE(next);
                releaser.join();
            }
            endedOnce("a client lost with its generation");
            // A device opens as before.
            EXPECT_NO_THROW(jack.createDevice("system"));
        },
        kServerPatienceMs);
}

// libjack holds a lock of the process's while a client's notification thread
// handles another client's departure, and stops that thread at its own
// client's close by cancelling it. The program closes the clients of a lost
// generation one after another, each close telling those left of a
// departure: a close that cancelled a thread still handling one would leave
// the lock held by a thread that is gone, and every open and close after it
// would wait forever. Here libjack's handling of each departure is held up
// (a verbose server has it logged, inside that lock, through the program's
// log), as a loaded machine does; the program's closes wait it out and its
// clients open anew.
TEST_F(JackSound, TheLostClientsAreClosedOneAfterAnotherWithoutLeavingLibjacksLockHeld) {
    inOwnProcess(
        [] {
            // The program's log, through which a verbose server's libjack
            // tells what it does: a departure is held up, as a loaded
            // machine may, just where a close would cancel the thread.
            class HoldingLog : public ActiveLog {
            public:
                void write(std::string_view category, LogLevel level, const QString& text) override {
                    using namespace std::chrono_literals;
                    if (text.contains(QLatin1String("JackClient::ClientNotify")) && text.endsWith(QLatin1String("notify = 1"))) {
                        // A departure, before libjack takes its lock: it is
                        // handled once the next close has begun.
                        std::unique_lock lock(mutex_);
                        const int seen = closes_;
                        begun_.wait_for(lock, 500ms, [&] { return closes_ != seen; });
                    } else if (text.contains(QLatin1String("JackClient::RemoveClient"))) {
                        held.fetch_add(1);
                        std::this_thread::sleep_for(300ms);  // inside libjack's lock
                    } else if (text.contains(QLatin1String("JackClient::Close ref"))) {
                        {
                            const std::lock_guard lock(mutex_);
                            ++closes_;
                        }
                        begun_.notify_all();
                        std::this_thread::sleep_for(100ms);  // the held thread takes the lock meanwhile
                    }
                    ActiveLog::write(category, level, text);
                }
                std::atomic<int> held{0};

            private:
                std::mutex mutex_;
                std::condition_variable begun_;
                int closes_ = 0;
            } log;
            const std::string name = "zeltest-quiet-" + std::to_string(getpid());
            PrivateServer server;
            server.asynchronous = true;
            server.verbose = true;
            ZEL_REQUIRE_OWN_JACK(server, name);
            // The program's clients, closed in the order they opened: the
            // listing's, the device's, and last one never activated (as the
            // listing's is), told of the device's departure alone. The close
            // of a client never activated does not wait for the server before
            // it cancels the thread.
            JackSystem jack(name);
            std::unique_ptr<SoundDevice> device = jack.createDevice("system");
            ASSERT_TRUE(rendering(*device));
            ASSERT_TRUE(jack::openClient(name, "zeltest-never-active"));
            // All are lost; the next look at the server closes them before it
            // opens one anew.
            jack::abandon(jack::generation(), QStringLiteral("the test"), false);
            device.reset();
            ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs)) << "no client opened again";
            EXPECT_GT(log.held.load(), 0) << "libjack's handling of a departure was never held up";
            device = jack.createDevice("system");
            EXPECT_TRUE(rendering(*device));
            for (const LogRecord& r : log.lines()) EXPECT_FALSE(r.text.contains(QLatin1String("libjack may be left holding its lock")));
        },
        3 * kServerPatienceMs);
}

// Whether a thread of this process sleeps (waits for a lock, say).
bool asleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// libjack frees every client of the process as soon as it has said so, on
// the thread that opens: a handle in use on another thread at that moment
// is used to the end first.
TEST(JackOwner, LibjacksCleanupWaitsForAHandleInUseOnAnotherThread) {
    // The program's message functions in place (an open that finds no server).
    jack::openClient("zeltest-nobody-" + std::to_string(getpid()), "zeltest-nobody");
    ASSERT_NE(jack_error_callback, nullptr);
    std::promise<void> inUse;
    std::promise<void> release;
    std::thread user([&, released = release.get_future()] {
        const jack::Use use(jack::generation());
        inUse.set_value();
        released.wait();
    });
    inUse.get_future().wait();
    std::atomic<bool> cleaned{false};
    std::atomic<pid_t> openerTid{0};
    std::thread opener([&] {
        openerTid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        jack_error_callback("Jack server was closed but clients are still allocated, cleanup...");
        cleaned.store(true);
    });
    // The opener either goes on (libjack would free the handle now) or is
    // seen waiting for the use to end.
    ASSERT_TRUE(waitFor([&] { return cleaned.load() || (openerTid.load() != 0 && asleep(openerTid.load())); }, 60000));
    EXPECT_FALSE(cleaned.load()) << "libjack's cleanup went on while a handle was in use";
    release.set_value();
    user.join();
    opener.join();
    EXPECT_TRUE(cleaned.load());
}


// An open refused by a server that runs (a name it turns down), or one that
// finds no server under its name, fails alone: the program's other clients
// go on as they were, and the next open works.
TEST_F(JackSound, AnOpenThatIsRefusedFailsAloneAndLosesNoOtherClient) {
    const std::string name = "zeltest-refused-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    JackSystem jack(name);
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    std::unique_ptr<SoundDevice> device = jack.createDevice("system");
    ASSERT_TRUE(rendering(*device));
    ActiveLog log;
    const struct Case {
        const char* what;
        std::string server, client;
    } cases[] = {
        {"a name the server refuses", name, std::string(150, 'x')},
        {"no server under that name", "zeltest-nobody-" + std::to_string(getpid()), "zeltest-nobody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t losses = jack::losses();
        EXPECT_FALSE(jack::openClient(c.server, c.client));
        EXPECT_EQ(jack::losses(), losses);
        EXPECT_FALSE(device->lost());
        const jack::OpenedClient next = jack::openClient(name, "zeltest-next");
        ASSERT_TRUE(next);
        jack::forget(next);
        EXPECT_TRUE(jack::closeClient(next));
        EXPECT_FALSE(device->lost());
        EXPECT_TRUE(rendering(*device));
    }
    for (const LogRecord& r : log.lines()) EXPECT_FALSE(r.text.contains(QLatin1String("clients are still allocated")));
}

// A close never runs beside an open, however long the open waits for its
// stopped server: it waits for the open to return, and nothing goes ahead
// beside it.
TEST_F(JackSound, AClientCloseWaitsForTheOpenUnderWayHoweverLongItsServerStops) {
    const std::string name = "zeltest-closeopen-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    const jack::OpenedClient closing = jack::openClient(name, "zeltest-closing");
    ASSERT_TRUE(closing);
    ActiveLog log;
    const auto said = [&](const char* text) {
        const std::vector<LogRecord> lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const LogRecord& r) { return r.text.contains(QLatin1String(text)); });
    };
    std::atomic<bool> closed{false};
    std::atomic<pid_t> openerTid{0};
    jack::OpenedClient opened;
    StoppedServer stopped(server, 120000);
    std::thread opener([&] {
        openerTid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        opened = jack::openClient(name, "zeltest-opening");
    });
    // The open waits for the stopped server.
    ASSERT_TRUE(waitFor([&] { return openerTid.load() != 0 && asleep(openerTid.load()); }, kServerPatienceMs));
    std::thread closer([&] {
        jack::forget(closing);
        jack::closeClient(closing);
        closed.store(true);
    });
    // The old way went ahead beside the open after ten seconds.
    EXPECT_TRUE(waitFor([&] { return said("waits for a client open under way") || said("beside it"); }, kServerPatienceMs));
    EXPECT_FALSE(said("beside it"));
    EXPECT_FALSE(closed.load()) << "the close ended while the open was under way";
    stopped.resume();
    opener.join();
    closer.join();
    EXPECT_FALSE(stopped.resumedByDeadline());
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed.load());
    if (opened) {
        jack::forget(opened);
        jack::closeClient(opened);
    }
}

// An open or a close asked for by a thread that holds a Use could wait for
// ever: an open under way, closing a lost generation's clients, waits for
// every Use to end. Each is told as the program's fault, counted, and waits
// for nothing: the open is refused, the close is done once the Use is over.
TEST_F(JackSound, AnOpenOrCloseInsideAUseIsToldAsAFaultAndWaitsForNothing) {
    inOwnProcess(
        [] {
            const std::string name = "zeltest-userule-" + std::to_string(getpid());
            PrivateServer server;
            ZEL_REQUIRE_OWN_JACK(server, name);
            ActiveLog log;
            const jack::OpenedClient closing = jack::openClient(name, "zeltest-closing");
            ASSERT_TRUE(closing);
            jack::forget(closing);
            const std::uint64_t breaches = jack::useRuleBreaches();
            std::atomic<pid_t> openerTid{0};
            std::thread opener;
            {
                const jack::Use use(jack::generation());
                ASSERT_TRUE(use);
                EXPECT_FALSE(jack::openClient(name, "zeltest-inside")) << "an open inside a use went ahead";
                // An open on another thread now waits for this Use to end
                // before it closes the clients of the lost generation.
                jack::abandon(jack::generation(), QStringLiteral("the test"), false);
                opener = std::thread([&] {
                    openerTid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
                    const jack::OpenedClient next = jack::openClient(name, "zeltest-next");
                    EXPECT_TRUE(next);
                });
                ASSERT_TRUE(waitFor([&] { return openerTid.load() != 0 && asleep(openerTid.load()); }, kServerPatienceMs));
                EXPECT_FALSE(jack::closeClient(closing));
            }
            opener.join();
            EXPECT_EQ(jack::useRuleBreaches(), breaches + 2);
            int critical = 0;
            for (const LogRecord& r : log.lines())
                critical += r.level == LogLevel::Critical && r.text.contains(QLatin1String("holds a use")) ? 1 : 0;
            EXPECT_EQ(critical, 2);
            EXPECT_TRUE(waitFor([&] { return !jack::stillOpen(closing); }, kServerPatienceMs));
        },
        kServerPatienceMs);
}

// A client whose cycles stand still is taken for dropped only once the watch
// itself has seen its server run kNotRunFor without it. Looks further apart
// than kWatchGap (the watch held up with the whole program, stopped or
// starved, while the server went on) count anew: the client, held up with
// the watch, may have run meanwhile, and the server drops no client for it.
TEST_F(JackSound, AClientIsTakenForDroppedOnlyOnceTheWatchHasSeenItsServerRunWithoutIt) {
    using namespace std::chrono_literals;
    const std::string name = "zeltest-watchgap-" + std::to_string(getpid());
    PrivateServer server;
    ZEL_REQUIRE_OWN_JACK(server, name);
    JackSystem jack(name);
    ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
    const auto owned = jack::openClients();
    std::unique_ptr<SoundDevice> device = jack.createDevice("system");
    ASSERT_TRUE(rendering(*device));
    jack_client_t* const soundClient = openedSince(owned);
    ASSERT_TRUE(soundClient);
    const std::uint64_t losses = jack::losses();
    {
        const jack::Use use(jack::generation());
        ASSERT_TRUE(use);
        jack_deactivate(soundClient);  // its cycles stand still from now on
    }
    // The server's clock, read through a client of the test's (the watch's
    // losses leave it open).
    const zel::test::OwnJackClient clock("zeltest-clock", name);
    ASSERT_TRUE(clock);
    const jack_nframes_t start = jack_last_frame_time(clock.get());
    const auto notRunFrames =
        static_cast<jack_nframes_t>(jack_get_sample_rate(clock.get()) * std::chrono::duration<double>(jack::kNotRunFor).count());
    // The server runs twice kNotRunFor while the watch looks only now and then.
    ASSERT_TRUE(waitFor([&] {
        jack::watchTick();
        std::this_thread::sleep_for(jack::kWatchGap + 100ms);
        return static_cast<jack_nframes_t>(jack_last_frame_time(clock.get()) - start) >= 2 * notRunFrames;
    }, kServerPatienceMs)) << "the server did not run its cycles";
    EXPECT_FALSE(device->lost()) << "taken for dropped across looks the watch did not make";
    EXPECT_EQ(jack::losses(), losses);
    // Looks close together see the server run without it: it is lost.
    EXPECT_TRUE(waitFor([&] {
        jack::watchTick();
        return device->lost();
    }, kServerPatienceMs));
    EXPECT_EQ(jack::losses(), losses + 1);
}

// libjack stops a client's threads by cancelling them asynchronously, and
// the signal of a cancellation sent while the thread was still in libjack
// may arrive only once a callback of ours has begun: the callback still runs
// to its end (an unwinding through our code ends the process), and the
// thread is cancelled on its way back to libjack.
TEST(JackCallbacks, ACancellationSignalledBeforeACallbackBeganWaitsUntilItHasReturned) {
    struct Run {
        std::atomic<bool> finished{false};
        std::atomic<bool> backInLibjack{false};
    } run;
    // glibc handles the cancellation signal from the process's first
    // cancellation on (libjack's, in the program).
    pthread_t first{};
    ASSERT_EQ(pthread_create(&first, nullptr, [](void*) -> void* { for (;;) ::pause(); }, nullptr), 0);
    pthread_cancel(first);
    ASSERT_EQ(pthread_join(first, nullptr), 0);
    pthread_t thread{};
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void* arg) -> void* {
                      auto* r = static_cast<Run*>(arg);
                      pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);  // as libjack's threads run
                      jack::uncancelled([r] {
                          // The signal pthread_cancel sends a thread that takes
                          // asynchronous cancellation (glibc's first real-time
                          // signal), as it arrives after the callback began.
                          ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), __SIGRTMIN);
                          r->finished.store(true);
                      });
                      r->backInLibjack.store(true);
                      return nullptr;
                  },
                  &run),
              0);
    void* status = nullptr;
    ASSERT_EQ(pthread_join(thread, &status), 0);
    EXPECT_TRUE(run.finished.load()) << "the cancellation unwound through the callback";
    EXPECT_EQ(status, PTHREAD_CANCELED);
    EXPECT_FALSE(run.backInLibjack.load()) << "the cancellation was lost";
}

// The threads of this process.
std::vector<pid_t> threadsNow() {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc/self/task");
    if (!d) return out;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
    closedir(d);
    return out;
}

// An open whose connection to its server breaks while it opens: the open
// itself returns a client and says nothing, but the client's own thread
// found its connection broken, and libjack takes the server for gone for the
// whole process; its next open would free every client the process has,
// while other threads hold them. The program takes that open for the loss of
// every client at once and closes them itself before its next open, so
// libjack's cleanup finds nothing to free.
TEST_F(JackSound, AnOpenWhoseConnectionBreaksLosesEveryClientBeforeLibjackCanFreeAny) {
    inOwnProcess(
        [] {
            const std::string name = "zeltest-breaks-" + std::to_string(getpid());
            // The program's log, through which a verbose server's libjack
            // tells what the open does: once the open has its answer, the
            // connections it made are cut, and it returns once its client's
            // own thread has found them broken and ended.
            class CuttingLog : public ActiveLog {
            public:
                void write(std::string_view category, LogLevel level, const QString& text) override {
                    if (cut && text.contains(QLatin1String("JackLibClient::Open name = zeltest-breaking refnum"))) cut();
                    ActiveLog::write(category, level, text);
                }
                std::function<void()> cut;
            } log;
            PrivateServer server;
            server.verbose = true;
            server.asynchronous = true;  // it lets the clients closed behind it go without waiting for their cycles
            ZEL_REQUIRE_OWN_JACK(server, name);
            JackSystem jack(name);
            midi::JackMidiSystem midi(std::make_shared<SteadyClock>(), name);
            ASSERT_TRUE(waitFor([&] { return !jack.enumerate().empty(); }, kServerPatienceMs));
            // A device opened as the program opens one again after a loss; a
            // loaded machine can also keep a verbose server from answering the
            // first open in time, and the program then says there is none.
            std::unique_ptr<SoundDevice> device;
            const auto open = [&] {
                return waitFor([&] {
                    try {
                        device = jack.createDevice("system");
                    } catch (const SoundError&) {
                    }
                    return device != nullptr;
                }, kServerPatienceMs);
            };
            ASSERT_TRUE(open());
            ASSERT_TRUE(rendering(*device));
            ASSERT_TRUE(waitFor([&] { return !midi.clientName().empty(); }, kServerPatienceMs));

            const std::uint64_t losses = jack::losses();
            const std::vector<int> socketsBefore = sockets();
            const std::vector<pid_t> threadsBefore = threadsNow();
            bool ended = false;
            log.cut = [&] {
                for (int fd : socketsSince(socketsBefore)) shutdown(fd, SHUT_RDWR);
                for (int i = 0; i < 60000 && !ended; ++i) {
                    const std::vector<pid_t> now = threadsNow();
                    ended = std::all_of(now.begin(), now.end(), [&](pid_t t) {
                        return std::find(threadsBefore.begin(), threadsBefore.end(), t) != threadsBefore.end();
                    });
                    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            };
            jack::openClient(name, "zeltest-breaking");
            log.cut = nullptr;
            ASSERT_TRUE(ended) << "the open's own thread did not end";
            EXPECT_EQ(jack::losses(), losses + 1) << "the open whose connection broke lost nothing";
            EXPECT_TRUE(device->lost());

            // The program opens all anew: libjack finds none of its clients to free.
            device.reset();
            EXPECT_TRUE(open());
            if (device) EXPECT_TRUE(rendering(*device));
            int closedFirst = 0;
            for (const LogRecord& r : log.lines()) {
                EXPECT_FALSE(r.text.contains(QLatin1String("clients are still allocated"))) << r.text.toStdString();
                closedFirst += r.text.contains(QLatin1String("closed before any client opens anew")) ? 1 : 0;
            }
            EXPECT_EQ(closedFirst, 1);
        },
        3 * kServerPatienceMs);
}

// libjack's own cleanup inside an open says that the server is not running
// on the opening thread, and the open then goes on and makes a sound
// connection: that open loses nothing.
TEST_F(JackSound, AnOpenThatGoesOnPastLibjacksWordsOfCleanupLosesNothing) {
    const std::string name = "zeltest-pastcleanup-" + std::to_string(getpid());
    // The program's log, through which a verbose server's libjack tells what
    // the open does: as it opens, libjack's words of a cleanup are said.
    class SayingLog : public ActiveLog {
    public:
        void write(std::string_view category, LogLevel level, const QString& text) override {
            if (text.contains(QLatin1String("JackLibClient::Open name = zeltest-past refnum")) && !said.exchange(true))
                jack_error_callback("Server is not running");
            ActiveLog::write(category, level, text);
        }
        std::atomic<bool> said{false};
    } log;
    PrivateServer server;
    server.verbose = true;
    ZEL_REQUIRE_OWN_JACK(server, name);
    const std::uint64_t losses = jack::losses();
    const jack::OpenedClient past = jack::openClient(name, "zeltest-past");
    ASSERT_TRUE(past);
    EXPECT_TRUE(log.said.load());
    EXPECT_TRUE(jack::stillOpen(past));
    EXPECT_EQ(jack::losses(), losses);
    jack::forget(past);
    jack::closeClient(past);
}

}  // namespace
}  // namespace zel::sound
