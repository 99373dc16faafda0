/*
 * Simulates links, listeners and datagram sockets in memory, with no real traffic. Each link is
 * one core shared by the stream the code under test holds and the peer the test holds; bytes and
 * state pass between them through it. Handlers do not run inside the call that causes them: they
 * are queued on one context object and run in the order they were posted, so a test has to let the
 * event loop run before it sees their effect. Listeners and datagram sockets register by raw
 * pointer and unregister when destroyed, so the system must outlive them.
 */
#include "platform/net/fakenet.h"

#include <QPointer>
#include <algorithm>

namespace zel::net {

// What both ends of a fake link share.
struct FakeLinkCore {
    QPointer<QObject> context;
    Stream::Handlers handlers;  // the end under test
    // Cleared when the stream is destroyed or moves on to a new core. The test's peer may still
    // hold this core then, so its lifetime alone does not tell whether handlers may still be
    // called.
    bool endAlive = true;
    LinkState state = LinkState::closed;
    QByteArray inbox;     // arrived at the end under test, not read yet
    QByteArray received;  // written by the end under test and carried
    int64_t carried = 0;  // bytes carried since the link came up
    QByteArray pending;   // written, not carried yet (a stalled link)
    bool stalled = false;
    bool closeOnWrite = false;
    QString peerAddress;

