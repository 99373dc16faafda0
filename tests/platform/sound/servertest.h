#pragma once
// Helpers for tests against real sound servers: skipping when a server is
// absent (failing instead when scripts/test promised it), and private
// servers that a test may kill.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <vector>
#include <functional>
#include <csignal>
#include <sys/types.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <future>
#include <memory>
#include <utility>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <linux/capability.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <string>
#include <gtest/gtest.h>
#include <optional>

#include "jackturn.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/soundsystem.h"
#include "serverwait.h"

namespace zel::sound::test {

#define ZEL_REQUIRE_SERVER(present, what)                                                 \
    do {                                                                                  \
        if (!(present)) {                                                                 \
            if (zel::sound::test::serversPromised()) FAIL() << what << " is not running"; \
            GTEST_SKIP() << what << " is not running (scripts/test starts it)";           \
        }                                                                                 \
    } while (0)

// Starts a test's own jackd under name: skipped, saying why, when it
// quits for the machine's load as it starts (a server that cannot start),
// else as ZEL_REQUIRE_SERVER.
#define ZEL_REQUIRE_OWN_JACK(server, name)                                                                  \
    do {                                                                                                    \
        if (!(server).startJack(name)) {                                                                    \
            if (const std::optional<std::string> why = (server).diedOfItsOwnLimits())                       \
                GTEST_SKIP() << "the test's own jackd quit for the machine's load as it started: " << *why; \
            ZEL_REQUIRE_SERVER(false, "jackd");                                                             \
        }                                                                                                   \
    } while (0)

// Whether a sound server lists its devices to the program: at once where no
// test server was promised, else within kServerPatienceMs. Each listing
// gives the server the program's second to answer, which a loaded
// machine's server can miss (a server that another test has just stopped
// or started, on two busy cores).
template <class System>
bool serverLists(System& system) {
    if (!serversPromised()) return !system.enumerate().empty();
    return waitFor([&] { return !system.enumerate().empty(); }, kServerPatienceMs);
}

// Whether a program's JACK client comes up: at once where no test server was
// promised, else within kServerPatienceMs. The program gives a server a second
// to answer and asks again a little later (a show is never held up for it);
// a loaded machine's server can take longer than that.
template <class Midi>
bool jackClientComes(Midi& midi) {
    if (!serversPromised()) return !midi.clientName().empty();
    return waitFor([&] { return !midi.clientName().empty(); }, kServerPatienceMs);
}

// Holds the machine's turn for JACK tests (see jackturn.h) for as long as
// it lives: a fixture's first member, from before its first client opens to
// after its last has closed.
class JackTurn {
public:
    JackTurn() {
        // A death test's process runs the test again while the test that
        // started it holds the turn and waits for it.
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
        lock_.emplace();
        if (!lock_->opened()) {
            ADD_FAILURE() << "cannot open " << jackTurnPath();
            return;
        }
        // For as long as other runs' JACK tests take, one after another
        // (three loaded runs side by side held it for over five minutes):
        // the binary's own time limit ends a run whose turn never comes,
        // and the line below says why.
        if (!waitFor([&] { return lock_->tryTake(); }, 300000)) {
            std::fprintf(stderr, "other test runs have held the JACK tests' turn for five minutes: still waiting\n");
            if (!lock_->take()) ADD_FAILURE() << "cannot take the JACK tests' turn (" << jackTurnPath() << ")";
        }
    }
    JackTurn(const JackTurn&) = delete;
    JackTurn& operator=(const JackTurn&) = delete;

private:
    std::optional<JackTurnLock> lock_;
};

inline bool mayRunRealTime();

// Records what a sink plays, through a server's own recording tool (parec,
// pw-record) writing raw interleaved float frames of the sink's channels
// into a file. Not into a pipe: a recorder stops in its data thread while
// the pipe is full, that is whenever the test's thread is slow to empty it
// on a loaded machine, and the graph it is part of then misses cycles, which
// leaves gaps of silence in what every stream of that server plays.
class MonitorRecording {
public:
    // program and args must write raw interleaved float32 at 48 kHz of channels channels to stdout.
    // The recorder runs on a real-time policy where this process may grant
    // one: at normal priority, on a loaded machine, it is now and then held
    // from its core for longer than the server keeps what it captured, and
    // the cycles it missed are gone from the recording without a trace (no
    // silence: the sound on both sides of the gap is joined), which makes a
    // tone that was played whole look short.
    MonitorRecording(const QString& program, const QStringList& args, int channels) : channels_(channels) {
        file_.setFileName(dir_.filePath("monitor.raw"));
        proc_.setStandardOutputFile(file_.fileName());
        if (mayRunRealTime()) proc_.start("chrt", QStringList{"--fifo", "10", program} + args);
        else proc_.start(program, args);
    }
    ~MonitorRecording() {
        proc_.kill();
        proc_.waitForFinished(10000);
    }

