// The network on QtNetwork: non-blocking sockets on the UI thread's event loop.
#include "platform/net/netsystem.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace zel::net {

namespace {

BindResult bindResult(QAbstractSocket::SocketError error) {
    return error == QAbstractSocket::SocketAccessError ? BindResult::accessDenied : BindResult::failed;
}

QString dotted(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

QString firstAddress() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) return e.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}

// Every IPv4 address of the interfaces that are up (and running, when
// asked: with a carrier), with the broadcast address of those that can
// broadcast.
std::vector<InterfaceAddress> interfaceAddresses(bool runningOnly = false) {
    std::vector<InterfaceAddress> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp)) continue;
        if (runningOnly && !(flags & QNetworkInterface::IsRunning)) continue;
        const bool broadcasts = (flags & QNetworkInterface::CanBroadcast) && !(flags & QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            const QHostAddress b = e.broadcast();
            out.push_back({i.index(), dotted(e.ip()), e.prefixLength(),
                           broadcasts && !b.isNull() ? dotted(b) : QString()});
        }
    }
    return out;
}

// A link that can no longer deliver fails within kDeadPeerMs: probes on an
// idle link every second, and the user timeout ends it once nothing has
// been acknowledged for that long, data waiting or not. Without these a
// pulled cable left the link up for many minutes, and what was written
// meanwhile arrived whenever the cable came back.
void armDeadPeerCheck(qintptr fd) {
    if (fd < 0) return;
    const int on = 1, idle = 1, interval = 1, probes = kDeadPeerMs / 1000;
    const unsigned int timeout = kDeadPeerMs;
    ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
}

class QtStream final : public Stream {
public:
    explicit QtStream(QTcpSocket* socket = nullptr) : socket_(socket ? socket : new QTcpSocket) {
        socket_->setParent(nullptr);
        QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] {
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            armDeadPeerCheck(socket_->socketDescriptor());
            if (handlers_.connected) handlers_.connected();
        });
        QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] {
            if (handlers_.readyRead) handlers_.readyRead();
        });
        QObject::connect(socket_, &QTcpSocket::bytesWritten, socket_, [this](qint64 n) {
            if (handlers_.written) handlers_.written(n);
        });
        QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { lost(QStringLiteral("closed")); });
        QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_, [this](QAbstractSocket::SocketError) {
            // The close of the peer comes as an error first on some paths;
            // the link is lost once, whichever arrives.
            lost(socket_->errorString());
        });
        if (socket) {
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            armDeadPeerCheck(socket_->socketDescriptor());
        }
    }
    ~QtStream() override {
        socket_->disconnect();
        socket_->abort();
        // A stream can die with a posted event that held it, freed as the
        // application ends: posting the socket's deletion then would wait
        // on the event list the application is clearing, for ever.
        if (QCoreApplication::closingDown() || !QCoreApplication::instance())
            delete socket_;
        else
            socket_->deleteLater();
    }
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void connectTo(const QString& address, uint16_t port) override {
        lostReported_ = true;
        socket_->abort();
        lostReported_ = false;
        written_ = delivered_ = 0;
        socket_->connectToHost(QHostAddress(address), port);
    }
    QByteArray readAll() override { return socket_->readAll(); }
    bool write(const QByteArray& bytes) override {
        if (socket_->state() != QAbstractSocket::ConnectedState) return false;
        const qint64 n = socket_->write(bytes);
        if (n > 0) written_ += n;
        return n == bytes.size();
    }
    int64_t pendingBytes() const override { return socket_->bytesToWrite(); }
    int64_t deliveredBytes() const override {
        // What the system still holds of the link's bytes (sent and not
        // acknowledged, or not sent yet), beside what Qt has not handed over.
        const qintptr fd = socket_->socketDescriptor();
        int held = 0;
        if (fd >= 0 && socket_->state() == QAbstractSocket::ConnectedState &&
            ::ioctl(static_cast<int>(fd), SIOCOUTQ, &held) == 0)
            delivered_ = std::max<int64_t>(delivered_, written_ - socket_->bytesToWrite() - held);
        return delivered_;
    }
    void close() override {
        lostReported_ = true;
        socket_->abort();
    }
    LinkState state() const override {
        switch (socket_->state()) {
        case QAbstractSocket::ConnectedState: return LinkState::connected;
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState: return LinkState::connecting;
        default: return LinkState::closed;
        }
    }
    QString peerAddress() const override { return dotted(socket_->peerAddress()); }

