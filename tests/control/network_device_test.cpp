// Two machines of the network as two processes: a master and a slave in
// network namespaces of their own joined by a veth pair, so the slave finds
// its master by a real broadcast. The networks have no gateway (no default
// route), as fixed-address show networks often have not. Needs root for the
// namespaces; without them the test says so and runs both on this
// machine's own network, where the broadcast comes back to this machine.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool run(const QStringList& args) {
    QProcess p;
    p.start(args.first(), args.mid(1));
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Machine {
public:
    Machine(const QString& netns, const QString& role, const QString& folder, const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", folder);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        QStringList args = QStringList{QStringLiteral(ZEL_NETHARNESS), role, folder + "/show.zel"} + extra;
        if (netns.isEmpty()) process_.start(args.first(), args.mid(1));
        else process_.start("ip", QStringList{"netns", "exec", netns} + args);
        process_.waitForStarted(5000);
    }
    ~Machine() {
        if (process_.state() == QProcess::NotRunning) return;
        say("quit");
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(2000);
    }
    void say(const QString& line) {
        process_.write((line + "\n").toLatin1());
        process_.waitForBytesWritten(1000);
    }
    // Waits until the machine printed the line; false after the time.
    bool waitFor(const QString& line, int ms = 15000) { return waitForMatch(line, false, ms); }
    // The same for a line that begins so.
    bool waitForStart(const QString& start, int ms = 15000) { return waitForMatch(start, true, ms); }
    QStringList seen() const { return seen_; }
    // Forgets what it printed so far.
    void clearSeen() {
        while (process_.canReadLine()) process_.readLine();
        seen_.clear();
    }

private:
    bool waitForMatch(const QString& text, bool start, int ms) {
        auto found = [&] {
            for (qsizetype i = 0; i < seen_.size(); ++i)
                if (start ? seen_[i].startsWith(text) : seen_[i] == text) {
                    seen_.removeAt(i);
                    return true;
                }
            return false;
        };
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (found()) return true;
            process_.waitForReadyRead(100);
            while (process_.canReadLine()) seen_ << QString::fromLatin1(process_.readLine()).trimmed();
            if (process_.state() == QProcess::NotRunning && !process_.canReadLine()) return found();
        }
        return found();
    }

    QProcess process_;
    QStringList seen_;
};

class NetworkDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const QString id = QString::number(QCoreApplication::applicationPid() % 100000);
        nsA_ = "zelnetA" + id;
        nsB_ = "zelnetB" + id;
        const QString vA = "zva" + id;
        vB_ = "zvb" + id;
        const QString& vB = vB_;
        // The master's machine has a second network whose interface comes
        // before the link's: its first address is not the one the slave reaches.
        namespaces_ = run({"ip", "netns", "add", nsA_}) && run({"ip", "netns", "add", nsB_}) &&
                      run({"ip", "-n", nsA_, "link", "add", "other0", "type", "veth", "peer", "name", "other1"}) &&
                      run({"ip", "-n", nsA_, "addr", "add", "10.99.0.1/24", "dev", "other0"}) &&
                      run({"ip", "-n", nsA_, "link", "set", "other1", "up"}) &&
                      run({"ip", "-n", nsA_, "link", "set", "other0", "up"}) &&
                      run({"ip", "link", "add", vA, "type", "veth", "peer", "name", vB}) &&
                      run({"ip", "link", "set", vA, "netns", nsA_}) && run({"ip", "link", "set", vB, "netns", nsB_}) &&
                      run({"ip", "-n", nsA_, "addr", "add", "10.213.0.1/24", "dev", vA}) &&
                      run({"ip", "-n", nsB_, "addr", "add", "10.213.0.2/24", "dev", vB}) &&
                      run({"ip", "-n", nsA_, "link", "set", vA, "up"}) && run({"ip", "-n", nsB_, "link", "set", vB, "up"}) &&
                      run({"ip", "-n", nsA_, "link", "set", "lo", "up"}) && run({"ip", "-n", nsB_, "link", "set", "lo", "up"});
        if (!namespaces_) {
            TearDown();
            std::fprintf(stderr, "network namespaces are not available here: both machines run on this machine's own network\n");
            nsA_.clear();
            nsB_.clear();
        }
    }
    void TearDown() override {
        if (!nsA_.isEmpty()) run({"ip", "netns", "del", nsA_});
        if (!nsB_.isEmpty()) run({"ip", "netns", "del", nsB_});
    }
    QString nsA_, nsB_, vB_;
    bool namespaces_ = false;
    QTemporaryDir dirA_, dirB_;
};