    // Queues f for the end under test. The event holds the core weakly, so it does not prolong the
    // link, and it looks at endAlive only when it runs: a notice queued before the stream died is
    // dropped.
    template <class F>
    void post(std::shared_ptr<FakeLinkCore> self, F f) {
        if (!context) return;
        std::weak_ptr<FakeLinkCore> weak = self;
        QMetaObject::invokeMethod(
            context.data(),
            [weak, f] {
                if (auto core = weak.lock(); core && core->endAlive) f(*core);
            },
            Qt::QueuedConnection);
    }
    // The state changes at once, the closed handler runs later. A link already closed returns
    // early, so one loss gives one notice. The inbox is left alone: what arrived before the loss
    // can still be read.
    void lose(std::shared_ptr<FakeLinkCore> self, const QString& reason) {
        if (state == LinkState::closed) return;
        state = LinkState::closed;
        post(std::move(self), [reason](FakeLinkCore& c) {
            if (c.handlers.closed) c.handlers.closed(reason);
        });
    }
};

namespace {

class FakeStream final : public Stream {
public:
    FakeStream(QObject* context, FakeNetSystem& net, std::shared_ptr<FakeLinkCore> core = nullptr)
        : net_(net), core_(core ? std::move(core) : std::make_shared<FakeLinkCore>()) {
        core_->context = context;
    }
    // The peer may keep the core beyond this point; it can still read what was received, but no
    // handler runs any more.
    ~FakeStream() override {
        core_->endAlive = false;
        core_->state = LinkState::closed;
    }
    void setHandlers(Handlers handlers) override { core_->handlers = std::move(handlers); }
    void connectTo(const QString& address, uint16_t port) override {
        // Each connect gets a new core, so counts, inbox and stall settings start afresh. Marking
        // the old core dead drops its queued notices, which would otherwise reach the same
        // handlers as if they concerned the new link.
        auto fresh = std::make_shared<FakeLinkCore>();
        fresh->context = core_->context;
        fresh->handlers = core_->handlers;
        core_->endAlive = false;
        core_ = fresh;
        core_->state = LinkState::connecting;
        core_->peerAddress = address;
        // Kept as a weak reference: the list of connects does not keep a link alive after its
        // stream is gone.
        net_.connects.push_back({address, port, core_});
    }
    QByteArray readAll() override { return std::exchange(core_->inbox, {}); }
    bool write(const QByteArray& bytes) override {
        if (core_->state != LinkState::connected) return false;
        if (core_->closeOnWrite) {
            core_->closeOnWrite = false;
            // The write is accepted, yet its bytes stay in pending and are not counted as carried,
            // so the caller learns of the loss only from the closed notice. The flag was reset
            // above and works for one write.
            core_->pending += bytes;
            core_->lose(core_, QStringLiteral("closed by the peer during a write"));
            return true;
        }
        if (core_->stalled) {
            core_->pending += bytes;
            return true;
        }
        core_->received += bytes;
        core_->carried += bytes.size();
        // The size is captured by value because the notice runs after this call, when the caller's
        // bytes may be gone.
        const int64_t n = bytes.size();
        core_->post(core_, [n](FakeLinkCore& c) {
            if (c.handlers.written) c.handlers.written(n);
        });
        return true;
    }
    int64_t pendingBytes() const override { return core_->pending.size(); }
    int64_t deliveredBytes() const override { return core_->carried; }
    void close() override {
        core_->state = LinkState::closed;
        core_->inbox.clear();
    }
    LinkState state() const override { return core_->state; }
    QString peerAddress() const override { return core_->peerAddress; }

private:
    FakeNetSystem& net_;
    std::shared_ptr<FakeLinkCore> core_;
};

}  // namespace

// Cuts are offsets from the start of the bytes, in ascending order. Ten bytes with cuts 3 and 7
// arrive as bytes 0 to 2, 3 to 6 and 7 to 9, each with its own readyRead.
void FakePeer::send(const QByteArray& bytes, const QList<int>& cuts) {
    int from = 0;
    QList<int> ends = cuts;
    ends.append(static_cast<int>(bytes.size()));
    for (int end : ends) {
        const QByteArray piece = bytes.mid(from, end - from);
        from = end;
        // A cut at 0 or at the end gives an empty piece; skipping it avoids a readyRead with
        // nothing to read.
        if (piece.isEmpty()) continue;
        core_->post(core_, [piece](FakeLinkCore& c) {
            // The state is checked on delivery, not on sending. Bytes sent right after accept()
            // therefore arrive, as the connected event was queued first, while pieces still queued
            // when the link closes are lost.
            if (c.state != LinkState::connected) return;
            c.inbox += piece;
            if (c.handlers.readyRead) c.handlers.readyRead();
        });
    }
}

QByteArray FakePeer::received() const { return core_->received; }
void FakePeer::clearReceived() { core_->received.clear(); }
// Ending a stall carries everything pending in one go: stalled writes of 3 and 4 bytes give a
// single written(7).
void FakePeer::setStalled(bool stalled) {
    core_->stalled = stalled;
    if (!stalled && !core_->pending.isEmpty()) {
        const int64_t n = core_->pending.size();
        core_->carried += n;
        core_->received += std::exchange(core_->pending, {});
        core_->post(core_, [n](FakeLinkCore& c) {
            if (c.handlers.written) c.handlers.written(n);
        });
    }
}
void FakePeer::closeOnNextWrite() { core_->closeOnWrite = true; }
void FakePeer::close() { core_->lose(core_, QStringLiteral("closed by the peer")); }
bool FakePeer::isOpen() const { return core_->endAlive && core_->state == LinkState::connected; }

class FakeNetSystem::FakeListener final : public Listener {
public:
    explicit FakeListener(FakeNetSystem& net) : net_(net) { net_.listeners_.push_back(this); }
    ~FakeListener() override { std::erase(net_.listeners_, this); }
    void setOnConnection(std::function<void(std::unique_ptr<Stream>)> handler) override {
        onConnection_ = std::move(handler);
    }
    BindResult listen(uint16_t port, QString* error) override {
        // A new listen ends the earlier one first, so a refused port leaves the listener closed.
        listening_ = false;
        if (auto it = net_.refuse.find(port); it != net_.refuse.end()) {
            if (error) *error = QStringLiteral("refused by the test");
            return it->second;
        }
        port_ = port;
        listening_ = true;
        return BindResult::ok;
    }
    void close() override { listening_ = false; }
    bool isListening() const override { return listening_; }
    QString localAddress() const override { return net_.address; }

    uint16_t port_ = 0;
    bool listening_ = false;
    std::function<void(std::unique_ptr<Stream>)> onConnection_;

private:
    FakeNetSystem& net_;
};

class FakeNetSystem::FakeDatagrams final : public Datagrams {
public:
    explicit FakeDatagrams(FakeNetSystem& net) : net_(net) { net_.sockets_.push_back(this); }
    ~FakeDatagrams() override { std::erase(net_.sockets_, this); }
    void setOnDatagram(OnDatagram handler) override { onDatagram_ = std::move(handler); }
    BindResult bind(uint16_t port, QString* error) override {
        bound_ = false;
        if (auto it = net_.refuse.find(port); it != net_.refuse.end()) {
            if (error) *error = QStringLiteral("refused by the test");
            return it->second;
        }
        port_ = port;
        bound_ = true;
        return BindResult::ok;
    }
    void close() override {
        // Counted only while deliverDatagram is running this socket's own handler.
        if (inHandler_) ++net_.closedInOwnHandler;
        bound_ = false;
    }
    bool isBound() const override { return bound_; }
    bool sendTo(const QByteArray& bytes, const QString& address, uint16_t port, const QString& from) override {
        if (!bound_) return false;
        net_.datagramsSent.push_back({bytes, address, port, from});
        return true;
    }