private:
    void lost(const QString& reason) {
        if (lostReported_) return;
        lostReported_ = true;
        deliveredBytes();  // the last count, while the system still has it
        if (handlers_.closed) handlers_.closed(reason);
    }
    QTcpSocket* socket_;
    Handlers handlers_;
    bool lostReported_ = false;
    int64_t written_ = 0;
    mutable int64_t delivered_ = 0;
};

class QtListener final : public Listener {
public:
    QtListener() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                auto stream = std::make_unique<QtStream>(s);
                if (onConnection_) onConnection_(std::move(stream));
            }
        });
    }
    void setOnConnection(std::function<void(std::unique_ptr<Stream>)> handler) override {
        onConnection_ = std::move(handler);
    }
    BindResult listen(uint16_t port, QString* error) override {
        server_.close();
        if (server_.listen(QHostAddress::AnyIPv4, port)) return BindResult::ok;
        if (error) *error = server_.errorString();
        return bindResult(server_.serverError());
    }
    void close() override { server_.close(); }
    bool isListening() const override { return server_.isListening(); }
    QString localAddress() const override {
        const QHostAddress a = server_.serverAddress();
        return a == QHostAddress::AnyIPv4 || a.isNull() ? firstAddress() : dotted(a);
    }

private:
    QTcpServer server_;
    std::function<void(std::unique_ptr<Stream>)> onConnection_;
};

class QtDatagrams final : public Datagrams {
public:
    QtDatagrams() {
        QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] {
            // The handler may close the socket: what is left then waits
            // for no one.
            while (socket_.state() == QAbstractSocket::BoundState && socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                if (!onDatagram_) continue;
                const QString sender = dotted(d.senderAddress());
                onDatagram_(d.data(), sender,
                            arrivalAddress(dotted(d.destinationAddress()), static_cast<int>(d.interfaceIndex()), sender,
                                           interfaceAddresses()));
            }
        });
    }
    void setOnDatagram(OnDatagram handler) override { onDatagram_ = std::move(handler); }
    BindResult bind(uint16_t port, QString* error) override {
        socket_.abort();
        if (socket_.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            socket_.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
            boundPort_ = port;
            return BindResult::ok;
        }
        if (error) *error = socket_.errorString();
        return bindResult(socket_.error());
    }
    void close() override { socket_.abort(); }
    bool isBound() const override { return socket_.state() == QAbstractSocket::BoundState; }
    bool sendTo(const QByteArray& bytes, const QString& address, uint16_t port, const QString& from) override {
        if (socket_.state() != QAbstractSocket::BoundState) return false;
        const QHostAddress to(address);
        bool own = false;
        if (!from.isEmpty())
            for (const InterfaceAddress& a : interfaceAddresses()) own = own || a.address == from;
        if (!own) return socket_.writeDatagram(bytes, to, port) == bytes.size();
        // From a socket bound to the address: the datagram names it as its
        // source, and a broadcast leaves by the interface that owns it (not
        // by the route's interface, naming that one's address). On the port
        // when it can be shared, as the answer of a bound socket would be.
        QUdpSocket out;
        const QHostAddress source(from);
        if (!out.bind(source, boundPort_, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint) &&
            !out.bind(source, 0))
            return socket_.writeDatagram(bytes, to, port) == bytes.size();
        return out.writeDatagram(bytes, to, port) == bytes.size();
    }

private:
    QUdpSocket socket_;
    uint16_t boundPort_ = 0;
    OnDatagram onDatagram_;
};

class QtNetSystem final : public NetSystem {
public:
    std::unique_ptr<Datagrams> datagrams() override { return std::make_unique<QtDatagrams>(); }
    std::unique_ptr<Listener> listener() override { return std::make_unique<QtListener>(); }
    std::unique_ptr<Stream> stream() override { return std::make_unique<QtStream>(); }
    QString hostName() const override { return QHostInfo::localHostName(); }
    QString localAddress() const override { return firstAddress(); }
    std::vector<InterfaceAddress> interfaces() const override { return interfaceAddresses(true); }
};

}  // namespace

std::unique_ptr<NetSystem> createQtNetSystem() { return std::make_unique<QtNetSystem>(); }

}  // namespace zel::net