TEST_F(NetworkDevice, SlaveFindsItsMasterAndFollowsIt) {
    Machine master(nsA_, "master", dirA_.path());
    ASSERT_TRUE(master.waitFor("READY"));
    // The slave's show is a file of another writer, which it has not edited.
    Machine slave(nsB_, "slave", dirB_.path(), {"foreign"});
    ASSERT_TRUE(slave.waitFor("READY"));
    // Discovery by broadcast, the master's answer half a second later, the link.
    ASSERT_TRUE(slave.waitFor("LINKS 1", 20000)) << slave.seen().join('\n').toStdString();
    ASSERT_TRUE(master.waitFor("LINKS 1"));
    const struct {
        const char* command;
        const char* act;
    } rows[] = {
        {"go Q1.00", "ACT clist.fireCue(1,goTo)"},
        {"stop", "ACT clist.pressStop"},
        {"restart", "ACT clist.RestartShow"},
        {"data Q2.50", "ACT clist.fireCue(2,dataOnly)"},
        {"save", "ACT Zel.OpenShow(0)"},
        {"force", "ACT Zel.OpenShow(0)"},
        {"trig 2 15", "ACT extTrig.netSetTrigger(2,15)"},
    };
    for (const auto& row : rows) {
        master.say(row.command);
        EXPECT_TRUE(slave.waitFor(row.act)) << row.command;
    }
    // Chat both ways: the slave's line comes back to it through the master.
    slave.say("chat hello from the slave");
    master.say("chat hello from the master");
    bool slaveSawBoth = false;
    for (int i = 0; i < 50 && !slaveSawBoth; ++i) {
        slave.waitFor("__", 100);
        const QStringList lines = slave.seen();
        slaveSawBoth = lines.filter(QRegularExpression("^LOG \\[.*\\] hello from the master$")).size() == 1 &&
                       lines.filter(QRegularExpression("^LOG \\[.*\\] hello from the slave$")).size() == 1;
    }
    EXPECT_TRUE(slaveSawBoth) << slave.seen().join('\n').toStdString();
    bool masterSawSlave = false;
    for (int i = 0; i < 50 && !masterSawSlave; ++i) {
        master.waitFor("__", 100);
        for (const QString& l : master.seen())
            if (l.startsWith("LOG [") && l.contains("] hello from the slave   <")) masterSawSlave = true;
    }
    EXPECT_TRUE(masterSawSlave);
    // CALL! from the slave flashes both.
    slave.say("call");
    EXPECT_TRUE(master.waitFor("FLASH"));
    EXPECT_TRUE(slave.waitFor("FLASH"));
    // Lines that carry commands in their text run nothing, either way; the
    // master's next GO fires the slave once.
    slave.say("chat z ZEL3 ZEL11Q1.00 ZEL14");
    master.say("chat see ZEL11Q1.00 now ZEL13 ZEL5");
    master.say("go Q2.50");
    ASSERT_TRUE(slave.waitFor("ACT clist.fireCue(2,goTo)"));
    bool bothShown = false;
    for (int i = 0; i < 50 && !bothShown; ++i) {
        slave.waitFor("__", 100);
        const QStringList lines = slave.seen();
        bothShown = lines.filter(QRegularExpression("^LOG \\[.*\\] z ZEL3 ZEL11Q1\\.00 ZEL14$")).size() == 1 &&
                    lines.filter(QRegularExpression("^LOG \\[.*\\] see ZEL11Q1\\.00 now ZEL13 ZEL5$")).size() == 1;
    }
    EXPECT_TRUE(bothShown) << slave.seen().join('\n').toStdString();
    EXPECT_TRUE(slave.seen().filter(QRegularExpression("^ACT ")).isEmpty()) << slave.seen().join('\n').toStdString();
    master.waitFor("__", 300);
    EXPECT_TRUE(master.seen().filter(QRegularExpression("^ACT ")).isEmpty()) << master.seen().join('\n').toStdString();
}

TEST_F(NetworkDevice, PulledCableDropsTheLinkOnBothSidesAndNoGoOfTheOutageRunsLater) {
    if (!namespaces_) GTEST_SKIP() << "needs network namespaces to take the slave's interface down";
    Machine master(nsA_, "master", dirA_.path());
    ASSERT_TRUE(master.waitFor("READY"));
    Machine slave(nsB_, "slave", dirB_.path());
    ASSERT_TRUE(slave.waitFor("READY"));
    ASSERT_TRUE(slave.waitFor("LINKS 1", 20000)) << slave.seen().join('\n').toStdString();
    ASSERT_TRUE(master.waitFor("LINKS 1"));
    master.say("go Q1.00");
    ASSERT_TRUE(slave.waitFor("ACT clist.fireCue(1,goTo)"));

    // The slave's cable is out for 15 s, and the master's operator goes on.
    constexpr int kOutageMs = 15000;
    master.clearSeen();
    slave.clearSeen();
    QElapsedTimer outage;
    outage.start();
    ASSERT_TRUE(run({"ip", "-n", nsB_, "link", "set", vB_, "down"}));
    master.say("go Q2.50");
    // Both ends give the link up while the cable is still out.
    auto left = [&] { return std::max<int>(0, kOutageMs - static_cast<int>(outage.elapsed())); };
    EXPECT_TRUE(master.waitFor("LINKS 0", left())) << master.seen().join('\n').toStdString();
    EXPECT_TRUE(slave.waitFor("LINKS 0", left())) << slave.seen().join('\n').toStdString();
    EXPECT_TRUE(slave.waitForStart("NOTE the link to the master 10.213.0.1 was lost", left()));
    EXPECT_TRUE(master.waitForStart("NOTE slave 10.213.0.2 unlinked", left()));
    master.say("data Q2.50");
    // The master names what reached no slave: the GO that was on the way,
    // and the send made while no slave was linked.
    EXPECT_TRUE(master.waitFor("NOTE GO Q2.50 reached no slave", left())) << master.seen().join('\n').toStdString();
    EXPECT_TRUE(master.waitFor("NOTE data-only send Q2.50 reached no slave", left()));
    master.waitFor("__", left());  // the rest of the outage
    ASSERT_TRUE(run({"ip", "-n", nsB_, "link", "set", vB_, "up"}));

    // The slave finds its master again by itself; the master's next GO is
    // the first thing it runs.
    ASSERT_TRUE(slave.waitFor("LINKS 1", 30000)) << slave.seen().join('\n').toStdString();
    ASSERT_TRUE(master.waitFor("LINKS 1"));
    master.say("go Q1.00");
    ASSERT_TRUE(slave.waitFor("ACT clist.fireCue(1,goTo)"));
    EXPECT_TRUE(slave.seen().filter(QRegularExpression("^ACT ")).isEmpty()) << slave.seen().join('\n').toStdString();
}

}  // namespace
