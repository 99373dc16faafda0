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

// Every IPv4 address of the interfaces that are up.
std::vector<InterfaceAddress> interfaceAddresses() {
    std::vector<InterfaceAddress> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp)) continue;
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                out.push_back({i.index(), dotted(e.ip()), e.prefixLength()});
    }
    return out;
}

class QtStream final : public Stream {
public:
    explicit QtStream(QTcpSocket* socket = nullptr) : socket_(socket ? socket : new QTcpSocket) {
        socket_->setParent(nullptr);
        QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] {
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
        if (socket) socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
        socket_->connectToHost(QHostAddress(address), port);
    }
    QByteArray readAll() override { return socket_->readAll(); }
    bool write(const QByteArray& bytes) override {
        if (socket_->state() != QAbstractSocket::ConnectedState) return false;
        return socket_->write(bytes) == bytes.size();
    }
    int64_t pendingBytes() const override { return socket_->bytesToWrite(); }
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
        if (handlers_.closed) handlers_.closed(reason);
    }
    QTcpSocket* socket_;
    Handlers handlers_;
    bool lostReported_ = false;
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
};

}  // namespace

std::unique_ptr<NetSystem> createQtNetSystem() { return std::make_unique<QtNetSystem>(); }

}  // namespace zel::net