    // Started and delivering: a new recorder of an idle sink hears it only
    // once what the sink rendered ahead is through.
    bool flowing() {
        if (!proc_.waitForStarted(10000)) return false;
        return waitFor(
            [&] {
                readNew();
                return raw_.size() >= 48000 / 10 * channels_ * 4;
            },
            10000);
    }

    // Waits (the event loop running) until the recorder has delivered ms
    // more of the sink's sound; false when it has not within ten seconds.
    // The server's own clock has then moved on that far, however loaded the
    // machine: the time to show that something stays as it is.
    bool recordFor(int ms) {
        readNew();
        const qint64 until = raw_.size() + qint64(48) * ms * channels_ * qint64(sizeof(float));
        return waitFor(
            [&] {
                readNew();
                return raw_.size() >= until;
            },
            10000);
    }

    // Stops the recorder; the frames it delivered, interleaved.
    std::vector<float> stop() {
        proc_.terminate();
        proc_.waitForFinished(10000);
        readNew();
        std::vector<float> out(static_cast<std::size_t>(raw_.size()) / sizeof(float) / channels_ * channels_);
        std::memcpy(out.data(), raw_.constData(), out.size() * sizeof(float));
        raw_.clear();
        return out;
    }

    // Stops the recorder once what it delivered holds sound followed by
    // quietMs of silence on every channel (at most ten seconds on): a server
    // plays what it has queued well after the player rendered its end, and
    // a loaded machine delays the recorder too, so a fixed wait cuts the
    // end of what was played off the recording now and then.
    std::vector<float> stopOnceQuiet(int quietMs = 300) {
        std::size_t scanned = 0, end = 0;  // frames looked at; one past the last frame with sound
        waitFor(
            [&] {
                readNew();
                const auto* x = reinterpret_cast<const float*>(raw_.constData());
                const std::size_t frames = static_cast<std::size_t>(raw_.size()) / sizeof(float) / channels_;
                for (std::size_t f = scanned; f < frames; ++f)
                    for (int c = 0; c < channels_; ++c)
                        if (std::fabs(x[f * channels_ + c]) > 1e-3f) end = f + 1;
                scanned = frames;
                return end > 0 && frames - end >= static_cast<std::size_t>(48 * quietMs);
            },
            10000);
        return stop();
    }

private:
    // What the recorder wrote since the last call, appended to raw_.
    void readNew() {
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return;
        raw_ += file_.readAll();
    }

