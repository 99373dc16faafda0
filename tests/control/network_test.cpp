// The network engine on the fake network: the test plays the other machines.
#include "api/inetwork.h"
#include "control/network.h"
#include "control/networkview.h"
#include "core/fileoperations.h"
#include "core/positions.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "fakes/all.h"
#include "platform/net/fakenet.h"
#include "platform/registry.h"
#include "support/zeltest.h"
#include "testshow.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace zel::test {
namespace {

constexpr uint16_t kPort = 6800;

class NetworkTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        settings().netport = kPort;
        fakes.use<Iclist>();
        fakes.use<IZel>();
        fakes.use<IextTrig>();
        buildNetworkTestShow();
    }
    net::FakeNetSystem& fakeNet() { return dynamic_cast<net::FakeNetSystem&>(platform().net()); }
    NetworkEngine& engine() { return dynamic_cast<NetworkEngine&>(win<Inetwork>()); }
    void drain() {
        for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents();
    }
    QStringList callsLike(const QString& prefix) { return calls().filter(prefix); }
    bool logged(const QString& part) {
        for (const LogRecord& r : log().lines())
            if (r.text.contains(part)) return true;
        return false;
    }
    static void allowPeers(const QString& list) {
        auto key = RegKey::create(registrycontrols::kNetworkKey);
        key->writeText(QStringLiteral("allowedPeers"), list);
    }

    // A master with `n` slaves linked from 10.0.0.2, 10.0.0.3, ...
    std::vector<net::FakePeer> masterWith(int n) {
        engine().enableMaster();
        std::vector<net::FakePeer> peers;
        for (int i = 0; i < n; ++i) peers.push_back(fakeNet().connectTo(kPort, QStringLiteral("10.0.0.%1").arg(2 + i)));
        drain();
        return peers;
    }
    // A slave linked to its master at 10.0.0.5.
    net::FakePeer linkedSlave() {
        engine().enableSlave();
        fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.5", QStringLiteral("10.0.0.5"));
        drain();
        net::FakePeer master = fakeNet().accept();
        drain();
        master.send("ZELMASTERLINK");
        drain();
        return master;
    }
};