    uint16_t port_ = 0;
    bool bound_ = false;
    bool inHandler_ = false;
    OnDatagram onDatagram_;

private:
    FakeNetSystem& net_;
};

FakeNetSystem::FakeNetSystem() = default;
FakeNetSystem::~FakeNetSystem() = default;

std::unique_ptr<Datagrams> FakeNetSystem::datagrams() { return std::make_unique<FakeDatagrams>(*this); }
std::unique_ptr<Listener> FakeNetSystem::listener() { return std::make_unique<FakeListener>(*this); }
std::unique_ptr<Stream> FakeNetSystem::stream() { return std::make_unique<FakeStream>(&context_, *this); }

void FakeNetSystem::deliverDatagram(uint16_t port, const QByteArray& bytes, const QString& sender,
                                    const QString& arrivedOn) {
    // Settled now, so a later change of address does not affect a datagram already queued.
    const QString on = arrivedOn.isEmpty() ? address : arrivedOn;
    QMetaObject::invokeMethod(
        &context_,
        [this, port, bytes, sender, on] {
            // A socket may close (or another open) while one is handled.
            const std::vector<FakeDatagrams*> now = sockets_;
            for (FakeDatagrams* s : now) {
                // An earlier handler may have destroyed this socket; the pointer is only compared
                // here, not followed, until it is found registered.
                if (std::find(sockets_.begin(), sockets_.end(), s) == sockets_.end()) continue;
                if (!s->bound_ || s->port_ != port || !s->onDatagram_) continue;
                s->inHandler_ = true;
                s->onDatagram_(bytes, sender, on);
                // The handler may have destroyed its own socket, so the flag is reset only if it
                // is still registered.
                if (std::find(sockets_.begin(), sockets_.end(), s) != sockets_.end()) s->inHandler_ = false;
            }
        },
        Qt::QueuedConnection);
}

FakePeer FakeNetSystem::accept() {
    if (connects.empty()) throw std::logic_error("no connect to accept");
    auto core = connects.back().core.lock();
    // The connecting stream is gone: the test gets a peer that is closed and has no context, so
    // what it sends goes nowhere.
    if (!core) return FakePeer(std::make_shared<FakeLinkCore>());
    core->post(core, [](FakeLinkCore& c) {
        // A close or refusal that came before this event wins; the link does not come up again.
        if (c.state != LinkState::connecting) return;
        c.state = LinkState::connected;
        if (c.handlers.connected) c.handlers.connected();
    });
    return FakePeer(core);
}

void FakeNetSystem::refuseConnect() {
    if (connects.empty()) throw std::logic_error("no connect to refuse");
    if (auto core = connects.back().core.lock()) core->lose(core, QStringLiteral("connection refused"));
}

FakePeer FakeNetSystem::connectTo(uint16_t port, const QString& from) {
    auto core = std::make_shared<FakeLinkCore>();
    core->context = &context_;
    core->peerAddress = from;
    // The link stays closed until this event runs, and for good if no listener matches. Anything
    // the test sends straight away is queued behind it.
    QMetaObject::invokeMethod(
        &context_,
        [this, port, core] {
            for (FakeListener* l : listeners_) {
                if (!l->listening_ || l->port_ != port || !l->onConnection_) continue;
                core->state = LinkState::connected;
                l->onConnection_(std::make_unique<FakeStream>(&context_, *this, core));
                // Only the first matching listener gets the link. Leaving at once also means a
                // handler may add or remove listeners without upsetting the loop.
                return;
            }
        },
        Qt::QueuedConnection);
    return FakePeer(core);
}

bool FakeNetSystem::isListening(uint16_t port) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [port](FakeListener* l) { return l->listening_ && l->port_ == port; });
}

bool FakeNetSystem::isBound(uint16_t port) const {
    return std::any_of(sockets_.begin(), sockets_.end(),
                       [port](FakeDatagrams* s) { return s->bound_ && s->port_ == port; });
}

}  // namespace zel::net