    QTemporaryDir dir_;
    QFile file_;
    QByteArray raw_;
    QProcess proc_;
    int channels_;
};

// A PulseAudio sink's monitor ("<sink>.monitor") at 48 kHz; server: a
// server's address, empty for the usual one.
// channelMap: the sink's positions, which the recording keeps channel for
// channel (else the server's default map for that many channels, which a
// sink of other positions would have mixed into it).
inline MonitorRecording recordPulseMonitor(const QString& monitor, int channels, const std::string& server = {},
                                           const QString& channelMap = {}) {
    QStringList args;
    if (!server.empty()) args << "--server" << QString::fromStdString(server);
    args << "-d" << monitor << "--raw"
         << "--format=float32le"
         << "--rate=48000"
         << "--channels=" + QString::number(channels) << "--latency-msec=20";
    if (!channelMap.isEmpty()) args << "--channel-map=" + channelMap;
    return MonitorRecording("parec", args, channels);
}

// A PipeWire sink's own channels (FL FR, or AUX0.. beyond stereo) at 48 kHz.
// positions: the sink's channel positions, when not those; remote: a
// server's socket, empty for the usual one.
inline MonitorRecording recordPipeWireSink(const QString& sink, int channels, QStringList positions = {},
                                           const std::string& remote = {}) {
    QStringList map = positions;
    for (int c = 0; map.size() < channels; ++c)
        map << (channels == 2 ? (c == 0 ? "FL" : "FR") : "AUX" + QString::number(c));
    // pw-record takes the environment's server over its --remote: env
    // names the server in both (and execs it, so it is what is stopped).
    QStringList server;
    if (!remote.empty()) server << "PIPEWIRE_REMOTE=" + QString::fromStdString(remote);
    return MonitorRecording(
        "env",
        server + QStringList{"pw-record", "--target", sink, "-P", "{ stream.capture.sink=true stream.dont-remix=true }",
                             "--rate", "48000", "--channels", QString::number(channels), "--channel-map", map.join(','),
                             "--format", "f32", "--latency", "10ms", "-"},
        channels);
}

// A sound server run by one test, on a folder and name of its own.
class PrivateServer {
public:
    ~PrivateServer() { terminate(); }

    // The null sink zel_private, stereo or of channels channels (in the
    // positions of channelMap, "front-left,front-right,...", else the server's own).
    bool startPulse(int channels = 2, const QString& channelMap = {}) {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) return false;
        const QString d = dir_.path();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_RUNTIME_PATH", d);
        env.insert("PULSE_STATE_PATH", d);
        env.insert("XDG_RUNTIME_DIR", d);
        env.insert("HOME", d);
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.setStandardOutputFile(QProcess::nullDevice());
        proc_.start(
            "pulseaudio",
            {"-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
             "--high-priority=no", "--log-level=0", "-L",
             "module-native-protocol-unix socket=" + d + "/native auth-anonymous=1", "-L",
             "module-null-sink sink_name=zel_private rate=48000 sink_properties=device.description=Private channels=" +
                 QString::number(channels) + (channelMap.isEmpty() ? QString() : " channel_map=" + channelMap)});
        address_ = "unix:" + d.toStdString() + "/native";
        return proc_.waitForStarted(10000);
    }

    // JACK keeps at most eight servers in a registry that outlives them and
    // frees a dead server's entry only when a server of the same name
    // starts (scripts/test-servers empties it while no jackd runs). A test
    // that kills its server starts it again under the same name and stops
    // it with terminate() at the end. The name holds the test process's pid:
    // other checkouts run the same tests on the machine at the same time,
    // and a second jackd of a name already taken quits at once, leaving the
    // test talking to the other run's server, which that run stops and ends
    // under it.
    // Returns once the server answers under that name; false, starting
    // nothing, when another server answers under it already, and false when
    // this jackd quit.
    // Whether startJack runs the server as a show would, not waiting for each
    // client in its cycle (a client that dies then holds up no other).
    bool asynchronous = false;
    // Whether startJack runs the server with jackd's own defaults for all but
    // the driver, its rate and period, as a user starts it: asynchronous, its
    // own client timeout, real-time scheduling where the machine grants it,
    // and the dummy driver's own wait between cycles.
    bool asAUserStartsIt = false;
    // Whether startJack runs the server verbose: libjack then logs, through
    // the program's log, what every client of it does.
    bool verbose = false;
    bool startJack(const std::string& name) {
        if (QStandardPaths::findExecutable("jackd").isEmpty()) return false;
        if (jackAnswers(name)) {
            std::fprintf(stderr, "another JACK server answers under the name %s\n", name.c_str());
            return false;
        }
        // What it says goes to a file of this start's own (see
        // diedOfItsOwnLimits), and on to the test's output once it has ended.
        forwardJackLog();
        jackLog_ = dir_.filePath(QStringLiteral("jackd-%1.log").arg(++jackStarts_));
        jackLogForwarded_ = false;
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.setStandardErrorFile(jackLog_);
        proc_.setStandardOutputFile(QProcess::nullDevice());
        // Told to quit when the test process ends, however it ends (a test
        // stopped at its time limit): a jackd left running keeps its
        // registry entry for good.
        proc_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QStringList args{
            "--no-realtime", "-t", "10000", "-n", QString::fromStdString(name), "-d", "dummy", "-r", "48000", "-p",
            "256",           "-w", "5333"};
        if (!asynchronous) args.insert(1, QStringLiteral("-S"));
        if (asAUserStartsIt)
            args = QStringList{"-n", QString::fromStdString(name), "-d", "dummy", "-r", "48000", "-p", "256"};
        if (verbose) args.insert(1, QStringLiteral("-v"));
        proc_.start("jackd", args);
        address_ = name;
        jackName_ = name;
        if (!proc_.waitForStarted(10000)) return false;
        return waitFor([&] { return proc_.state() != QProcess::Running || jackAnswers(name); }, kServerPatienceMs) &&
               proc_.state() == QProcess::Running;
    }

