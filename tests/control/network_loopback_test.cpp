// The network engine on real sockets of this machine's loopback: the test
// plays the other machine with plain Qt sockets, so what crosses is what a
// peer would send and read.
#include "control/network.h"
#include "core/settings.h"
#include "core/win.h"
#include "fakes/all.h"
#include "platform/net/netsystem.h"
#include "support/loopbackmaster.h"
#include "support/zeltest.h"
#include "testshow.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <memory>

namespace zel::test {
namespace {

using netwire::Kind;
using netwire::Message;

// Messages a TCP peer read, in order.
QList<Message> messagesOf(const QByteArray& bytes) {
    netwire::WireReader reader;
    reader.feed(bytes);
    reader.flush();
    QList<Message> out;
    while (auto m = reader.next()) out << *m;
    return out;
}

// Qt's warnings while a test runs.
QStringList& qtWarnings() {
    static QStringList warnings;
    return warnings;
}

class NetworkLoopbackTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Iclist>();
        fakes.use<IZel>();
        fakes.use<IextTrig>();
        buildNetworkTestShow();
        platform().setNet(net::createQtNetSystem());
        port = freeNetworkPort();
        ASSERT_NE(port, 0);
        settings().netport = port;
        qtWarnings().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg) qtWarnings() << text;
        });
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        ZelTest::TearDown();
    }
    NetworkEngine& engine() { return dynamic_cast<NetworkEngine&>(win<Inetwork>()); }

    // Runs the event loop (and the engine's clock, which is the test's)
    // until the condition holds; false when it never does.
    bool waitFor(const std::function<bool()>& condition) { return runUntil(time(), condition); }
    // The test plays the master: the engine, a slave, finds it on this
    // machine and links. nullptr when it does not.
    std::unique_ptr<QTcpSocket> linkAsMaster(QTcpServer& master) {
        return test::linkAsMaster(engine(), master, port, time());
    }

    uint16_t port = 0;

private:
    QtMessageHandler previous_ = nullptr;
};

TEST_F(NetworkLoopbackTest, SlaveRunsNothingFromChatTextAndTheGoBehindItFiresOnce) {
    QTcpServer master;
    std::unique_ptr<QTcpSocket> link = linkAsMaster(master);
    ASSERT_NE(link, nullptr);
    calls().clear();
    const QString line = "[desk] see ZEL11Q1.00 now, z ZEL3 ZEL13 ZEL14 ZEL5 ZEL6 ZEL7215";
    // One write: the line and the GO right behind it reach the slave together.
    link->write(netwire::encode(Message::of(Kind::chat, line)) + "ZEL11Q2.50");
    ASSERT_TRUE(waitFor([&] { return calls().contains("clist.fireCue(2,goTo)") && engine().chatLog().last() == line; }));
    EXPECT_EQ(calls().filter("clist."), QStringList{"clist.fireCue(2,goTo)"});
    EXPECT_TRUE(calls().filter("OpenShow").isEmpty());
    EXPECT_FALSE(engine().flashing());
}

// The master relayed a flood of chat with GOs between its lines while this
// slave was busy: the slave reads it all at once, keeps its link and fires
// every GO, in order.
TEST_F(NetworkLoopbackTest, SlaveThatReadsARelayedChatFloodLateKeepsItsLinkAndEveryGo) {
    QTcpServer master;
    std::unique_ptr<QTcpSocket> link = linkAsMaster(master);
    ASSERT_NE(link, nullptr);
    calls().clear();
    // Lines as the master relays them, with no keyword in their text.
    const QString text = "[flood] " + QString(4000, QLatin1Char('x'));
    QByteArray burst;
    QStringList gos;
    for (int i = 0; i < 24; ++i) {
        burst += netwire::encode(Message::of(Kind::chat, text));
        const int cue = i % 2 ? 2 : 1;
        burst += netwire::encode(Message::of(Kind::go, cue == 1 ? "Q1.00" : "Q2.50"));
        gos << QStringLiteral("clist.fireCue(%1,goTo)").arg(cue);
    }
    ASSERT_GT(burst.size(), 64 * 1024);
    // Handed to the system before this thread runs the slave's handlers.
    link->write(burst);
    while (link->bytesToWrite() > 0 && link->waitForBytesWritten(5000)) {
    }
    ASSERT_TRUE(waitFor([&] { return calls().filter("clist.").size() >= gos.size() || engine().netConnected() == 0; }));
    EXPECT_EQ(calls().filter("clist."), gos);
    EXPECT_EQ(engine().netConnected(), 1);
    EXPECT_EQ(link->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(engine().chatLog().last(), text);
}

TEST_F(NetworkLoopbackTest, FortyLinksFromOneAddressLeaveRoomForARealSlaveAndChatRunsNothing) {
    engine().enableMaster();
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        // Another address of the loopback: one host holding many idle links.
        ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        s->connectToHost(QHostAddress::LocalHost, port);
        flood.push_back(std::move(s));
    }
    ASSERT_TRUE(waitFor([&] {
        int closed = 0;
        for (auto& s : flood) closed += s->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
        return closed == 40 - NetworkEngine::kLinksPerAddress;
    }));
    QTcpSocket slave;
    slave.connectToHost(QHostAddress::LocalHost, port);
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        got += slave.readAll();
        return got == "ZELMASTERLINK";
    }));
    const QStringList machines = engine().connectedMachines();
    EXPECT_EQ(machines.count("127.0.0.2"), NetworkEngine::kLinksPerAddress);
    EXPECT_TRUE(machines.contains("127.0.0.1"));

    // The slave's line with a CALL in its text, then its own CALL behind it.
    const QString line = "[booth] z ZEL3 ZEL11Q1.00";
    slave.write(netwire::encode(Message::of(Kind::chat, line)) + "ZEL3");
    // The master's own line and a GO right behind it.
    ASSERT_TRUE(waitFor([&] { return engine().chatLog().last().startsWith(line); }));
    engine().sendChat("see ZEL11Q1.00 now");
    engine().advance("Q2.50");
    const QList<Message> expected{Message::of(Kind::chat, line), Message::of(Kind::call), Message::of(Kind::call),
                                  Message::of(Kind::chat, "[" + platform().net().hostName() + "] see ZEL11Q1.00 now"),
                                  Message::of(Kind::go, "Q2.50")};
    got.clear();
    ASSERT_TRUE(waitFor([&] {
        got += slave.readAll();
        return got.endsWith("ZEL11Q2.50");
    })) << got.constData();
    EXPECT_EQ(messagesOf(got), expected);
    EXPECT_TRUE(calls().filter("clist.").isEmpty());
}

