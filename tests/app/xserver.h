#pragma once
// An X server of a test's own (Xvfb) for the real program in a child process.

#include "core/fileoperations.h"
#include "core/show.h"
#include "support/zeltest.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace zel::test {

// An Xvfb of the test's own; it names its display through a pipe. It does
// not reset when its last client goes (a program ended by a test): a reset
// under load refuses the next test's program for a while.
class XServer {
public:
    // Generous: a loaded machine.
    static constexpr int kStartMs = 60000;

    bool start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        process_.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp"),
             // The program draws nothing through OpenGL. The server's GLX
             // start pins itself to each core in turn to learn the machine's
             // caches: on a loaded machine that took over a minute.
             QStringLiteral("-extension"), QStringLiteral("GLX"),
             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        ::close(fds[1]);
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (!number.endsWith('\n') && t.elapsed() < kStartMs) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;
            number.append(c);
        }
        ::close(fds[0]);
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return number.endsWith('\n');
    }
    ~XServer() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(10000);
    }
    const QString& display() const { return display_; }
    // The display goes away at once, as when its server is killed.
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    QString display_;
};

// A test suite's server: started, or nullptr when it did not start.
inline XServer* startedXServer() {
    auto* server = new XServer;
    if (server->start()) return server;
    delete server;
    return nullptr;
}

// The program's own folders in `dir` (home, config, data and a private run
// folder) and its environment on `display`: the X11 platform, those folders,
// the offline sound device, no JACK server started for it.
inline bool makeProgramFolders(const QTemporaryDir& dir) {
    for (const char* d : {"home", "config", "data", "run"})
        if (!QDir(dir.path()).mkpath(QString::fromLatin1(d))) return false;
    return QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
inline QProcessEnvironment programEnvironment(const QString& display, const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("ZEL_SOUND_BACKEND"), QStringLiteral("offline"));
    env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=0"));
    return env;
}

// A suite whose tests start the real program in a child process on an X
// server the suite shares, each test in folders of its own (dir_); the
// program still running at a test's end is killed.
class ProgramOnXTest : public ZelTest {
protected:
    static void SetUpTestSuite() { xserver_ = startedXServer(); }
    static void TearDownTestSuite() {
        delete xserver_;
        xserver_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ZelTest::SetUp());
        ASSERT_NE(xserver_, nullptr) << "Xvfb did not start";
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(makeProgramFolders(dir_));
    }
    void TearDown() override {
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished(10000);
        }
        ZelTest::TearDown();
    }
    // Saves `s` to `path` with its first buss on `device` (the offline
    // device the program is given, unless a test wants another).
    static bool saveOnFirstBuss(Show s, const QString& path, const QString& device = QStringLiteral("Offline Output")) {
        BussEntry buss;
        buss.deviceName = device;
        buss.deviceIndex = 1;
        s.bussTable = {BussEntry{}, buss, BussEntry{}};
        return fileOperations::saveShowFile(path, s);
    }

    static inline XServer* xserver_ = nullptr;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> program_;
};

// The keyboard's auto-repeat on the display, on for every key: the first
// repeat `delayMs` after the press, then `perSecond` a second. False when the
// display could not be opened or refused it.
bool setKeyRepeat(const QString& display, int delayMs, int perSecond);

}  // namespace zel::test