    // Whether the running jackd has said text of itself.
    bool said(const char* text) const {
        QFile log(jackLog_);
        return !jackLog_.isEmpty() && log.open(QIODevice::ReadOnly) && log.readAll().contains(text);
    }

    // Why this server's jackd ended by itself, in its own words, when it
    // ended for the machine's load (given waitMs to be seen to end): jackd
    // gives each new thread about a second to start, which a loaded machine
    // can miss, and quits then. Empty while it runs, and when it ended for
    // anything else (a fault to report).
    std::optional<std::string> diedOfItsOwnLimits(int waitMs = 0) {
        if (jackLog_.isEmpty()) return std::nullopt;
        if (proc_.state() != QProcess::NotRunning && !proc_.waitForFinished(waitMs)) return std::nullopt;
        QFile log(jackLog_);
        if (!log.open(QIODevice::ReadOnly)) return std::nullopt;
        while (!log.atEnd()) {
            const QByteArray line = log.readLine().trimmed();
            for (const char* limit : {"cannot start thread", "Cannot create thread", "Cannot create message buffer"})
                if (line.contains(limit)) return line.toStdString();
        }
        return std::nullopt;
    }

    // PipeWire with WirePlumber through scripts/pipewire-server, on a folder
    // of its own (the same one when called again); its null sinks zel_pw_a
    // and zel_pw_multi. Returns once WirePlumber has chosen a default sink,
    // so streams are linked.
    bool startPipeWire() {
        for (const char* tool : {"pipewire", "wireplumber", "dbus-daemon", "wpctl"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
        const QString d = dir_.path() + "/pipewire";
        pipewireDir_ = d;
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.setStandardOutputFile(QProcess::nullDevice());
        proc_.start(QStringLiteral(ZEL_SOURCE_DIR "/scripts/pipewire-server"), {d});
        address_ = (d + "/pipewire-0").toStdString();
        if (!proc_.waitForStarted(10000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kServerPatienceMs && proc_.state() == QProcess::Running) {
            QProcess wpctl;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PIPEWIRE_REMOTE", QString::fromStdString(address_));
            wpctl.setProcessEnvironment(env);
            wpctl.start("wpctl", {"inspect", "@DEFAULT_AUDIO_SINK@"});
            if (wpctl.waitForFinished(5000) && wpctl.exitStatus() == QProcess::NormalExit && wpctl.exitCode() == 0)
                return true;
            if (wpctl.state() != QProcess::NotRunning) wpctl.kill(), wpctl.waitForFinished(1000);
            QThread::msleep(100);
        }
        return false;
    }

    // SIGKILL: the server vanishes without a word to its clients. For
    // PipeWire, its daemon (the script then stops WirePlumber and D-Bus).
    void kill() {
        if (proc_.state() == QProcess::NotRunning) return;
        if (!pipewireDir_.isEmpty()) {
            QFile pidFile(pipewireDir_ + "/pipewire.pid");
            const qint64 pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLongLong() : 0;
            if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0 && proc_.waitForFinished(10000)) return;
        }
        proc_.kill();
        proc_.waitForFinished(10000);
    }
    // SIGSTOP and SIGCONT: a server that hangs, and goes on again.
    void pause() { send(SIGSTOP); }
    void resume() { send(SIGCONT); }
    // SIGTERM: the server quits on its own terms. jackd needs it: a jackd
    // killed outright leaves its entry in JACK's registry of at most eight
    // servers (for good, under a name of its own), and later servers then
    // fail to start. So it is given longer than its client timeout (ten
    // seconds here), which a synchronous server may wait out on its way out
    // on a loaded machine.
    void terminate() {
        if (proc_.state() == QProcess::NotRunning) return forwardJackLog();
        proc_.terminate();
        if (!proc_.waitForFinished(60000)) {
            std::fprintf(stderr, "the server did not quit within a minute of SIGTERM: killed\n");
            kill();
            if (!jackName_.empty()) freeJackEntry(jackName_);
        }
        forwardJackLog();
    }

    const std::string& address() const { return address_; }
    pid_t pid() const { return proc_.state() == QProcess::NotRunning ? 0 : pid_t(proc_.processId()); }
    // The process that runs the server's cycles: PipeWire's daemon (not the
    // script around it), else the server itself.
    pid_t serverPid() const {
        if (pipewireDir_.isEmpty() || pid() == 0) return pid();
        QFile pidFile(pipewireDir_ + "/pipewire.pid");
        return pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toLongLong()) : 0;
    }

private:
    // Whether a JACK server answers under name. Asked by a client of a name
    // of its own, as JACK clients of one name opening at the same time on
    // any servers disturb each other (see JackTurn).
    static bool jackAnswers(const std::string& name) {
        QProcess check;
        check.setStandardErrorFile(QProcess::nullDevice());
        check.start("jack_wait", {"-c", "-s", QString::fromStdString(name), "-n",
                                  QString::fromStdString("zeltest-wait-" + std::to_string(getpid()))});
        if (!check.waitForFinished(30000)) check.kill(), check.waitForFinished(1000);
        // Its last line: a verbose server has libjack say more before it.
        return check.readAllStandardOutput().trimmed().split('\n').last().trimmed() == "running";
    }

    // JACK frees a dead server's registry entry when a server of its name
    // starts: one is started under it with no client, and quits at once.
    static void freeJackEntry(const std::string& name) {
        QProcess jackd;
        jackd.setStandardOutputFile(QProcess::nullDevice());
        jackd.setStandardErrorFile(QProcess::nullDevice());
        jackd.start("jackd",
                    {"--no-realtime", "-n", QString::fromStdString(name), "-d", "dummy", "-r", "48000", "-p", "256"});
        if (!jackd.waitForStarted(10000)) return;
        waitFor([&] { return jackd.state() != QProcess::Running || jackAnswers(name); }, kServerPatienceMs);
        jackd.terminate();
        if (!jackd.waitForFinished(60000)) jackd.kill(), jackd.waitForFinished(10000);
    }

    // What the last jackd started wrote, passed on to the test's output
    // once it has ended.
    void forwardJackLog() {
        if (jackLog_.isEmpty() || jackLogForwarded_ || proc_.state() != QProcess::NotRunning) return;
        QFile log(jackLog_);
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray text = log.readAll();
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
        }
        jackLogForwarded_ = true;
    }

