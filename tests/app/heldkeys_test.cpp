// Keys held down on a real X server with the keyboard's auto-repeat on, as
// an operator leans on GO: the real program in a child process on an X
// server of the test's own, pinned to two cores with a busy loop on each.
// Keys come through XTest (xdotool). What the program did is read from its
// log: each press the cue list takes and each command the menus run is a
// line of its own.
#include "app/xserver.h"
#include "core/commands.h"
#include "core/fileoperations.h"
#include "core/show.h"
#include "cues/showbuilder.h"
#include "support/showfiles.h"
#include "support/zeltest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <vector>

using namespace zel;
using zel::test::appendCue;
using zel::test::bytesOf;
using zel::test::ProgramOnXTest;

const zel::test::SubsystemsUnderTest kUnderTest{};

namespace {

// Generous: the program under the sanitizers beside two busy loops.
constexpr int kWaitMs = 90000;

QString commandRuns(Cmd command) {
    return QStringLiteral("zel.core: command %1 runs").arg(static_cast<int>(command));
}
const QString kGo = QStringLiteral("zel.cues: press: GO");
const QString kBack = QStringLiteral("zel.cues: press: back");
const QString kStop = QStringLiteral("zel.cues: press: stop");

// A key, the line its action writes, and a key tapped after its holds whose
// line says that the program has read everything sent before it.
struct HeldKey {
    const char* key;
    QString action;
    const char* marker;
    QString markerAction;
};

class HeldKeysOnXTest : public ProgramOnXTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramOnXTest::SetUp());
        // The X server's own default, set all the same: 660 ms, then 25 a second.
        ASSERT_TRUE(zel::test::setKeyRepeat(xserver_->display(), 660, 25));
        showPath_ = dir_.filePath("play.zel");
        Show s;
        for (int i = 1; i <= 40; ++i) appendCue(s, QStringLiteral("%1.00").arg(i));
        ASSERT_TRUE(saveOnFirstBuss(s, showPath_));
        cores_ = twoCores();
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    void TearDown() override {
        for (auto& loop : busyLoops_) {
            loop->kill();
            loop->waitForFinished(10000);
        }
        ProgramOnXTest::TearDown();
    }

    // The last two cores this process may run on.
    static QString twoCores() {
        cpu_set_t set;
        CPU_ZERO(&set);
        std::vector<int> cpus;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) cpus.push_back(c);
        if (cpus.size() < 2) return QStringLiteral("0");
        return QStringLiteral("%1,%2").arg(cpus[cpus.size() - 2]).arg(cpus.back());
    }

    QProcessEnvironment onTheDisplay() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xserver_->display());
        return env;
    }

    // The program with the show, on the two cores, ready once its main
    // window alone is shown and has the keyboard.
    void startProgram() {
        program_ = std::make_unique<QProcess>();
        QProcessEnvironment env = zel::test::programEnvironment(xserver_->display(), dir_);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zel.core.debug=true\nzel.cues.debug=true\nzel.platform.debug=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        env.remove(QStringLiteral("SESSION_MANAGER"));
        program_->setProcessEnvironment(env);
        logPath_ = dir_.filePath(QStringLiteral("program.log"));
        program_->setStandardOutputFile(logPath_);
        program_->setStandardErrorFile(logPath_);
        program_->start(QStringLiteral("taskset"), {QStringLiteral("-c"), cores_, QStringLiteral(ZEL_PROGRAM), showPath_});
        ASSERT_TRUE(program_->waitForStarted(kWaitMs));
        ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel"), &main_))
            << programLog().toStdString() << "\nwindows shown: "
            << xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(""),
                    QStringLiteral("getwindowname"), QStringLiteral("%@")})
                   .toStdString();
        QElapsedTimer t;
        t.start();
        while (shownWindows() != 1) {
            ASSERT_LT(t.elapsed(), kWaitMs) << programLog().toStdString();
            ASSERT_EQ(program_->state(), QProcess::Running) << programLog().toStdString();
        }
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_});
    }

    // The busy loops beside the program, one on each of its cores.
    void loadTheCores() {
        for (const QString& core : cores_.split(QLatin1Char(','))) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QStringLiteral("taskset"), {QStringLiteral("-c"), core, QStringLiteral("sh"), QStringLiteral("-c"),
                                                   QStringLiteral("while :; do :; done")});
            ASSERT_TRUE(loop->waitForStarted(kWaitMs));
            busyLoops_.push_back(std::move(loop));
        }
    }

    QString programLog() const { return QString::fromLocal8Bit(bytesOf(logPath_)); }

    int count(const QString& line) const {
        int n = 0;
        for (const QString& l : programLog().split(QLatin1Char('\n')))
            if (l == line) ++n;
        return n;
    }
    // Until the line has been written n times; false when the program ended or the wait ran out.
    bool waitForCount(const QString& line, int n) const {
        QElapsedTimer t;
        t.start();
        while (count(line) < n) {
            if (t.elapsed() > kWaitMs || program_->state() != QProcess::Running) return false;
            QThread::msleep(50);
        }
        return true;
    }

    QString xdo(const QStringList& args) const {
        QProcess x;
        x.setProcessEnvironment(onTheDisplay());
        x.start(QStringLiteral("xdotool"), args);
        x.waitForFinished(kWaitMs);
        return QString::fromLocal8Bit(x.readAllStandardOutput()).trimmed();
    }
    bool waitForWindow(const QString& pattern, QString* id) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWaitMs) {
            if (program_->state() == QProcess::NotRunning) return false;
            const QString found =
                xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
            if (!found.isEmpty()) {
                *id = found.split(QLatin1Char('\n')).last();
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }
    int shownWindows() const {
        const QString ids = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                                 QStringLiteral("^zel$")});
        return ids.isEmpty() ? 0 : static_cast<int>(ids.split(QLatin1Char('\n')).size());
    }

    // Taps the marker and waits for its line: the program has read every key before it.
    void settle(const HeldKey& k) {
        const int markers = count(k.markerAction);
        xdo({QStringLiteral("key"), QString::fromLatin1(k.marker)});
        ASSERT_TRUE(waitForCount(k.markerAction, markers + 1)) << programLog().toStdString();
    }

    // Holds the key 0.5, 1.5 and 3 s: one action each time.
    void holdEach(const HeldKey& k) {
        for (const char* seconds : {"0.5", "1.5", "3"}) {
            SCOPED_TRACE(std::string(k.key) + " held " + seconds + " s");
            const int before = count(k.action);
            // A new press, well past the last one's debounce.
            xdo({QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keydown"), QString::fromLatin1(k.key),
                 QStringLiteral("sleep"),
                 QString::fromLatin1(seconds), QStringLiteral("keyup"), QString::fromLatin1(k.key)});
            ASSERT_NO_FATAL_FAILURE(settle(k));
            EXPECT_EQ(count(k.action) - before, 1) << programLog().toStdString();
        }
    }

    QString showPath_;
    QString logPath_;
    QString cores_;
    QString main_;
    std::vector<std::unique_ptr<QProcess>> busyLoops_;
};

