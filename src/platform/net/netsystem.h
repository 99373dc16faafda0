#pragma once
// The network as the program uses it: one UDP socket for discovery by
// broadcast, a TCP listener that accepts any number of links, TCP client
// links, and the machine's name and address. Everything runs on the UI
// thread without waiting: writes queue and return, reads take what has
// arrived, and every change (data, a completed write, a close, an error)
// arrives as a call of a handler from the event loop. The real system is
// QtNetwork; tests use FakeNetSystem (fakenet.h).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zel::net {

enum class LinkState { closed, connecting, connected };

// Why a bind or listen failed: the port needs rights this process does not
// have (a port below 1024 for an ordinary user), or anything else.
enum class BindResult { ok, accessDenied, failed };

// A link whose peer has acknowledged nothing for this long, while bytes
// wait for it or while the link is idle and its probes go unanswered (a
// pulled cable, a peer's interface gone down, its machine off), fails with
// the closed notice: what it still held is never delivered later. Needs no
// message of the program: TCP's own keep-alive and user timeout.
constexpr int kDeadPeerMs = 4000;

// One TCP link, accepted or connected. Handlers run from the event loop,
// never from inside a call of this object, except where said.
class Stream {
public:
    struct Handlers {
        std::function<void()> connected;
        std::function<void()> readyRead;
        // Bytes the system has taken from the queue (the send completed).
        std::function<void(int64_t)> written;
        // The peer closed the link, or it failed; the link is closed now.
        std::function<void(const QString& reason)> closed;
    };
    virtual ~Stream();
    virtual void setHandlers(Handlers handlers) = 0;
    // Connects to a dotted IPv4 address; the outcome arrives as connected or closed.
    virtual void connectTo(const QString& address, uint16_t port) = 0;
    // Everything that has arrived so far.
    virtual QByteArray readAll() = 0;
    // Queues the bytes and returns; false when the link is not connected.
    virtual bool write(const QByteArray& bytes) = 0;
    // Bytes queued and not written yet.
    virtual int64_t pendingBytes() const = 0;
    // Of the bytes written since the link came up, how many the peer's
    // system has acknowledged, as last known (it stays at that once the
    // link has gone).
    virtual int64_t deliveredBytes() const = 0;
    // Closes without calling the closed handler.
    virtual void close() = 0;
    virtual LinkState state() const = 0;
    virtual QString peerAddress() const = 0;
};

class Listener {
public:
    virtual ~Listener();
    // Every accepted link, connected, handed over once.
    virtual void setOnConnection(std::function<void(std::unique_ptr<Stream>)> handler) = 0;
    virtual BindResult listen(uint16_t port, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isListening() const = 0;
    // The address it listens on, dotted; the machine's first address when
    // it listens on all of them.
    virtual QString localAddress() const = 0;
};

class Datagrams {
public:
    virtual ~Datagrams();
    // Each datagram with the dotted IPv4 address it came from, and this
    // machine's address on the interface it came in by (empty when unknown).
    using OnDatagram = std::function<void(const QByteArray&, const QString& sender, const QString& arrivedOn)>;
    virtual void setOnDatagram(OnDatagram handler) = 0;
    // Binds to the port on every address, shared with other sockets of this
    // machine, with broadcast allowed.
    virtual BindResult bind(uint16_t port, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isBound() const = 0;
    // Sends to the address (255.255.255.255 broadcasts); false when it could
    // not. With `from`, one of this machine's addresses, the datagram leaves
    // by that address's interface and names it as its source.
    virtual bool sendTo(const QByteArray& bytes, const QString& address, uint16_t port, const QString& from = {}) = 0;
};

// One IPv4 address of one of this machine's interfaces.
struct InterfaceAddress {
    int interfaceIndex = 0;
    QString address;  // dotted
    int prefixLength = 32;
    // Its subnet's broadcast address, dotted; empty when the interface
    // cannot broadcast (loopback, point-to-point).
    QString broadcast;
};

class NetSystem {
public:
    virtual ~NetSystem();
    virtual std::unique_ptr<Datagrams> datagrams() = 0;
    virtual std::unique_ptr<Listener> listener() = 0;
    virtual std::unique_ptr<Stream> stream() = 0;
    virtual QString hostName() const = 0;
    // The first IPv4 address of an interface that is up and not loopback;
    // 127.0.0.1 when there is none.
    virtual QString localAddress() const = 0;
    // Every IPv4 address of the interfaces that are up and running, with
    // the broadcast address of those that can broadcast.
    virtual std::vector<InterfaceAddress> interfaces() const = 0;
};

// QtNetwork.
std::unique_ptr<NetSystem> createQtNetSystem();

// This machine's address that a datagram came in on: its destination when
// that is one of the addresses; else the address of the interface it came
// by (`interfaceIndex`, 0 when unknown) on the sender's subnet, else that
// interface's first; else any address on the sender's subnet; else empty.
QString arrivalAddress(const QString& destination, int interfaceIndex, const QString& sender,
                       const std::vector<InterfaceAddress>& addresses);

}  // namespace zel::net