    void send(int sig) {
        if (proc_.state() != QProcess::NotRunning) ::kill(pid_t(proc_.processId()), sig);
    }

    QTemporaryDir dir_;
    QString pipewireDir_;   // set by startPipeWire()
    std::string jackName_;  // set by startJack()
    QString jackLog_;       // what the last jackd started says
    int jackStarts_ = 0;
    bool jackLogForwarded_ = false;
    QProcess proc_;
    std::string address_;
};

// A server not running (yet: a desktop's starts with the login, maybe after
// the program) lists nothing and has not answered: its devices are waited
// for, not missing, and an open meets no server. Once it runs (start, on
// the folder or name it had), it answers with them.
inline void expectNoAnswerUntilItRuns(sound::SoundSystem& later, const std::function<bool()>& start,
                                      const std::string& identity) {
    EXPECT_TRUE(later.enumerate().empty());
    EXPECT_FALSE(later.answered());
    EXPECT_THROW(later.createDevice(identity), sound::ServerUnanswered);
    EXPECT_FALSE(later.answered());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([&] { return !later.enumerate().empty(); }, kServerPatienceMs));
    EXPECT_TRUE(later.answered());
    EXPECT_NE(later.createDevice(identity), nullptr);
}

// The program's PulseAudio system on a private server that has started,
// held to the sound deadline as the program holds it; null when the server's
// devices are not listed within the servers' patience.
inline std::unique_ptr<sound::SoundSystem> listedPulse(PrivateServer& server) {
    auto pulse = sound::withDeadline(std::make_unique<sound::PulseSystem>(server.address()), sound::soundDeadline());
    if (!waitFor([&] { return !pulse->enumerate().empty(); }, kServerPatienceMs)) return nullptr;
    return pulse;
}