TEST_F(NetworkLoopbackTest, MasterAnswersWithTheAddressItWasAskedOnAndReadsNoClosedSocket) {
    engine().enableMaster();
    // Bound to the broadcast address, beside the master's socket: it hears
    // the answer, and none of the searches (a search is one datagram to one
    // socket, which would not be the master's).
    QUdpSocket slave;
    ASSERT_TRUE(slave.bind(QHostAddress::Broadcast, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    // Two searches in one read of the master's socket.
    QUdpSocket searcher;
    searcher.writeDatagram("ZELFINDM", QHostAddress::LocalHost, port);
    searcher.writeDatagram("ZELFINDM", QHostAddress::LocalHost, port);
    QList<QNetworkDatagram> answers;
    ASSERT_TRUE(waitFor([&] {
        while (slave.hasPendingDatagrams()) {
            const QNetworkDatagram d = slave.receiveDatagram();
            if (d.data().startsWith("ZELMLOC:")) answers << d;
        }
        return !answers.isEmpty();
    })) << [&] {
        std::string all;
        for (const LogRecord& r : log().lines()) all += r.text.toStdString() + "\n";
        return all;
    }();
    EXPECT_EQ(answers.first().data(), QByteArray("ZELMLOC:127.0.0.1"));
    // From the address it names: what a slave checks.
    EXPECT_EQ(QHostAddress(answers.first().senderAddress().toIPv4Address()).toString(), "127.0.0.1");
    EXPECT_TRUE(qtWarnings().filter("QUdpSocket").isEmpty()) << qtWarnings().join('\n').toStdString();
}

TEST_F(NetworkLoopbackTest, IdleLinksFromTenAddressesGiveWayToANewSlave) {
    engine().enableMaster();
    // Four idle links from each of ten addresses of the loopback: more than
    // the slots hold.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 10)), 0));
        s->connectToHost(QHostAddress::LocalHost, port);
        idle.push_back(std::move(s));
    }
    auto closed = [&] {
        int n = 0;
        for (auto& s : idle) n += s->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return closed() == 40 - NetworkEngine::kMaxLinks; }));
    ASSERT_EQ(engine().slaveSockets().size(), NetworkEngine::kMaxLinks);
    // A slave from an address that holds none links: one idle link gives way.
    QTcpSocket slave;
    slave.connectToHost(QHostAddress::LocalHost, port);
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        got += slave.readAll();
        return got == "ZELMASTERLINK" && closed() == 41 - NetworkEngine::kMaxLinks;
    })) << got.constData() << " " << closed();
    EXPECT_TRUE(engine().connectedMachines().contains("127.0.0.1"));
    EXPECT_EQ(engine().slaveSockets().size(), NetworkEngine::kMaxLinks);
    // It goes on getting what the master sends.
    engine().advance("Q2.50");
    got.clear();
    ASSERT_TRUE(waitFor([&] {
        got += slave.readAll();
        return got == "ZEL11Q2.50";
    })) << got.constData();
    int lines = 0;
    for (const LogRecord& r : log().lines()) lines += r.text.contains("gave way") ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST(NetworkInterfaces, TheAddressOfTheInterfaceAskedOn) {
    const std::vector<net::InterfaceAddress> here{
        {2, "10.99.0.1", 24, {}}, {3, "10.213.0.1", 24, {}}, {3, "192.168.7.1", 24, {}}, {1, "127.0.0.1", 8, {}}};
    const struct {
        const char* destination;
        int index;
        const char* sender;
        const char* expected;
    } rows[] = {
        {"255.255.255.255", 3, "10.213.0.2", "10.213.0.1"},   // by the interface, on the sender's subnet
        {"255.255.255.255", 3, "192.168.7.9", "192.168.7.1"},  // the same interface's other subnet
        {"255.255.255.255", 3, "172.16.0.9", "10.213.0.1"},    // sender on no subnet here: the interface's first
        {"255.255.255.255", 0, "10.213.0.2", "10.213.0.1"},    // interface unknown: the sender's subnet
        {"10.99.0.1", 2, "10.99.0.7", "10.99.0.1"},            // sent to an address of this machine
        {"127.0.0.1", 1, "127.0.0.1", "127.0.0.1"},
        {"255.255.255.255", 0, "172.16.0.9", ""},             // nothing to tell: the caller's own choice
    };
    for (const auto& r : rows)
        EXPECT_EQ(net::arrivalAddress(r.destination, r.index, r.sender, here), QString::fromLatin1(r.expected))
            << r.destination << " " << r.index << " " << r.sender;
}

}  // namespace
}  // namespace zel::test