TEST_F(HeldKeysOnXTest, TheCueListsKeysHeldActOnceAndTwoPresses150MsApartAreTwoGos) {
    // The list has the keys: a tap is a GO.
    xdo({QStringLiteral("key"), QStringLiteral("space")});
    ASSERT_TRUE(waitForCount(kGo, 1)) << programLog().toStdString();
    ASSERT_NO_FATAL_FAILURE(loadTheCores());

    const QString standby = commandRuns(Cmd::mnuStandby);
    for (const HeldKey& k : {HeldKey{"space", kGo, "F8", standby}, HeldKey{"BackSpace", kBack, "F8", standby},
                             HeldKey{"Escape", kStop, "F8", standby}})
        ASSERT_NO_FATAL_FAILURE(holdEach(k));

    const int before = count(kGo);
    xdo({QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("space"),
         QStringLiteral("sleep"), QStringLiteral("0.15"),
         QStringLiteral("key"), QStringLiteral("space")});
    ASSERT_NO_FATAL_FAILURE(settle({"space", kGo, "F8", standby}));
    EXPECT_EQ(count(kGo) - before, 2) << programLog().toStdString();
}

TEST_F(HeldKeysOnXTest, TheMenusKeysHeldRunTheirCommandsOnce) {
    ASSERT_NO_FATAL_FAILURE(loadTheCores());
    const QString standby = commandRuns(Cmd::mnuStandby);
    const QString sendCurrent = commandRuns(Cmd::mnuSendCur);
    for (const HeldKey& k : {HeldKey{"F12", commandRuns(Cmd::mnuSendcue), "F8", standby},
                             HeldKey{"F4", commandRuns(Cmd::mnuGoThisCue), "F8", standby},
                             HeldKey{"F6", commandRuns(Cmd::mnuNextAct), "F8", standby},
                             HeldKey{"F3", sendCurrent, "F8", standby}, HeldKey{"F8", standby, "F3", sendCurrent}})
        ASSERT_NO_FATAL_FAILURE(holdEach(k));
}

}  // namespace