// A server stopped with SIGSTOP, resumed at the latest after ms (so a call
// that waits for it for as long as it hangs returns then, and the test
// fails instead of hanging), or at resume(). resumedByDeadline() tells
// whether the deadline had to do it: what was to return while the server
// hung did not.
class StoppedServer {
public:
    StoppedServer(PrivateServer& server, int ms) : pid_(server.serverPid()) {
        // A server that has gone has no process to stop: a pid of 0 would
        // stop this test's own process group, which then hangs until ctest
        // kills it.
        if (pid_ <= 0) {
            ADD_FAILURE() << "the server to stop is no longer running";
            resumed_ = true;
            return;
        }
        ::kill(pid_, SIGSTOP);
        thread_ = std::thread([this, ms] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return resumed_; })) {
                byDeadline_ = true;
                resumed_ = true;
                ::kill(pid_, SIGCONT);
            }
        });
    }
    ~StoppedServer() { resume(); }
    void resume() {
        {
            std::lock_guard lock(mutex_);
            if (!resumed_) ::kill(pid_, SIGCONT);
            resumed_ = true;
        }
        done_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    bool resumedByDeadline() {
        std::lock_guard lock(mutex_);
        return byDeadline_;
    }

private:
    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool resumed_ = false;
    bool byDeadline_ = false;
    std::thread thread_;
};

// Threads of this process on a real-time policy.
inline int realTimeThreads() {
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const int policy =
            sched_getscheduler(static_cast<pid_t>(std::stoi(task.path().filename().string()))) & ~SCHED_RESET_ON_FORK;
        if (policy == SCHED_FIFO || policy == SCHED_RR) ++n;
    }
    return n;
}

// Whether this process may put a thread on a real-time policy by itself.
inline bool mayRunRealTime() {
    bool may = false;
    std::thread([&] {
        sched_param p{};
        p.sched_priority = 1;
        may = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    }).join();
    return may;
}

// Takes from this process the rights to real-time scheduling: CAP_SYS_NICE
// of this thread (and so of the threads it starts from now on) and
// RLIMIT_RTPRIO. On a machine without RTKit nothing then grants it.
inline bool refuseRealTime() {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_RTPRIO, &none) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, caps) != 0) return false;
    for (auto* set : {&caps[0].effective, &caps[0].permitted, &caps[0].inheritable}) *set &= ~(1u << CAP_SYS_NICE);
    return syscall(SYS_capset, &header, caps) == 0 && !mayRunRealTime();
}

// Runs body in a process of its own (this test binary again, with no thread
// of this one's) that has first given up its rights to real time, and
// expects it to come back with exit code 0 and stderr matching pattern.
inline void expectWithRealTimeRefused(const std::function<void()>& body,
                                      const ::testing::Matcher<const std::string&>& output) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!refuseRealTime()) {
                std::fprintf(stderr, "real time could not be refused\n");
                std::_Exit(2);
            }
            body();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), output);
    GTEST_FLAG_SET(death_test_style, style);
}
// pattern: a regular expression the output contains.
inline void expectWithRealTimeRefused(const std::function<void()>& body, const char* pattern) {
    expectWithRealTimeRefused(body, ::testing::ContainsRegex(pattern));
}

