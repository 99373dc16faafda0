#pragma once
// A network for tests, without sockets. The test plays every other machine:
// it answers the links the code under test makes, makes links to its
// listeners, reads what the code wrote and feeds bytes in chunks of its
// choosing (a message split over several reads, or several merged into one).
// It can refuse binds, close a link while a write is under way and stall a
// link so that its writes never complete. Every notice reaches the code
// under test from the event loop, as the real sockets' do.

#include "platform/net/netsystem.h"

#include <QList>
#include <QObject>
#include <map>
#include <vector>

namespace zel::net {

struct FakeLinkCore;

// The test's end of one link.
class FakePeer {
public:
    explicit FakePeer(std::shared_ptr<FakeLinkCore> core) : core_(std::move(core)) {}
    // Delivers the bytes, as one read, or as one read per piece when cut at
    // the given offsets.
    void send(const QByteArray& bytes, const QList<int>& cuts = {});
    // What the other end wrote and the link carried so far.
    QByteArray received() const;
    void clearReceived();
    // The other end's writes stay queued and never complete.
    void setStalled(bool stalled);
    // The link closes as soon as the other end writes to it.
    void closeOnNextWrite();
    // Closes from this side; the other end is told.
    void close();
    bool isOpen() const;

private:
    std::shared_ptr<FakeLinkCore> core_;
};

class FakeNetSystem final : public NetSystem {
public:
    FakeNetSystem();
    ~FakeNetSystem() override;

    struct Sent {
        QByteArray bytes;
        QString address;
        uint16_t port = 0;
        QString from;
    };
    struct Connect {
        QString address;
        uint16_t port = 0;
        std::weak_ptr<FakeLinkCore> core;
    };

    std::unique_ptr<Datagrams> datagrams() override;
    std::unique_ptr<Listener> listener() override;
    std::unique_ptr<Stream> stream() override;
    QString hostName() const override { return host; }
    QString localAddress() const override { return address; }
    std::vector<InterfaceAddress> interfaces() const override { return interfaceList; }

    QString host = QStringLiteral("testhost");
    QString address = QStringLiteral("10.0.0.1");
    // This machine's interfaces: one network of `address`'s default.
    std::vector<InterfaceAddress> interfaceList{{2, QStringLiteral("10.0.0.1"), 24, QStringLiteral("10.0.0.255")}};

    // Binds and listens on these ports fail so.
    std::map<uint16_t, BindResult> refuse;
    // Every datagram sent, in order.
    std::vector<Sent> datagramsSent;
    // Every connect started, in order.
    std::vector<Connect> connects;

    // Delivers a datagram to every socket bound to the port, as arrived on
    // this machine's address `arrivedOn` (its `address` when empty).
    void deliverDatagram(uint16_t port, const QByteArray& bytes, const QString& sender, const QString& arrivedOn = {});
    // Discovery sockets closed by the code under test inside their own
    // datagram handler (a real socket would be read after its close).
    int closedInOwnHandler = 0;
    // Answers the last connect: the link comes up.
    FakePeer accept();
    // Fails the last connect (the connection is refused).
    void refuseConnect();
    // Makes a link from the address to the listener on the port; the
    // returned peer is closed when nothing listens there.
    FakePeer connectTo(uint16_t port, const QString& from);
    bool isListening(uint16_t port) const;
    bool isBound(uint16_t port) const;

    class FakeListener;
    class FakeDatagrams;

private:
    QObject context_;
    std::vector<FakeListener*> listeners_;
    std::vector<FakeDatagrams*> sockets_;
    friend class FakeListener;
    friend class FakeDatagrams;
};

}  // namespace zel::net
