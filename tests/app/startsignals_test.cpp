// A signal that ends the program (SIGTERM, SIGINT, SIGHUP) while it starts,
// with the real program in a child process on an X server of the test's
// own: at swept moments of the start, found by what the program shows
// (its threads, the splash, the main window, a box of the start), it ends
// once, its own way, with the signal's status; nothing was edited, so
// nothing is kept and the show is left as it was.
#include "app/xserver.h"
#include "core/show.h"
#include "cues/showbuilder.h"
#include "support/showfiles.h"
#include "support/zeltest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

using namespace zel;
using zel::test::appendCue;
using zel::test::bytesOf;
using zel::test::ProgramOnXTest;

const zel::test::SubsystemsUnderTest kUnderTest{};

namespace {

// Generous: the program under the sanitizers on a loaded machine.
constexpr int kWaitMs = 60000;

// A moment of the start, as the program shows it.
enum class Moment {
    running,      // its own code runs: it has started its first thread beyond the main one
    splash,       // the splash is shown
    showOpening,  // the main window carries the show's name, the start finishing
    startBox,     // a box of the start waits: a second instance's "Zel already running!"
};

const char* nameOf(Moment m) {
    switch (m) {
    case Moment::running: return "running";
    case Moment::splash: return "splash";
    case Moment::showOpening: return "show opening";
    case Moment::startBox: return "start box";
    }
    return "?";
}

const char* nameOf(int signal) {
    return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "?";
}

class StartSignalTest : public ProgramOnXTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramOnXTest::SetUp());
        ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "no program at " << program().toStdString();
        showPath_ = dir_.filePath("play.zel");
        Show s;
        appendCue(s, QStringLiteral("1.00"), QStringLiteral("House lights"));
        appendCue(s, QStringLiteral("2.00"), QStringLiteral("Storm"));
        ASSERT_TRUE(saveOnFirstBuss(s, showPath_));
        showBytes_ = bytesOf(showPath_);
    }

    static QString program() {
        const QString other = qEnvironmentVariable("ZEL_TEST_PROGRAM");
        return other.isEmpty() ? QStringLiteral(ZEL_PROGRAM) : other;
    }

    std::unique_ptr<QProcess> start(const QString& log) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(zel::test::programEnvironment(xserver_->display(), dir_));
        p->setStandardOutputFile(log);
        p->setStandardErrorFile(log);
        p->start(program(), {showPath_});
        return p;
    }

    // xdotool's search on the display: true when a shown window's title matches.
    bool windowShown(const QString& pattern) {
        QProcess x;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xserver_->display());
        x.setProcessEnvironment(env);
        x.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        x.waitForFinished(kWaitMs);
        return !x.readAllStandardOutput().trimmed().isEmpty();
    }

    static int threadsOf(const QProcess& p) {
        return static_cast<int>(QDir(QStringLiteral("/proc/%1/task").arg(p.processId()))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                    .size());
    }

    // Waits until `ready` holds or `p` has ended.
    template <class F>
    static bool waitUntil(const QProcess& p, F&& ready) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWaitMs) {
            if (p.state() == QProcess::NotRunning) return false;
            if (ready()) return true;
            QTest::qWait(5);
        }
        return false;
    }

    QStringList keptCopies() const {
        QStringList found;
        for (const QString& folder : {dir_.path(), dir_.filePath("data/Zel Show Control")})
            found << QDir(folder).entryList({QStringLiteral("* (kept *).*")}, QDir::Files);
        return found;
    }

    QString showPath_;
    QByteArray showBytes_;
};