// ---- A test in a process of its own ---------------------------------------
//
// libjack stops a client's threads by cancelling them, and one cancelled
// while it holds libjack's lock leaves every later open and close of that
// process waiting forever. A test that may bring that out runs its body in
// a process of its own (this test binary again, the test run anew up to the
// body), which is ended when the body's thread stops waking up.

// The system call a thread of this process waits in ("running" while it
// runs): what a test that did not end was held in.
inline std::string waitingIn(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string nr;
    in >> nr;
    return nr;
}

// How often a thread of this process has been switched in: it stays the
// same only while the thread neither wakes nor runs.
inline std::string switchesOf(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line, counts;
    while (std::getline(in, line))
        if (line.find("ctxt_switches:") != std::string::npos) counts += line;
    return counts;
}

// Runs body in a process of its own: its failures are this test's, and a
// skip in it skips this test. hung, asked every second, names what holds
// the body for good when it should be skipped for it (a fault that is not
// the program's). A body whose thread has neither woken nor run for stillMs
// is held for good and fails, with the system call it waits in. It is no
// limit on how long the body takes: on a loaded machine a thread that waits
// its turn, or for a slow server, still wakes now and then.
inline void inOwnProcess(const std::function<void()>& body, int stillMs,
                         const std::function<std::optional<std::string>()>& hung = {}) {
    static constexpr int kSkipped = 77;
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    std::optional<QTemporaryDir> dir;
    if (!child) {
        dir.emplace();
        // The child is this binary again, started with this environment.
        qputenv("ZEL_TEST_SKIP_REASON", dir->filePath(QStringLiteral("skipped")).toLocal8Bit());
    }
    const auto skip = [](const std::string& why) {
        QFile f(qEnvironmentVariable("ZEL_TEST_SKIP_REASON"));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromStdString(why));
        f.close();
        std::_Exit(kSkipped);
    };
    int code = -1;
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const pid_t main = static_cast<pid_t>(::syscall(SYS_gettid));
            std::thread([=] {
                std::string seen = switchesOf(main);
                for (int still = 0; still < stillMs;) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    if (hung)
                        if (const std::optional<std::string> why = hung()) skip(*why);
                    std::string now = switchesOf(main);
                    still = now == seen ? still + 1000 : 0;
                    seen = std::move(now);
                }
                std::fprintf(stderr, "the test's thread has not woken for %d s; it waits in system call %s\n",
                             stillMs / 1000, waitingIn(main).c_str());
                std::_Exit(1);
            }).detach();
            body();
            const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
            if (result.Skipped())
                for (int i = 0; i < result.total_part_count(); ++i)
                    if (result.GetTestPartResult(i).skipped()) skip(result.GetTestPartResult(i).message());
            // GoogleTest tells failures on stdout, which only this process sees.
            for (int i = 0; i < result.total_part_count(); ++i)
                if (const ::testing::TestPartResult& part = result.GetTestPartResult(i); part.failed())
                    std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "?",
                                 part.line_number(), part.message());
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        [&](int status) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return code == 0 || code == kSkipped;
        },
        "");
    GTEST_FLAG_SET(death_test_style, style);
    if (code == kSkipped) {
        QFile f(qEnvironmentVariable("ZEL_TEST_SKIP_REASON"));
        GTEST_SKIP() << (f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(no reason given)"));
    }
}

// Lets a helper the test holds (a client's open held at its step) go on,
// once: when the test says, or at its end however it ends (a helper left
// held would have the system's end wait for it for good).
struct LetGo {
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    bool done = false;
    // What the holding helper waits on (taken once).
    std::shared_future<void> until() { return release->get_future().share(); }
    void go() {
        if (!std::exchange(done, true)) release->set_value();
    }
    ~LetGo() { go(); }
};

}  // namespace zel::sound::test
