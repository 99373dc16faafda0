#pragma once
// The test as the network's master on this machine's loopback, with plain
// Qt sockets, so what crosses is what a peer would send and read. For
// binaries that link the network engine.

#include "control/network.h"
#include "control/networkwire.h"
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <cstdint>
#include <functional>
#include <memory>

namespace zel::test {

// Runs the event loop, and the virtual clock with it, until the condition
// holds; false when it never does.
inline bool runUntil(VirtualTime& time, const std::function<bool()>& condition) {
    return QTest::qWaitFor(
        [&] {
            time.advance(60);
            return condition();
        },
        20000);
}

// A port of the network's range that is free for TCP and UDP here; 0 when
// none is.
inline uint16_t freeNetworkPort() {
    for (int i = 0; i < 200; ++i) {
        const auto candidate = static_cast<uint16_t>(5000 + (QCoreApplication::applicationPid() * 7 + i * 31) % 4900);
        QTcpServer tcp;
        QUdpSocket udp;
        if (tcp.listen(QHostAddress::AnyIPv4, candidate) && udp.bind(QHostAddress::AnyIPv4, candidate))
            return candidate;
    }
    return 0;
}

// The test plays the master on `port`: the engine, a slave, finds it by its
// location datagram and links. nullptr when it does not.
inline std::unique_ptr<QTcpSocket> linkAsMaster(NetworkEngine& slave, QTcpServer& master, uint16_t port,
                                                VirtualTime& time) {
    if (!master.listen(QHostAddress::LocalHost, port)) return nullptr;
    slave.enableSlave();
    QUdpSocket answer;
    answer.writeDatagram(netwire::locationDatagram("127.0.0.1"), QHostAddress::LocalHost, port);
    if (!runUntil(time, [&] { return master.hasPendingConnections(); })) return nullptr;
    std::unique_ptr<QTcpSocket> link(master.nextPendingConnection());
    link->write("ZELMASTERLINK");
    if (!runUntil(time, [&] { return slave.netConnected() == 1; })) return nullptr;
    return link;
}

}  // namespace zel::test