TEST_F(NetworkTest, MasterSendsEveryMessageToEachSlaveInOrder) {
    auto peers = masterWith(3);
    EXPECT_EQ(engine().connectedMachines(),
              (QStringList{"Connected machines", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));
    EXPECT_EQ(engine().slaveSockets(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(engine().netConnected(), 3);
    Inetwork& n = engine();
    n.advance("Q1.00");
    n.advanceDataOnly("Q2.50");
    n.stopcue();
    n.restartcue();
    n.mastersendupdate();
    n.masterforceupdate();
    n.triggerSend(2, 15);
    drain();
    for (auto& p : peers)
        EXPECT_EQ(p.received(), QByteArray("ZELMASTERLINKZEL11Q1.00ZEL15Q2.50ZEL13ZEL14ZEL5ZEL6ZEL7215"));
}

TEST_F(NetworkTest, OnlineLampFollowsTheRoleAndTheLinks) {
    engine().enableMaster();
    auto p = fakeNet().connectTo(kPort, "10.0.0.2");
    drain();
    p.close();
    drain();
    engine().enableSlave();
    engine().disableNetwork();
    EXPECT_EQ(callsLike("setOnlineLamp"), (QStringList{
                                              "Zel.setOnlineLamp 1 ONLINE 80ffff",  // master alone
                                              "Zel.setOnlineLamp 1 ONLINE 80ff80",  // a slave linked
                                              "Zel.setOnlineLamp 1 ONLINE 80ffff",  // and gone
                                              "Zel.setOnlineLamp 1 OFFLINE 8080ff",  // searching slave
                                              "Zel.setOnlineLamp 0 ONLINE 80ffff",   // no network
                                          }));
    calls().clear();
    linkedSlave();
    EXPECT_EQ(callsLike("setOnlineLamp"),
              (QStringList{"Zel.setOnlineLamp 1 OFFLINE 8080ff", "Zel.setOnlineLamp 1 ONLINE 80ff80"}));
}

TEST_F(NetworkTest, MasterWithoutSlavesSendsNoUpdate) {
    masterWith(0);
    engine().mastersendupdate();
    engine().masterforceupdate();
    auto late = fakeNet().connectTo(kPort, "10.0.0.9");
    drain();
    // A slave that links late gets the link notice and nothing from before.
    EXPECT_EQ(late.received(), QByteArray("ZELMASTERLINK"));
}

TEST_F(NetworkTest, SlaveThatNeverReadsIsDroppedAndTheOthersGoOn) {
    auto peers = masterWith(2);
    peers[1].setStalled(true);
    const int gos = static_cast<int>(NetworkEngine::kSendBound / 10) + 10;
    for (int i = 0; i < gos; ++i) engine().advance("Q1.00");
    drain();
    EXPECT_EQ(engine().connectedMachines(), (QStringList{"Connected machines", "10.0.0.2"}));
    EXPECT_EQ(peers[0].received().count("ZEL11Q1.00"), gos);
    EXPECT_FALSE(peers[1].isOpen());
    EXPECT_TRUE(logged("stopped reading"));
}

TEST_F(NetworkTest, SlaveClosingDuringASendLeavesTheRestLinked) {
    auto peers = masterWith(3);
    peers[0].closeOnNextWrite();
    engine().advance("Q1.00");
    drain();
    engine().advance("Q2.50");
    drain();
    EXPECT_EQ(engine().connectedMachines(), (QStringList{"Connected machines", "10.0.0.3", "10.0.0.4"}));
    for (int i : {1, 2}) EXPECT_EQ(peers[i].received(), QByteArray("ZELMASTERLINKZEL11Q1.00ZEL11Q2.50"));
}

TEST_F(NetworkTest, MasterRelaysChatAndCallsToEverySlave) {
    auto peers = masterWith(2);
    peers[0].send("ZEL2[desk] hel", {});
    peers[0].send("lo");
    drain();
    time().advance(200);
    drain();
    peers[1].send("ZEL3");
    drain();
    for (auto& p : peers) EXPECT_EQ(p.received(), QByteArray("ZELMASTERLINKZEL2[desk] helloZEL3ZEL3"));
    EXPECT_EQ(engine().chatLog().last(), "[desk] hello   <10.0.0.2>");
    EXPECT_EQ(engine().logColour(), QColor(255, 0, 0));
    // The master's own line goes out with its name and stays in its log.
    engine().sendChat("ready");
    drain();
    EXPECT_TRUE(peers[1].received().endsWith("ZEL2[testhost] ready"));
    EXPECT_EQ(engine().chatLog().last(), "[testhost] ready");
}

TEST_F(NetworkTest, MasterRefusesPeersOutsideTheAllowedListAndBeyondTheCap) {
    allowPeers("10.0.0.0/24, 192.168.5.7");
    engine().enableMaster();
    auto outsider = fakeNet().connectTo(kPort, "10.0.1.5");
    auto listed = fakeNet().connectTo(kPort, "192.168.5.7");
    drain();
    EXPECT_FALSE(outsider.isOpen());
    EXPECT_EQ(engine().connectedMachines(), (QStringList{"Connected machines", "192.168.5.7"}));
    std::vector<net::FakePeer> more;
    for (int i = 0; i < NetworkEngine::kMaxLinks; ++i)
        more.push_back(fakeNet().connectTo(kPort, QStringLiteral("10.0.0.%1").arg(10 + i)));
    drain();
    EXPECT_EQ(engine().slaveSockets().size(), NetworkEngine::kMaxLinks);
    EXPECT_FALSE(more.back().isOpen());
}

TEST_F(NetworkTest, MasterAnswersASearchHalfASecondLaterOnTheNetworkItCameIn) {
    engine().enableMaster();
    fakeNet().deliverDatagram(kPort, "ZELFINDM", "10.0.0.7");
    drain();
    // The socket stays open through the pause: no search is lost in it.
    EXPECT_TRUE(fakeNet().isBound(kPort));
    EXPECT_EQ(fakeNet().closedInOwnHandler, 0);
    time().advance(499);
    drain();
    EXPECT_TRUE(fakeNet().datagramsSent.empty());
    time().advance(1);
    drain();
    ASSERT_EQ(fakeNet().datagramsSent.size(), 1u);
    EXPECT_EQ(fakeNet().datagramsSent[0].bytes, QByteArray("ZELMLOC:10.0.0.1"));
    // To the network's own broadcast address, from this machine's address
    // there: no route needed.
    EXPECT_EQ(fakeNet().datagramsSent[0].address, "10.0.0.255");
    EXPECT_EQ(fakeNet().datagramsSent[0].from, "10.0.0.1");
    EXPECT_EQ(fakeNet().datagramsSent[0].port, kPort);
    EXPECT_TRUE(fakeNet().isBound(kPort));
    time().advance(5000);
    EXPECT_EQ(fakeNet().datagramsSent.size(), 1u);
}

TEST_F(NetworkTest, FloodOfSearchesOnOneNetworkDelaysNoAnswerOnTheOther) {
    fakeNet().interfaceList = {{2, "10.99.0.1", 24, "10.99.0.255"}, {3, "10.213.0.1", 24, "10.213.0.255"}};
    engine().enableMaster();
    // 50 searches a second on the first network for three seconds; one
    // search on the second amid them, inside a pause of the first's.
    struct Answer {
        int at;
        net::FakeNetSystem::Sent sent;
    };
    std::vector<Answer> answers;
    for (int at = 0; at < 3000; at += 20) {
        fakeNet().deliverDatagram(kPort, "ZELFINDM", "10.99.0.7", "10.99.0.1");
        if (at == 1260) fakeNet().deliverDatagram(kPort, "ZELFINDM", "10.213.0.2", "10.213.0.1");
        drain();
        time().advance(20);
        drain();
        for (std::size_t i = answers.size(); i < fakeNet().datagramsSent.size(); ++i)
            answers.push_back({at + 20, fakeNet().datagramsSent[i]});
    }
    std::vector<int> first;
    std::vector<int> second;
    for (const Answer& a : answers) {
        if (a.sent.from == "10.99.0.1") {
            EXPECT_EQ(a.sent.bytes, QByteArray("ZELMLOC:10.99.0.1"));
            EXPECT_EQ(a.sent.address, "10.99.0.255");
            first.push_back(a.at);
        } else {
            EXPECT_EQ(a.sent.bytes, QByteArray("ZELMLOC:10.213.0.1"));
            EXPECT_EQ(a.sent.address, "10.213.0.255");
            EXPECT_EQ(a.sent.from, "10.213.0.1");
            second.push_back(a.at);
        }
    }
    // The flooded network gets an answer each pause and no more.
    ASSERT_GE(first.size(), 5u);
    for (std::size_t i = 1; i < first.size(); ++i) EXPECT_GE(first[i] - first[i - 1], NetworkEngine::kAnswerMs);
    // The other network's one search: one answer, within the pause.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_LE(second[0] - 1260, NetworkEngine::kAnswerMs);
}

TEST_F(NetworkTest, MasterNamesTheCueCommandsThatReachedNoSlave) {
    // A master alone on the network, which never had a slave, says nothing.
    engine().enableMaster();
    engine().advance("Q1.00");
    drain();
    EXPECT_FALSE(logged("reached no slave"));
    auto peers = masterWith(2);
    // One slave's copy never arrives, the other's does: the GO reached a slave.
    peers[0].setStalled(true);
    engine().advance("Q1.00");
    time().advance(NetworkEngine::kConfirmMs);
    drain();
    peers[0].close();
    drain();
    EXPECT_FALSE(logged("reached no slave"));
    // The last slave goes before its system took two commands; two more
    // are given while no slave is linked.
    peers[1].setStalled(true);
    engine().advance("Q2.50");
    engine().stopcue();
    time().advance(NetworkEngine::kConfirmMs);
    drain();
    peers[1].close();
    drain();
    engine().advanceDataOnly("Q1.00");
    engine().restartcue();
    QStringList lines;
    for (const LogRecord& r : log().lines())
        if (r.text.contains("reached no slave")) lines << r.text;
    EXPECT_EQ(lines, (QStringList{"GO Q2.50 reached no slave", "stop reached no slave",
                                  "data-only send Q1.00 reached no slave", "restart reached no slave"}));
}

TEST_F(NetworkTest, MasterOnTwoNetworksAnswersWithTheAddressTheSearchCameInOn) {
    fakeNet().address = "10.99.0.1";  // the first interface, not the slaves'
    engine().enableMaster();
    fakeNet().deliverDatagram(kPort, "ZELFINDM", "10.213.0.2", "10.213.0.1");
    drain();
    time().advance(NetworkEngine::kAnswerMs);
    drain();
    ASSERT_EQ(fakeNet().datagramsSent.size(), 1u);
    EXPECT_EQ(fakeNet().datagramsSent[0].bytes, QByteArray("ZELMLOC:10.213.0.1"));
    EXPECT_EQ(fakeNet().datagramsSent[0].from, "10.213.0.1");
}

TEST_F(NetworkTest, PortOutOfRangeBecomesTheDefaultAndAPrivilegedPortIsReportedOnce) {
    for (int16_t bad : {int16_t(0), int16_t(10000), int16_t(-5)}) {
        settings().netport = bad;
        fakeNet().refuse[680] = net::BindResult::accessDenied;
        engine().enableMaster();
        EXPECT_EQ(settings().netport, 680);
    }
    drain();
    const auto boxes = prompter().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "the network port 680 needs elevated rights; choose a port above 1023 in Settings");
    EXPECT_TRUE(logged("needs elevated rights"));
    auto key = RegKey::open(registrycontrols::kNetworkKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readDword("netport").value, 680);
}

TEST_F(NetworkTest, MasterAppliedAgainMovesBothSocketsToTheNewPortAndReportsARefusal) {
    engine().enableMaster();
    settings().netport = 6801;
    engine().enableMaster();
    EXPECT_TRUE(fakeNet().isListening(6801));
    EXPECT_TRUE(fakeNet().isBound(6801));
    EXPECT_FALSE(fakeNet().isListening(kPort));
    EXPECT_FALSE(fakeNet().isBound(kPort));
    // A port this user may not open is reported as at start.
    fakeNet().refuse[800] = net::BindResult::accessDenied;
    settings().netport = 800;
    engine().enableMaster();
    drain();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "the network port 800 needs elevated rights; choose a port above 1023 in Settings");
}

TEST_F(NetworkTest, SlaveActsOnEachMessageAsItsFiltersAllow) {
    const QString path = settingsFolder() + "/show.zel";
    ASSERT_TRUE(fileOperations::saveShowFile(path));
    show().showPath = path;
    struct Row {
        const char* wire;
        bool RegistrySettings::*filter;  // switched off for the second run
        QStringList on, off;
    };
    const Row rows[] = {
        {"ZEL11Q1.00", &RegistrySettings::netfiltercue, {"clist.fireCue(1,goTo)"}, {}},
        {"ZEL11Q9.00", &RegistrySettings::netfiltercue, {}, {}},
        {"ZEL15Q2.50", &RegistrySettings::netfiltercue, {"clist.fireCue(2,dataOnly)"}, {}},
        {"ZEL13", &RegistrySettings::netfiltercue, {"clist.pressStop"}, {}},
        {"ZEL14", &RegistrySettings::netfiltercue, {"clist.RestartShow"}, {}},
        {"ZEL5", &RegistrySettings::netfilterupdate, {"Zel.OpenShow(0)"}, {}},
        {"ZEL6", &RegistrySettings::netfilterupdate, {"Zel.OpenShow(0)"}, {"Zel.OpenShow(0)"}},
        {"ZEL7215", &RegistrySettings::netfiltercue, {"extTrig.netSetTrigger(2,15)"}, {"extTrig.netSetTrigger(2,15)"}},
        {"ZEL7299", &RegistrySettings::netfiltercue, {}, {}},
        {"ZEL7020", &RegistrySettings::netfiltercue, {}, {}},
        {"ZEL7999999", &RegistrySettings::netfiltercue, {}, {}},
    };
    net::FakePeer master = linkedSlave();
    for (const Row& row : rows) {
        for (bool on : {true, false}) {
            settings().*row.filter = on;
            calls().clear();
            master.send(row.wire);
            drain();
            time().advance(200);
            drain();
            QStringList acted = calls();
            acted.removeIf([](const QString& c) { return c.contains("setOnlineLamp"); });
            EXPECT_EQ(acted, on ? row.on : row.off) << row.wire << " filter " << on;
            settings().*row.filter = true;
        }
    }
}

TEST_F(NetworkTest, SlaveFiresBothGosOfOneReadAfterTheReadHasReturned) {
    net::FakePeer master = linkedSlave();
    calls().clear();
    master.send("ZEL11Q1.00ZEL11Q2.50ZEL1", {});
    master.send("1Q1.00");
    drain();
    EXPECT_EQ(calls(), (QStringList{"clist.fireCue(1,goTo)", "clist.fireCue(2,goTo)", "clist.fireCue(1,goTo)"}));
}

TEST_F(NetworkTest, SlaveKeepsUnsavedChangesWhenTheMasterSaves) {
    const QString path = settingsFolder() + "/show.zel";
    ASSERT_TRUE(fileOperations::saveShowFile(path));
    show().showPath = path;
    net::FakePeer master = linkedSlave();
    show().cueList[1].description = QStringLiteral("edited here");
    // The log names what the master did: a save, or a forced update.
    for (const auto& [update, said] : {std::pair{"ZEL5", "the master saved its show; this show has unsaved changes"},
                                       std::pair{"ZEL6", "the master forced a network file update; this show has "
                                                         "unsaved changes"}}) {
        calls().clear();
        log().clear();
        master.send(update);
        drain();
        EXPECT_TRUE(calls().filter("OpenShow").isEmpty()) << update;
        EXPECT_EQ(engine().chatLog().last(), "-- Show not reopened: this machine has unsaved changes --");
        EXPECT_TRUE(logged(QString::fromLatin1(said))) << update;
    }
    // Saved here, the edit is the show's own: the next update reopens it.
    ASSERT_TRUE(fileOperations::saveShowFile(path));
    calls().clear();
    master.send("ZEL5");
    drain();
    EXPECT_EQ(calls().filter("OpenShow"), QStringList{"Zel.OpenShow(0)"});
}

// The show read from its file is the show's own from the read on: what
// changes while it is still opening, before the opening announces its end
// (an operator's edit while a box of the opening stands), is an edit as
// one made after it is.
TEST_F(NetworkTest, SlaveTakesTheShowAsItsFileHasIt) {
    const QString path = settingsFolder() + "/ports.zel";
    show().midiOutA = 3;
    ASSERT_TRUE(fileOperations::saveShowFile(path));
    show().showPath = path;
    net::FakePeer master = linkedSlave();
    for (const bool editedWhileOpening : {false, true}) {
        SCOPED_TRACE(editedWhileOpening ? "edited while it opened" : "not edited");
        cuePositions().showOpening = true;
        ASSERT_TRUE(fileOperations::loadShowFile(path));
        if (editedWhileOpening) show().midiOutA = 0;
        cuePositions().showOpening = false;
        emit showEvents().opened();
        drain();
        calls().clear();
        master.send("ZEL5");
        drain();
        EXPECT_EQ(calls().filter("OpenShow").isEmpty(), editedWhileOpening);
        EXPECT_EQ(logged("unsaved changes"), editedWhileOpening);
    }
}

// A show made empty (New Show, Close Show) is taken once the command that
// did so has also given it its name and settings.
TEST_F(NetworkTest, SlaveTakesANewShowAsTheCommandLeavesIt) {
    net::FakePeer master = linkedSlave();
    announceShowReplaced(show());
    show().showPath = settingsFolder() + "/newshow.zel";
    drain();
    calls().clear();
    master.send("ZEL5");
    drain();
    EXPECT_EQ(calls().filter("OpenShow"), QStringList{"Zel.OpenShow(0)"});
}

TEST_F(NetworkTest, SlaveReopensAShowWrittenByAnotherWriterThatItHasNotEdited) {
    // A file of an older version that this reader takes: a save now would
    // write other bytes, yet nothing was edited here.
    const QString path = settingsFolder() + "/older.zel";
    ASSERT_TRUE(fileOperations::saveShowFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const int16_t older = 1265;
    bytes[0] = static_cast<char>(older & 0xFF);
    bytes[1] = static_cast<char>(older >> 8);
    file.seek(0);
    file.write(bytes);
    file.close();
    ASSERT_TRUE(fileOperations::loadShowFile(path));
    ASSERT_EQ(fileOperations::showFileVersion(), older);
    show().showPath = path;
    net::FakePeer master = linkedSlave();
    // Running the show is no edit.
    show().cueHistory = {1, 2, 0};
    show().trigListPos[2] = 5;
    for (const char* update : {"ZEL5", "ZEL6"}) {
        calls().clear();
        master.send(update);
        drain();
        EXPECT_EQ(calls().filter("OpenShow"), QStringList{"Zel.OpenShow(0)"}) << update;
    }
    EXPECT_FALSE(logged("unsaved changes"));
}

TEST_F(NetworkTest, SlaveFollowsOnlyAnAnswerThatNamesItsSender) {
    engine().enableSlave();
    ASSERT_EQ(fakeNet().datagramsSent.size(), 1u);
    EXPECT_EQ(fakeNet().datagramsSent[0].bytes, QByteArray("ZELFINDM"));
    // a forged answer naming another host, and one that is no address
    fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.66", "10.0.0.5");
    fakeNet().deliverDatagram(kPort, "ZELMLOC:evil.example", "10.0.0.6");
    drain();
    EXPECT_TRUE(fakeNet().connects.empty());
    // an answer from outside the allowed list
    allowPeers("10.0.0.5");
    fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.7", "10.0.0.7");
    drain();
    EXPECT_TRUE(fakeNet().connects.empty());
    fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.5", "10.0.0.5");
    drain();
    ASSERT_EQ(fakeNet().connects.size(), 1u);
    EXPECT_EQ(fakeNet().connects[0].address, "10.0.0.5");
    EXPECT_EQ(fakeNet().connects[0].port, kPort);
    EXPECT_TRUE(logged("10.0.0.66"));
    EXPECT_TRUE(logged("not among the allowed"));
}

TEST_F(NetworkTest, LinkedSlaveIgnoresAnswersMeantForOthers) {
    net::FakePeer master = linkedSlave();
    fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.5", "10.0.0.5");
    drain();
    EXPECT_EQ(fakeNet().connects.size(), 1u);
    EXPECT_TRUE(master.isOpen());
    EXPECT_EQ(engine().netConnected(), 1);
}

TEST_F(NetworkTest, SlaveSearchesEveryFourSecondsUntilLinkedAndAgainWhenItsMasterQuits) {
    engine().enableSlave();
    time().advance(8000);
    drain();
    EXPECT_EQ(fakeNet().datagramsSent.size(), 3u);
    fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.5", "10.0.0.5");
    drain();
    net::FakePeer master = fakeNet().accept();
    drain();
    master.send("ZELMASTERLINK");
    drain();
    time().advance(8000);
    EXPECT_EQ(fakeNet().datagramsSent.size(), 3u);
    master.close();
    drain();
    EXPECT_EQ(engine().netConnected(), 0);
    EXPECT_EQ(fakeNet().datagramsSent.size(), 4u);
    time().advance(4000);
    EXPECT_EQ(fakeNet().datagramsSent.size(), 5u);
}

TEST_F(NetworkTest, NoNetworkEndsARunningSearch) {
    engine().enableSlave();
    engine().disableNetwork();
    fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.5", "10.0.0.5");
    drain();
    time().advance(10000);
    drain();
    EXPECT_TRUE(fakeNet().connects.empty());
    EXPECT_EQ(fakeNet().datagramsSent.size(), 1u);
    EXPECT_FALSE(fakeNet().isBound(kPort));
}

TEST_F(NetworkTest, SlaveChatGoesToTheMasterAndCallsFlashForFourSeconds) {
    net::FakePeer master = linkedSlave();
    engine().sendChat("hello\x01 there");
    engine().callAlert();
    drain();
    EXPECT_EQ(master.received(), QByteArray("ZEL2[testhost] hello thereZEL3"));
    // the caller's log shows the line when the master relays it
    EXPECT_EQ(engine().chatLog().size(), 1);
    master.send("ZEL2[testhost] hello thereZEL3");
    drain();
    EXPECT_EQ(engine().chatLog().last(), "[testhost] hello there");
    const QColor red(255, 0, 0), white(255, 255, 255);
    QList<QColor> seen{engine().logColour()};
    for (int i = 0; i < 8; ++i) {
        time().advance(500);
        seen << engine().logColour();
    }
    EXPECT_EQ(seen, (QList<QColor>{red, white, red, white, red, white, red, white, QColor(224, 224, 224)}));
    EXPECT_FALSE(engine().flashing());
    // with its filters off, a slave shows and flashes nothing
    settings().netfiltermessage = false;
    settings().netfiltercall = false;
    master.send("ZEL3ZEL2[x] y");
    drain();
    time().advance(200);
    drain();
    EXPECT_EQ(engine().chatLog().last(), "[testhost] hello there");
    EXPECT_EQ(engine().logColour(), QColor(224, 224, 224));
}

TEST_F(NetworkTest, WithoutALinkSendSaysNotConnected) {
    engine().disableNetwork();
    engine().sendChat("anyone?");
    engine().callAlert();
    EXPECT_EQ(engine().chatLog(), (QStringList{NetworkEngine::kLogHeading, "-- Not Connected --"}));
    EXPECT_EQ(engine().logColour(), QColor(255, 255, 255));
}

// Chat text that carries every message a machine acts on.
const QString kKeywordChat = QStringLiteral(
    "see ZEL11Q1.00 now ZEL15Q2.50 ZEL13 ZEL14 ZEL5 ZEL6 ZEL7215 z ZEL3 ZELMASTERLINK ZEL2[x] y");

TEST_F(NetworkTest, ChatTextRunsNothingOnASlaveAndTheGoBehindItInTheSameReadFiresOnce) {
    net::FakePeer master = linkedSlave();
    calls().clear();
    const QString line = "[desk] " + kKeywordChat;
    master.send(netwire::encode(netwire::Message::of(netwire::Kind::chat, line)) + "ZEL11Q2.50");
    drain();
    time().advance(200);
    drain();
    EXPECT_EQ(calls(), QStringList{"clist.fireCue(2,goTo)"});
    EXPECT_EQ(engine().chatLog().last(), line);
    EXPECT_FALSE(engine().flashing());
}

TEST_F(NetworkTest, ChatTextRunsNothingOnTheMasterAndIsRelayedAsChat) {
    auto peers = masterWith(2);
    const QString line = "[booth] " + kKeywordChat;
    const QByteArray wire = netwire::encode(netwire::Message::of(netwire::Kind::chat, line));
    peers[0].send(wire + "ZEL3");
    drain();
    // The call behind the line flashes once, the text none.
    EXPECT_EQ(engine().chatLog().last(), line + "   <10.0.0.2>");
    EXPECT_EQ(peers[1].received(), "ZELMASTERLINK" + wire + "ZEL3ZEL3");
    // The master's own line with the same text, a GO right behind it.
    for (auto& p : peers) p.clearReceived();
    engine().sendChat(kKeywordChat);
    engine().advance("Q2.50");
    drain();
    netwire::WireReader reader;
    reader.feed(peers[1].received());
    QList<netwire::Message> read;
    while (auto m = reader.next()) read << *m;
    EXPECT_EQ(read, (QList<netwire::Message>{netwire::Message::of(netwire::Kind::chat, "[testhost] " + kKeywordChat),
                                             netwire::Message::of(netwire::Kind::go, "Q2.50")}));
    EXPECT_TRUE(calls().filter("clist.").isEmpty());
}

TEST_F(NetworkTest, ChatLogKeepsABoundedTailOfItsNewestLines) {
    auto peers = masterWith(1);
    auto* view = dynamic_cast<network*>(reg().window(WindowId::network));
    ASSERT_TRUE(view);
    const QString filler(3000, QLatin1Char('x'));
    for (int i = 0; i < 5000; ++i) {
        engine().sendChat(QStringLiteral("%1 %2").arg(i).arg(i % 10 == 0 ? filler : QString()));
        if (i % 500 == 0) drain();
    }
    drain();
    const QStringList& log = engine().chatLog();
    EXPECT_EQ(log.first(), NetworkEngine::kLogHeading);
    EXPECT_LE(log.size(), NetworkEngine::kLogLines + 1);
    qsizetype chars = 0;
    for (const QString& l : log) chars += l.size();
    EXPECT_LE(chars, NetworkEngine::kLogChars + netwire::kChatCap);
    // The newest line is there; the oldest went first.
    EXPECT_EQ(log.last(), "[testhost] 4999 ");
    EXPECT_FALSE(log.contains("[testhost] 1 "));
    // The window holds the same lines.
    EXPECT_EQ(view->incoming->document()->blockCount(), log.size());
    EXPECT_EQ(view->incoming->toPlainText(), log.join(QLatin1Char('\n')));
}

TEST_F(NetworkTest, OneAddressHoldsAFewLinksAndEveryOtherSlaveStillLinks) {
    engine().enableMaster();
    std::vector<net::FakePeer> flood;
    for (int i = 0; i < 40; ++i) flood.push_back(fakeNet().connectTo(kPort, "10.0.0.66"));
    drain();
    auto slave = fakeNet().connectTo(kPort, "10.0.0.2");
    drain();
    EXPECT_TRUE(slave.isOpen());
    EXPECT_EQ(slave.received(), QByteArray("ZELMASTERLINK"));
    const QStringList machines = engine().connectedMachines();
    EXPECT_EQ(machines.count("10.0.0.66"), NetworkEngine::kLinksPerAddress);
    EXPECT_TRUE(machines.contains("10.0.0.2"));
    // The newest links of the flood stay, its oldest went.
    EXPECT_TRUE(flood.back().isOpen());
    EXPECT_FALSE(flood.front().isOpen());
    int lines = 0;
    for (const LogRecord& r : log().lines()) lines += r.text.contains("10.0.0.66") ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST_F(NetworkTest, EachRefusalOfAPeerIsLoggedOncePerReason) {
    allowPeers("10.0.0.5");
    engine().enableSlave();
    // a forged answer first, then the same host outside the allowed list
    for (int i = 0; i < 3; ++i) fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.66", "10.0.0.7");
    for (int i = 0; i < 3; ++i) fakeNet().deliverDatagram(kPort, "ZELMLOC:10.0.0.7", "10.0.0.7");
    drain();
    QStringList lines;
    for (const LogRecord& r : log().lines())
        if (r.text.contains("10.0.0.7")) lines << r.text;
    EXPECT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("naming").size(), 1);
    EXPECT_EQ(lines.filter("not among the allowed").size(), 1);
}

// Lines as a machine that does not mark the keywords in its chat sends
// them, one read each, then as one that marks them: text only, whatever
// they name. A line beyond the cap is cut; the link stays.
TEST_F(NetworkTest, ChatNamingCommandsRunsNothingFromEitherKindOfMachineAndALongLineIsCut) {
    const QString texts[] = {"[LX] see ZEL11Q2.50 now", "[LX] press ZEL13", "[LX] cue ZEL15Q1.00",
                             "[LX] z ZEL14 ZEL5 ZEL6 ZEL7215 ZEL3", "[LX] " + QString(5000, QLatin1Char('x')) + " ZEL13"};
    net::FakePeer master = linkedSlave();
    for (bool marks : {false, true}) {
        for (const QString& text : texts) {
            calls().clear();
            master.send(marks ? netwire::encode(netwire::Message::of(netwire::Kind::chat, text)) : "ZEL2" + text.toLatin1());
            drain();
            time().advance(200);
            drain();
            EXPECT_TRUE(calls().filter(QRegularExpression("clist|OpenShow|netSetTrigger")).isEmpty())
                << marks << " " << text.left(40).toStdString() << ": " << calls().join(' ').toStdString();
            EXPECT_EQ(engine().chatLog().last(), text.left(netwire::kChatCap)) << marks;
            EXPECT_FALSE(engine().flashing());
        }
    }
    EXPECT_TRUE(master.isOpen());
    EXPECT_EQ(engine().netConnected(), 1);
    EXPECT_TRUE(logged("was cut"));
    // On the master the same: the line is cut and relayed, its sender stays.
    auto peers = masterWith(2);
    peers[0].send("ZEL2" + texts[4].toLatin1());
    drain();
    time().advance(200);
    drain();
    EXPECT_TRUE(peers[0].isOpen());
    EXPECT_EQ(engine().slaveSockets().size(), 2);
    EXPECT_EQ(peers[1].received(), "ZELMASTERLINK" + netwire::encode(netwire::Message::of(netwire::Kind::chat, texts[4].left(netwire::kChatCap))));
    EXPECT_FALSE(engine().flashing());
}

// A slave sending chat and calls as fast as it can: the master shows and
// relays a fair share, drops the rest (logged once) and every other slave
// keeps its link and its GOs.
TEST_F(NetworkTest, MasterRelaysAFairShareOfAChatFloodAndEveryGo) {
    auto peers = masterWith(2);
    peers[0].setStalled(true);  // the flooder reads nothing of what comes back
    const QByteArray line = "ZEL2[flood] " + QByteArray(4000, 'x');
    constexpr int kLines = 500, kMsPerLine = 10;
    for (int i = 0; i < kLines; ++i) {
        peers[0].send(i % 5 == 4 ? QByteArray("ZEL3") : line);
        drain();
        time().advance(kMsPerLine);
        if (i % 10 == 0) engine().advance("Q1.00");
    }
    drain();
    EXPECT_EQ(peers[1].received().count("ZEL11Q1.00"), kLines / 10);
    EXPECT_TRUE(peers[0].isOpen());
    EXPECT_TRUE(peers[1].isOpen());
    // What got through is within the burst and the rate over the flood's time.
    const qsizetype relayed = peers[1].received().count("ZEL2[flood]") * (line.size() + NetworkEngine::kChatMessageCost) +
                              peers[1].received().count("ZEL3") / 2 * NetworkEngine::kChatMessageCost;
    EXPECT_GT(relayed, 0);
    EXPECT_LE(relayed, NetworkEngine::kChatBurst + NetworkEngine::kChatRate * kLines * kMsPerLine / 1000 + line.size());
    int lines = 0;
    for (const LogRecord& r : log().lines()) lines += r.text.contains("faster than") ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace zel::test