// Signals at swept moments of the start, each after a delay drawn from the
// moment's range: the program ends by its own end, with 128 + the signal,
// having said so once, no crash or sanitizer report, nothing kept, the show
// as it was, and the next start is not refused as a second instance.
TEST_F(StartSignalTest, ASignalAtAnyMomentOfTheStartEndsTheProgramOnceWithItsStatus) {
    struct Case {
        Moment moment;
        int signal;
        int maxDelayMs;
    };
    const Case cases[] = {
        {Moment::running, SIGTERM, 0},     {Moment::running, SIGINT, 150},    {Moment::running, SIGHUP, 400},
        {Moment::running, SIGTERM, 1000},  {Moment::splash, SIGTERM, 0},      {Moment::splash, SIGINT, 300},
        {Moment::splash, SIGTERM, 700},    {Moment::splash, SIGHUP, 1200},    {Moment::showOpening, SIGTERM, 0},
        {Moment::showOpening, SIGINT, 300}, {Moment::startBox, SIGTERM, 200},
    };
    std::mt19937 random(std::random_device{}());
    int run = 0;
    for (const Case& k : cases) {
        const int delay = k.maxDelayMs > 0 ? std::uniform_int_distribution<int>(0, k.maxDelayMs)(random) : 0;
        SCOPED_TRACE(std::string(nameOf(k.moment)) + " + " + std::to_string(delay) + " ms, " + nameOf(k.signal));
        const QString log = dir_.filePath(QStringLiteral("run%1.log").arg(++run));
        const QString firstLog = dir_.filePath(QStringLiteral("first%1.log").arg(run));
        std::unique_ptr<QProcess> first;
        if (k.moment == Moment::startBox) {
            // A first instance, started through: the second's start stops at its box.
            first = start(firstLog);
            ASSERT_TRUE(first->waitForStarted(kWaitMs));
            ASSERT_TRUE(waitUntil(*first, [&] { return windowShown(QStringLiteral("play\\.zel")); }))
                << bytesOf(firstLog).toStdString();
        }
        program_ = start(log);
        ASSERT_TRUE(program_->waitForStarted(kWaitMs));
        bool reached = false;
        switch (k.moment) {
        case Moment::running: reached = waitUntil(*program_, [&] { return threadsOf(*program_) > 1; }); break;
        case Moment::splash:
            reached = waitUntil(*program_, [&] { return windowShown(QStringLiteral("^Zel Show Control$")); });
            break;
        case Moment::showOpening:
            reached = waitUntil(*program_, [&] { return windowShown(QStringLiteral("play\\.zel")); });
            break;
        case Moment::startBox:
            reached = waitUntil(*program_, [&] { return windowShown(QStringLiteral("^Zel Load Error$")); });
            break;
        }
        ASSERT_TRUE(reached) << bytesOf(log).toStdString();
        if (delay > 0) QTest::qWait(delay);
        ::kill(static_cast<pid_t>(program_->processId()), k.signal);
        ASSERT_TRUE(program_->waitForFinished(kWaitMs)) << bytesOf(log).toStdString();
        const QString said = QString::fromLocal8Bit(bytesOf(log));
        EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit) << "killed, not ended: " << said.toStdString();
        EXPECT_EQ(program_->exitCode(), 128 + k.signal) << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("Ending on %1").arg(QLatin1String(nameOf(k.signal)))), 1)
            << said.toStdString();
        for (const char* fault : {"runtime error", "AddressSanitizer", "SEGV"})
            EXPECT_FALSE(said.contains(QLatin1String(fault))) << said.toStdString();
        if (first) {
            // The first instance runs on untouched; it is ended as the operator may.
            EXPECT_EQ(first->state(), QProcess::Running);
            ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
            ASSERT_TRUE(first->waitForFinished(kWaitMs));
            EXPECT_EQ(first->exitCode(), 128 + SIGTERM) << bytesOf(firstLog).toStdString();
        }
        EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(", ").toStdString();
        EXPECT_EQ(bytesOf(showPath_), showBytes_);
    }
    // The instance lock went with each end: a start after them all comes up.
    program_ = start(dir_.filePath("last.log"));
    ASSERT_TRUE(program_->waitForStarted(kWaitMs));
    EXPECT_TRUE(waitUntil(*program_, [&] { return windowShown(QStringLiteral("play\\.zel")); }))
        << bytesOf(dir_.filePath("last.log")).toStdString();
}

}  // namespace
