#include "control/network.h"

#include "control/showdigest.h"

#include "api/iexttrig.h"
#include "api/isettingsdialog.h"
#include "api/izel.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/fileoperations.h"
#include "core/positions.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "core/operatoractions.h"
#include "core/windowregistry.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/timecritical.h"
#include "platform/timers.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace zel {

using netwire::Kind;
using netwire::Message;

namespace {

constexpr char kCategory[] = "zel.control";
constexpr quint32 kYellow = 0x0080FFFFu;  // 255, 255, 128 as 0x00BBGGRR
constexpr quint32 kGreen = 0x0080FF80u;   // 128, 255, 128
constexpr quint32 kRed = 0x008080FFu;     // 255, 128, 128
const QString kBroadcast = QStringLiteral("255.255.255.255");

void logLine(LogLevel level, const QString& text) { writeLog(kCategory, level, text); }

// The lines of a chat log beyond its bounds, oldest first; the heading at
// index 0 stays.
int excessLines(const QStringList& log, qsizetype chars, int maxLines, qsizetype maxChars) {
    int n = 0;
    while (log.size() - n > maxLines + 1 || (chars > maxChars && log.size() - n > 2)) {
        chars -= log[1 + n].size();
        ++n;
    }
    return n;
}

// The slot of the cue with that row key in the running order; -1 for none.
int16_t cueOfRowKey(const QString& key) {
    if (!netwire::isRowKey(key)) return -1;
    const QString number = key.mid(1);
    const Show& s = show();
    for (std::size_t i = 1; i < s.cueList.size(); ++i) {
        const CueRecord& c = s.cueList[i];
        if (c.cueNumber == number && c.nextCue != 997) return static_cast<int16_t>(i);
    }
    return -1;
}

}  // namespace

bool peerInList(const QString& address, const QString& allowed) {
    const QStringList entries = allowed.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    if (entries.isEmpty()) return true;
    const QHostAddress peer(address);
    if (peer.isNull()) return false;
    for (const QString& e : entries) {
        if (e.contains(QLatin1Char('/'))) {
            const auto subnet = QHostAddress::parseSubnet(e);
            if (!subnet.first.isNull() && peer.isInSubnet(subnet)) return true;
        } else if (QHostAddress(e) == peer) {
            return true;
        }
    }
    return false;
}

NetworkEngine::NetworkEngine() {
    TimerFactory& timers = platform().timers();
    searchTmr_ = timers.createPeriodic();
    searchTmr_->setHandler([this] { searchTick(); });
    flashTimer_ = timers.createPeriodic();
    flashTimer_->setInterval(kFlashMs);
    flashTimer_->setHandler([this] { flashTick(); });
    idleTimer_ = timers.createPeriodic();
    idleTimer_->setInterval(kIdleMs);
    idleTimer_->setHandler([this] { idleTick(); });
    confirmTimer_ = timers.createPeriodic();
    confirmTimer_->setInterval(kConfirmMs);
    confirmTimer_->setHandler([this] { confirmTick(); });
    takeBaseline();
    // A show read from a file is taken as the file has it, at the read:
    // what its opening then writes by itself (the busses set up, a server's
    // late answer) is marked where it is written, and whatever the operator
    // does meanwhile (in a box the opening stands, in the file check) stays
    // an edit. A show made empty is taken once the command that did so has
    // given it its name. A save makes what it wrote the show's own state.
    connect(&showEvents(), &ShowEvents::replaced, this, [this] {
        takeBaseline();
        const quint64 replacement = ++replacements_;
        if (cuePositions().showOpening) {
            ownWriteReplaced_ = false;
            return;
        }
        // Inside the program's own set-up of the show (OwnWrite), once that
        // is over: what runs the events meanwhile (opening a sound device)
        // would run a posted call before the command has named the show.
        // Otherwise once the command is over, unless another show has come
        // meanwhile (one read then is its file's, whatever was edited since).
        if (ownWriting_) ownWriteReplaced_ = true;
        else
            QMetaObject::invokeMethod(
                this,
                [this, replacement] {
                    if (replacements_ == replacement) takeBaseline();
                },
                Qt::QueuedConnection);
    });
    connect(&showEvents(), &ShowEvents::saved, this, [this] { takeBaseline(); });
    connect(&showEvents(), &ShowEvents::ownWriteBegins, this, [this] { ownWriting_ = true; });
    connect(&showEvents(), &ShowEvents::ownWriteEnded, this, [this] {
        ownWriting_ = false;
        if (std::exchange(ownWriteReplaced_, false)) takeBaseline();
    });
    // The program's own writes into the busses (each buss's device found
    // when the busses are set up, whenever their server answers) are marked
    // where they are made: the saved state follows each field written that
    // the operator had not edited. An edit of the operator's, before, during
    // or after the set-up, in a box or not, stays one.
    connect(&showEvents(), &ShowEvents::programWroteBusses, this,
            [this](const std::vector<BussEntry>& before, const std::vector<BussEntry>& newBefore) {
                followProgramsWrite(savedBusses_, before, show().bussTable);
                followProgramsWrite(savedNewBusses_, newBefore, show().newBussTable);
            });
    net::NetSystem& net = platform().net();
    udp_ = net.datagrams();
    udp_->setOnDatagram([this](const QByteArray& bytes, const QString& sender, const QString& arrivedOn) {
        onDatagram(bytes, sender, arrivedOn);
    });
    listener_ = net.listener();
    listener_->setOnConnection([this](std::unique_ptr<net::Stream> s) { onAccepted(std::move(s)); });
    slave_ = net.stream();
    slave_->setHandlers({
        .connected = {},
        .readyRead = [this] { onMasterData(); },
        .written = {},
        .closed = [this](const QString& why) { onMasterLost(why); },
    });
}

NetworkEngine::~NetworkEngine() = default;

void NetworkEngine::reset() {
    searchTmr_->setEnabled(false);
    flashTimer_->setEnabled(false);
    idleTimer_->setEnabled(false);
    confirmTimer_->setEnabled(false);
    takeBaseline();
    udp_->close();
    listener_->close();
    slave_->close();
    links_.clear();
    order_.clear();
    inFlight_.clear();
    lastCommand_ = 0;
    hadSlaves_ = false;
    lastSocketIndex_ = 0;
    netConnected_ = 0;
    localAddress_.clear();
    answerOn_.clear();
    searchFailing_ = false;
    connectingTo_.clear();
    masterAddress_.clear();
    masterReader_ = {};
    chatLog_ = QStringList{kLogHeading};
    logChars_ = 0;
    logColour_ = QColor(255, 255, 255);
    flashRed_ = false;
    flashTicks_ = 0;
    dropped_ = 0;
    peersLogged_.clear();
    portsReported_.clear();
}

// ---- Port and sockets --------------------------------------------------------

uint16_t NetworkEngine::applyPortRule() {
    RegistrySettings& s = settings();
    if (s.netport <= 0 || s.netport > 9999) {
        s.netport = 680;
        attempt([] { registrycontrols::saveNetworkSettings(); });
    }
    return static_cast<uint16_t>(s.netport);
}

bool NetworkEngine::bindOrReport(net::BindResult result, uint16_t port, const QString& error) {
    if (result == net::BindResult::ok) return true;
    if (result == net::BindResult::accessDenied || port < 1024) {
        // An ordinary user cannot bind below 1024: say so once, in the log
        // and in a box, and how to get out of it.
        if (!portsReported_.contains(port)) {
            portsReported_.insert(port);
            const QString text =
                QStringLiteral("the network port %1 needs elevated rights; choose a port above 1023 in Settings")
                    .arg(port);
            logLine(LogLevel::Critical, text);
            showBoxLater(text, QStringLiteral("Zel Network"));
        }
    } else {
        logLine(LogLevel::Warning, QStringLiteral("network port %1 could not be opened: %2").arg(port).arg(error));
    }
    return false;
}

void NetworkEngine::showBoxLater(const QString& text, const QString& title) {
    // Posted: a socket or timer handler must not wait on the operator.
    QMetaObject::invokeMethod(
        this, [text, title] { declarations::msgBox(text, MsgIcon::Critical, MsgButtons::OK, title); },
        Qt::QueuedConnection);
}

void NetworkEngine::closeDiscovery() { udp_->close(); }

void NetworkEngine::bindDiscovery() {
    const uint16_t port = applyPortRule();
    udp_->close();
    QString error;
    if (!bindOrReport(udp_->bind(port, &error), port, error)) return;
    localAddress_ = platform().net().localAddress();
}

bool NetworkEngine::broadcastOn(const QByteArray& bytes, const net::InterfaceAddress& on, uint16_t port) {
    // To the network's own broadcast address, from this machine's address
    // there: the limited broadcast (255.255.255.255) follows the default
    // route, and a show network without a gateway has none. Where the
    // interface cannot broadcast (loopback), the limited broadcast from the
    // address leaves by that address's interface.
    return udp_->sendTo(bytes, on.broadcast.isEmpty() ? kBroadcast : on.broadcast, port, on.address);
}

void NetworkEngine::findMaster() {
    const uint16_t port = applyPortRule();
    udp_->close();
    QString error;
    if (!bindOrReport(udp_->bind(port, &error), port, error)) return;
    // On every network this machine is on that can broadcast.
    bool any = false, sent = false;
    for (const net::InterfaceAddress& a : platform().net().interfaces()) {
        if (a.broadcast.isEmpty()) continue;
        any = true;
        sent = broadcastOn(netwire::kFindMaster, a, port) || sent;
    }
    if (!any) sent = udp_->sendTo(netwire::kFindMaster, kBroadcast, port);
    // Said when the searches start failing, not at every one of them (a
    // cable out for an hour).
    if (sent || searchFailing_) {
        searchFailing_ = !sent;
        return;
    }
    searchFailing_ = true;
    logLine(LogLevel::Warning, QStringLiteral("the search for the master could not be broadcast"));
}

// ---- Roles ---------------------------------------------------------------------

void NetworkEngine::enableMaster() {
    RegistrySettings& s = settings();
    s.netmaster = true;
    s.nonet = false;
    // A search left running by the slave role ends with the answer of the
    // next tick (the master branch); nothing else stops it here.
    attempt([&] { slave_->close(); });
    connectingTo_.clear();
    attempt([&] {
        const uint16_t port = applyPortRule();
        listener_->close();
        QString error;
        bindOrReport(listener_->listen(port, &error), port, error);
    });
    attempt([&] { bindDiscovery(); });
    showConnected();
}

void NetworkEngine::enableSlave() {
    RegistrySettings& s = settings();
    s.netmaster = false;
    s.nonet = false;
    netConnected_ = 0;
    attempt([&] { listener_->close(); });
    attempt([&] { closemasterconnections(); });
    hadSlaves_ = false;
    searchTmr_->setInterval(kSearchMs);
    searchTmr_->setEnabled(true);
    attempt([&] { findMaster(); });
    setLamp(true, QStringLiteral("OFFLINE"), kRed);
}

void NetworkEngine::disableNetwork() {
    RegistrySettings& s = settings();
    s.netmaster = false;
    s.nonet = true;
    setLamp(false, QStringLiteral("ONLINE"), kYellow);
    attempt([&] { listener_->close(); });
    attempt([&] { closemasterconnections(); });
    hadSlaves_ = false;
    attempt([&] { slave_->close(); });
    // A search still running would link this machine again: it ends here,
    // and the discovery socket with it.
    searchTmr_->setEnabled(false);
    closeDiscovery();
    connectingTo_.clear();
    masterReader_ = {};
    netConnected_ = 0;
    emit linksChanged();
}

void NetworkEngine::setMessagingAvailable(bool on) {
    commands().setEnabled(Cmd::mnuMessaging, on);
    if (!on) commands().setTicked(Cmd::mnuMessaging, false);
}

// ---- Discovery -----------------------------------------------------------------

void NetworkEngine::searchTick() {
    if (settings().netmaster) {
        searchTmr_->setEnabled(false);
        attempt([&] {
            if (!udp_->isBound()) bindDiscovery();
        });
        attempt([&] { sendAnswers(); });
        return;
    }
    if (settings().nonet) {
        searchTmr_->setEnabled(false);
        return;
    }
    attempt([&] { findMaster(); });
}

void NetworkEngine::sendAnswers() {
    // Each answer names this machine's address on the interface a search
    // came in by, and leaves by that interface: a slave follows only an
    // answer whose source is the address it names. A search of unknown
    // arrival, or none (the tick of a search left running by the slave
    // role), is answered on every network.
    const uint16_t port = applyPortRule();
    QStringList on = std::exchange(answerOn_, {});
    const std::vector<net::InterfaceAddress> interfaces = platform().net().interfaces();
    if (on.isEmpty() || on.removeAll(QString()) > 0) {
        for (const net::InterfaceAddress& a : interfaces)
            if (!a.broadcast.isEmpty() && !on.contains(a.address)) on << a.address;
        if (on.isEmpty()) {
            localAddress_ = platform().net().localAddress();
            if (!udp_->sendTo(netwire::locationDatagram(localAddress_), kBroadcast, port))
                logLine(LogLevel::Warning, QStringLiteral("the answer to a search could not be broadcast"));
            return;
        }
    }
    for (const QString& address : on) {
        net::InterfaceAddress where{0, address, 32, {}};
        for (const net::InterfaceAddress& a : interfaces)
            if (a.address == address) where = a;
        if (!broadcastOn(netwire::locationDatagram(address), where, port))
            logLine(LogLevel::Warning,
                    QStringLiteral("the answer to a search on %1 could not be broadcast").arg(address));
    }
}

void NetworkEngine::onDatagram(const QByteArray& bytes, const QString& sender, const QString& arrivedOn) {
    const TimeCriticalScope scope("network discovery");
    const RegistrySettings& s = settings();
    if (s.nonet) return;
    const auto d = netwire::parseDatagram(bytes);
    if (!d) return;
    if (s.netmaster) {
        if (d->kind != netwire::Datagram::Kind::find) return;
        if (!peerAllowed(sender)) return;
        // The answers go out after a pause, one for each network a search
        // came in on meanwhile; the socket stays open, so no search is lost
        // and a flood of them on one network delays no other's answer
        // beyond the pause. A search left running by the slave role is
        // turned into the pause.
        const QString on = netwire::isDottedIPv4(arrivedOn) ? arrivedOn : QString();
        if (!answerOn_.contains(on)) answerOn_ << on;
        if (!searchTmr_->enabled() || searchTmr_->interval() != kAnswerMs) {
            searchTmr_->setInterval(kAnswerMs);
            searchTmr_->setEnabled(true);
        }
        return;
    }
    if (d->kind != netwire::Datagram::Kind::location) return;
    // An answer must name the machine that sent it: anyone else on the
    // network could otherwise point this slave at a machine of its choosing.
    if (!netwire::isDottedIPv4(d->address) || d->address != sender) {
        logOncePerPeer(
            sender, "forged answer",
            QStringLiteral("a discovery answer from %1 naming %2 was ignored").arg(sender, d->address.left(40)));
        return;
    }
    if (!peerAllowed(sender)) return;
    // The answer to another slave's search must not break a live link.
    if (netConnected_ != 0 && slave_->state() == net::LinkState::connected) return;
    if (slave_->state() == net::LinkState::connecting && connectingTo_ == d->address) return;
    const QString address = d->address;
    QMetaObject::invokeMethod(
        this, [this, address] { connectFoundMaster(address); }, Qt::QueuedConnection);
}

void NetworkEngine::connectFoundMaster(const QString& address) {
    if (settings().nonet || settings().netmaster) return;
    searchTmr_->setEnabled(false);
    slaveconnect(address);
}

void NetworkEngine::slaveconnect(const QString& address) {
    const uint16_t port = applyPortRule();
    slave_->close();
    masterReader_ = {};
    connectingTo_ = address;
    masterAddress_ = address;
    slave_->connectTo(address, port);
}

bool NetworkEngine::peerAllowed(const QString& address) {
    QString allowed;
    attempt([&] {
        if (auto key = RegKey::open(registrycontrols::kNetworkKey)) {
            const auto read = key->readText(QStringLiteral("allowedPeers"));
            if (read.state == RegValueState::Found) allowed = read.value;
        }
    });
    if (peerInList(address, allowed)) return true;
    logOncePerPeer(address, "not allowed",
                   QStringLiteral("%1 is not among the allowed network peers; ignored").arg(address));
    return false;
}

void NetworkEngine::logOncePerPeer(const QString& address, const char* reason, const QString& text) {
    // Once per address and reason: another reason for the same peer is news.
    const QString key = address + QLatin1Char('\n') + QLatin1String(reason);
    if (peersLogged_.contains(key)) return;
    peersLogged_.insert(key);
    logLine(LogLevel::Warning, text);
}

// ---- Master's links ----------------------------------------------------------

void NetworkEngine::onAccepted(std::unique_ptr<net::Stream> stream) {
    const QString address = stream->peerAddress();
    if (!settings().netmaster || settings().nonet) return;
    if (!peerAllowed(address)) return;
    QList<int> fromThere;
    for (int index : order_)
        if (links_.at(index).address == address) fromThere.append(index);
    if (fromThere.size() >= kLinksPerAddress) {
        logOncePerPeer(address, "links per address",
                       QStringLiteral("%1 holds %2 links; each new one from it replaces its oldest")
                           .arg(address)
                           .arg(kLinksPerAddress));
        dropSlave(fromThere.first(), QStringLiteral("a newer link from the same address replaced it"), true);
    }
    if (static_cast<int>(links_.size()) >= kMaxLinks && fromThere.isEmpty()) makeRoomFor(address);
    if (static_cast<int>(links_.size()) >= kMaxLinks) {
        logOncePerPeer(
            address, "all slots taken",
            QStringLiteral("link from %1 refused: %2 slaves are linked already").arg(address).arg(kMaxLinks));
        return;
    }
    const int index = ++lastSocketIndex_;
    SlaveLink& link = links_[index];
    link.index = index;
    link.address = address;
    link.stream = std::move(stream);
    link.stream->setHandlers({
        .connected = {},
        .readyRead = [this, index] { onSlaveData(index); },
        .written = {},
        .closed = [this, index](const QString& why) { dropSlave(index, why); },
    });
    order_.append(index);
    const QByteArray hello = netwire::encode(Message::of(Kind::masterLink));
    if (link.stream->write(hello)) link.written += hello.size();
    hadSlaves_ = true;
    updateConnections();
    showConnected();
    emit linksChanged();
}

void NetworkEngine::onSlaveData(int index) {
    const TimeCriticalScope scope("network input");
    auto it = links_.find(index);
    if (it == links_.end()) return;
    SlaveLink& link = it->second;
    const int64_t before = link.reader.dropped();
    const int64_t cutBefore = link.reader.cutLines();
    link.reader.feed(link.stream->readAll());
    link.quietTicks = 0;
    while (auto m = link.reader.next()) takeFromSlave(link, *m);
    dropped_ += link.reader.dropped() - before;
    noteCutLines(link.reader, cutBefore, link.address);
    if (link.reader.hasPartial()) idleTimer_->setEnabled(true);
}

void NetworkEngine::takeFromSlave(SlaveLink& link, const Message& m) {
    // Shown and relayed once this handler has returned.
    if (m.kind == Kind::chat) {
        if (!chatWithinRate(link, m.text.size())) return;
        const QString text = m.text;
        const QString from = link.address;
        QMetaObject::invokeMethod(
            this, [this, text, from] { relayMessage(text, from); }, Qt::QueuedConnection);
    } else if (m.kind == Kind::call) {
        if (!chatWithinRate(link, 0)) return;
        QMetaObject::invokeMethod(
            this, [this] { relayCall(); }, Qt::QueuedConnection);
    }
}

bool NetworkEngine::chatWithinRate(SlaveLink& link, qsizetype bytes) {
    ChatBudget& budget = link.chat;
    const int64_t now = platform().clock().nowMs();
    if (budget.lastMs >= 0)
        budget.bytes =
            std::min<double>(kChatBurst, budget.bytes + static_cast<double>(now - budget.lastMs) * kChatRate / 1000.0);
    budget.lastMs = now;
    const double cost = static_cast<double>(bytes) + kChatMessageCost;
    if (budget.bytes < cost) {
        logOncePerPeer(
            link.address, "chat rate",
            QStringLiteral("%1 sends chat faster than %2 bytes a second; the master drops what it sends beyond that")
                .arg(link.address)
                .arg(kChatRate));
        return false;
    }
    budget.bytes -= cost;
    return true;
}

void NetworkEngine::noteCutLines(const netwire::WireReader& reader, int64_t before, const QString& from) {
    if (reader.cutLines() == before) return;
    logOncePerPeer(
        from, "chat cut",
        QStringLiteral("a chat line from %1 was longer than %2 bytes and was cut").arg(from).arg(netwire::kChatCap));
}

void NetworkEngine::dropSlave(int index, const QString& why, bool quiet) {
    auto it = links_.find(index);
    if (it == links_.end()) return;
    if (!quiet) logLine(LogLevel::Info, QStringLiteral("slave %1 unlinked: %2").arg(it->second.address, why));
    forgetLink(it->second);
    // The stream may be the caller (a notice of its own): it goes once the
    // notice has returned.
    std::shared_ptr<net::Stream> gone(std::move(it->second.stream));
    gone->close();
    QMetaObject::invokeMethod(
        this, [gone] {}, Qt::QueuedConnection);
    links_.erase(it);
    order_.removeAll(index);
    if (links_.empty()) lastSocketIndex_ = 0;
    updateConnections();
    showLinkState();
    emit linksChanged();
}

bool NetworkEngine::makeRoomFor(const QString& address) {
    // Every slot is taken and this address holds none: the address that
    // holds the most links (two at least) gives its oldest, the earliest
    // made among addresses that hold as many. Idle links from a few hosts
    // thus never lock a new machine out.
    std::map<QString, int> held;
    for (int index : order_) ++held[links_.at(index).address];
    int most = 1;
    for (const auto& [from, n] : held) most = std::max(most, n);
    if (most < 2) return false;
    for (int index : order_) {
        const QString from = links_.at(index).address;
        if (held[from] != most) continue;
        logOncePerPeer(
            from, "gave way",
            QStringLiteral("every slot is taken: the oldest of the %1 links of %2 gave way to a link from %3")
                .arg(most)
                .arg(from, address));
        dropSlave(index, QStringLiteral("its slot went to a link from ") + address, true);
        return true;
    }
    return false;
}

void NetworkEngine::closemasterconnections() {
    if (links_.empty()) return;
    for (auto& [index, link] : links_) {
        forgetLink(link);
        std::shared_ptr<net::Stream> gone(std::move(link.stream));
        gone->close();
        QMetaObject::invokeMethod(
            this, [gone] {}, Qt::QueuedConnection);
    }
    links_.clear();
    order_.clear();
    lastSocketIndex_ = 0;
    updateConnections();
    emit linksChanged();
}

void NetworkEngine::sendnetworkdata(const QByteArray& bytes, const QString& command) {
    // One write per message on each link, in the order made; the socket
    // queues it, so no send waits for another and each slave gets the
    // master's messages in order. A link that closes meanwhile is skipped.
    const quint64 seq = command.isEmpty() ? 0 : ++lastCommand_;
    int waiting = 0;
    const QList<int> now = order_;
    for (int index : now) {
        auto it = links_.find(index);
        if (it == links_.end() || !it->second.stream) continue;
        SlaveLink& link = it->second;
        net::Stream& s = *link.stream;
        if (s.pendingBytes() + bytes.size() > kSendBound) {
            dropSlave(index, QStringLiteral("it has stopped reading"));
            continue;
        }
        if (!s.write(bytes)) {
            logLine(LogLevel::Debug, QStringLiteral("a send to %1 failed").arg(link.address));
            continue;
        }
        link.written += bytes.size();
        if (seq == 0) continue;
        link.unconfirmed.emplace_back(link.written, seq);
        ++waiting;
    }
    if (seq == 0) return;
    // A cue command is followed until a slave's system has acknowledged
    // it; one that no slave got is named in the log (a master alone on
    // the network, which never had a slave, says nothing).
    if (waiting == 0) {
        if (hadSlaves_) logLine(LogLevel::Warning, QStringLiteral("%1 reached no slave").arg(command));
        return;
    }
    inFlight_[seq] = {command, waiting};
    if (!confirmTimer_->enabled()) confirmTimer_->setEnabled(true);
}

void NetworkEngine::confirmDelivery(SlaveLink& link) {
    if (link.unconfirmed.empty() || !link.stream) return;
    const int64_t delivered = link.stream->deliveredBytes();
    while (!link.unconfirmed.empty() && link.unconfirmed.front().first <= delivered) {
        inFlight_.erase(link.unconfirmed.front().second);  // it reached a slave
        link.unconfirmed.pop_front();
    }
}

void NetworkEngine::confirmTick() {
    bool waiting = false;
    for (auto& [index, link] : links_) {
        confirmDelivery(link);
        waiting = waiting || !link.unconfirmed.empty();
    }
    if (!waiting) confirmTimer_->setEnabled(false);
}

void NetworkEngine::forgetLink(SlaveLink& link) {
    // The link is going: what it had not acknowledged never reaches its
    // slave (a dead link is dropped, not kept to deliver late).
    confirmDelivery(link);
    for (const auto& [end, seq] : link.unconfirmed) {
        auto it = inFlight_.find(seq);
        if (it == inFlight_.end() || --it->second.links > 0) continue;
        logLine(LogLevel::Warning, QStringLiteral("%1 reached no slave").arg(it->second.what));
        inFlight_.erase(it);
    }
    link.unconfirmed.clear();
}

void NetworkEngine::sendMessaging(const QByteArray& bytes) {
    const QList<int> now = order_;
    for (int index : now) {
        auto it = links_.find(index);
        if (it == links_.end() || !it->second.stream) continue;
        net::Stream& s = *it->second.stream;
        if (s.pendingBytes() + bytes.size() > kMessagingBound) {
            logOncePerPeer(
                it->second.address, "messaging backlog",
                QStringLiteral("%1 is slow to read; chat and calls to it are dropped while its link is backed up")
                    .arg(it->second.address));
            continue;
        }
        if (!s.write(bytes)) {
            logLine(LogLevel::Debug, QStringLiteral("a send to %1 failed").arg(it->second.address));
            continue;
        }
        // Counted like every write, so that the cue commands behind it are
        // known delivered at the right byte.
        it->second.written += bytes.size();
    }
}

QList<int> NetworkEngine::slaveSockets() const { return order_; }

QStringList NetworkEngine::connectedMachines() const {
    QStringList list{kHeading};
    for (int index : order_) list.append(links_.at(index).address);
    return list;
}

void NetworkEngine::updateConnections() {
    if (!registry().windowLoaded(WindowId::Settings)) return;
    attempt([] { win<ISettingsDialog>().updateconnections(); });
}

// ---- Senders -------------------------------------------------------------------

void NetworkEngine::advance(const QString& key) {
    sendnetworkdata(netwire::encode(Message::of(Kind::go, key)), QStringLiteral("GO ") + key);
}
void NetworkEngine::advanceDataOnly(const QString& key) {
    sendnetworkdata(netwire::encode(Message::of(Kind::dataOnly, key)), QStringLiteral("data-only send ") + key);
}
void NetworkEngine::stopcue() { sendnetworkdata(netwire::encode(Message::of(Kind::stop)), QStringLiteral("stop")); }
void NetworkEngine::restartcue() {
    sendnetworkdata(netwire::encode(Message::of(Kind::restart)), QStringLiteral("restart"));
}
void NetworkEngine::mastersendupdate() {
    if (!links_.empty()) sendnetworkdata(netwire::encode(Message::of(Kind::update)));
}
void NetworkEngine::masterforceupdate() {
    if (!links_.empty()) sendnetworkdata(netwire::encode(Message::of(Kind::forceUpdate)));
}
void NetworkEngine::triggerSend(int16_t list, int16_t position) {
    if (list < 1 || list > 4 || position < 0) return;
    sendnetworkdata(netwire::encode(Message::trigger(list, position)));
}

void NetworkEngine::slavenetworksend(const QByteArray& bytes) {
    if (slave_->state() != net::LinkState::connected) return;
    if (!slave_->write(bytes))
        declarations::msgBox(QStringLiteral("It is not possible to send data at this time"), MsgIcon::Critical,
                             MsgButtons::OK, QStringLiteral("Zel Network"));
}

// ---- Slave's link --------------------------------------------------------------

void NetworkEngine::onMasterData() {
    const TimeCriticalScope scope("network input");
    const int64_t before = masterReader_.dropped();
    const int64_t cutBefore = masterReader_.cutLines();
    // However much has arrived at once (this thread was late, the master
    // relayed a lot of chat), each message is taken by itself.
    masterReader_.feed(slave_->readAll());
    masterQuietTicks_ = 0;
    // Each message is acted on once this handler has returned, in order.
    while (auto m = masterReader_.next()) takeFromMaster(*m);
    dropped_ += masterReader_.dropped() - before;
    noteCutLines(masterReader_, cutBefore, slave_->peerAddress());
    if (masterReader_.hasPartial()) idleTimer_->setEnabled(true);
}

void NetworkEngine::takeFromMaster(const Message& m) {
    // A master that does not mark keywords in chat sends a line and the
    // command behind it, read together, as one line: say so when the text
    // holds a cue command.
    static const QRegularExpression cueCommand(QStringLiteral("ZEL1[1345]"));
    if (m.kind == Kind::chat && !masterReader_.marksKeywords() && m.text.contains(cueCommand))
        logLine(LogLevel::Warning,
                QStringLiteral("a chat line from the master holds \"%1\"; it was read as text, not run")
                    .arg(m.text.left(200)));
    const Message message = m;
    QMetaObject::invokeMethod(
        this, [this, message] { actOnSlave(message); }, Qt::QueuedConnection);
}

void NetworkEngine::onMasterLost(const QString& why) {
    if (!why.isEmpty()) {
        // A link that cannot deliver fails within seconds (the platform's
        // dead-peer check): what it held is not run later.
        const QString again =
            settings().netmaster || settings().nonet ? QString() : QStringLiteral("; searching again");
        if (netConnected_ != 0)
            logLine(LogLevel::Warning,
                    QStringLiteral("the link to the master %1 was lost: %2%3").arg(masterAddress_, why, again));
        else
            logLine(LogLevel::Info,
                    QStringLiteral("the master %1 could not be reached: %2%3").arg(masterAddress_, why, again));
    }
    slave_->close();
    masterReader_ = {};
    connectingTo_.clear();
    if (netConnected_ != 0) showLinkState();
    netConnected_ = 0;
    emit linksChanged();
    if (!settings().netmaster && !settings().nonet)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!settings().netmaster && !settings().nonet && slave_->state() == net::LinkState::closed)
                    enableSlave();
            },
            Qt::QueuedConnection);
}

void NetworkEngine::idleTick() {
    bool partial = false;
    auto settle = [&](netwire::WireReader& reader, int& quiet, auto&& act) {
        if (!reader.hasPartial()) return;
        if (++quiet < 2) {
            partial = true;
            return;
        }
        reader.flush();
        while (auto m = reader.next()) act(*m);
    };
    if (slave_->state() == net::LinkState::connected)
        settle(masterReader_, masterQuietTicks_, [this](const Message& m) { takeFromMaster(m); });
    for (auto& entry : links_) {
        SlaveLink& link = entry.second;
        settle(link.reader, link.quietTicks, [this, &link](const Message& m) { takeFromSlave(link, m); });
    }
    if (!partial) idleTimer_->setEnabled(false);
}

void NetworkEngine::actOnSlave(const Message& m) {
    if (settings().netmaster || settings().nonet) return;
    switch (m.kind) {
    case Kind::masterLink: showConnected(); break;
    case Kind::go:
    case Kind::stop:
    case Kind::restart:
    case Kind::dataOnly: doCueCommand(m); break;
    case Kind::chat: showMessage(m.text); break;
    case Kind::call:
        if (settings().netfiltercall) flashCall();
        break;
    case Kind::update: updateShow(true); break;
    case Kind::forceUpdate: updateShow(false); break;
    case Kind::trigger: doTrigSync(m); break;
    }
}

void NetworkEngine::doCueCommand(const Message& m) {
    if (!settings().netfiltercue) return;
    attempt([&] {
        switch (m.kind) {
        case Kind::go:
        case Kind::dataOnly: {
            const int16_t cue = cueOfRowKey(m.text);
            if (cue < 0) return;
            perform(m.kind == Kind::go ? OperatorAction::goToCue : OperatorAction::sendCue, cue);
            break;
        }
        case Kind::stop: perform(OperatorAction::stop); break;
        case Kind::restart: perform(OperatorAction::restart); break;
        default: break;
        }
    });
}

void NetworkEngine::doTrigSync(const Message& m) {
    // The list is one digit 1-4 (the reader takes no other); the position
    // must be an entry of that list.
    if (m.list < 1 || m.list > 4) return;
    const auto size = show().trigList(m.list).size();
    if (m.position < 0 || static_cast<std::size_t>(m.position) >= size) {
        logLine(LogLevel::Info,
                QStringLiteral("trigger list %1 has no position %2; ignored").arg(m.list).arg(m.position));
        return;
    }
    attempt([&] { win<IextTrig>().netSetTrigger(static_cast<int16_t>(m.list), static_cast<int16_t>(m.position)); });
}

void NetworkEngine::updateShow(bool filtered) {
    if (filtered && !settings().netfilterupdate) return;
    if (show().showPath.isEmpty()) return;
    // Neither the master's save nor its forced update may throw away what the
    // operator here has not saved: the show stays, and the messaging log says why.
    if (hasUnsavedEdits()) {
        logLine(LogLevel::Warning, (filtered ? QStringLiteral("the master saved its show")
                                             : QStringLiteral("the master forced a network file update")) +
                                       QStringLiteral("; this show has unsaved changes and was not reopened"));
        appendLog(QStringLiteral("-- Show not reopened: this machine has unsaved changes --"));
        return;
    }
    attempt([] { win<IZel>().OpenShow(false); });
}

bool NetworkEngine::hasUnsavedEdits() const {
    return editedContentDigestBesideBusses(show()) != baseline_ || show().bussTable != savedBusses_ ||
           show().newBussTable != savedNewBusses_;
}

QByteArray NetworkEngine::editedContent() const { return editedContentDigest(show()); }

void NetworkEngine::takeBaseline() {
    baseline_ = editedContentDigestBesideBusses(show());
    savedBusses_ = show().bussTable;
    savedNewBusses_ = show().newBussTable;
}

// ---- Lamp ----------------------------------------------------------------------

void NetworkEngine::setLamp(bool visible, const QString& caption, quint32 colour) {
    attempt([&] { win<IZel>().setOnlineLamp(visible, caption, colour); });
}

void NetworkEngine::showConnected() {
    if (settings().nonet) return;
    if (settings().netmaster) {
        netConnected_ = static_cast<int16_t>(links_.size());
        setLamp(true, QStringLiteral("ONLINE"), links_.empty() ? kYellow : kGreen);
    } else {
        netConnected_ = 1;
        connectingTo_.clear();
        setLamp(true, QStringLiteral("ONLINE"), kGreen);
    }
    emit linksChanged();
}

void NetworkEngine::showLinkState() {
    if (settings().nonet) return;
    if (settings().netmaster) {
        showConnected();
        return;
    }
    netConnected_ = 0;
    setLamp(true, QStringLiteral("OFFLINE"), kRed);
}

NetLinkState NetworkEngine::slaveState() const {
    switch (slave_->state()) {
    case net::LinkState::connected: return NetLinkState::connected;
    case net::LinkState::connecting: return NetLinkState::connecting;
    default: return NetLinkState::closed;
    }
}

QString NetworkEngine::slaveRemoteAddress() const { return slave_->peerAddress(); }

QString NetworkEngine::masterLocalAddress() const { return listener_->localAddress(); }

// ---- Messaging -----------------------------------------------------------------

void NetworkEngine::appendLog(const QString& line) {
    chatLog_.append(line);
    logChars_ += line.size();
    emit chatAppended(line);
    const int excess = excessLines(chatLog_, logChars_, kLogLines, kLogChars);
    if (excess == 0) return;
    for (int i = 1; i <= excess; ++i) logChars_ -= chatLog_[i].size();
    chatLog_.remove(1, excess);
    emit chatTrimmed(excess);
}

bool NetworkEngine::sendChat(const QString& typed) {
    if (typed.isEmpty()) return true;
    // What may be typed: the printable ASCII codes, at most one line's cap.
    QString clean;
    for (QChar c : typed)
        if (c.unicode() >= 32 && c.unicode() <= 126) clean.append(c);
    const QString line =
        (QStringLiteral("[") + platform().net().hostName() + QStringLiteral("] ") + clean).left(netwire::kChatCap);
    try {
        if (settings().netmaster) {
            sendMessaging(netwire::encode(Message::of(Kind::chat, line)));
            appendLog(line);
        } else if (slave_->state() == net::LinkState::connected) {
            slavenetworksend(netwire::encode(Message::of(Kind::chat, line)));
        } else {
            appendLog(QStringLiteral("-- Not Connected --"));
        }
    } catch (...) {
        logSkipped();
        declarations::msgBox(QStringLiteral("Not possible to send to Network at this time. "), MsgIcon::Critical,
                             MsgButtons::OK, QStringLiteral("Zel Network"));
        return false;
    }
    return true;
}

void NetworkEngine::callAlert() {
    if (settings().netmaster) {
        sendMessaging(netwire::encode(Message::of(Kind::call)));
        flashCall();
    } else if (slave_->state() == net::LinkState::connected) {
        slavenetworksend(netwire::encode(Message::of(Kind::call)));
    }
}

void NetworkEngine::relayMessage(const QString& text, const QString& from) {
    if (!settings().netmaster) return;
    // The master's own log names the link a line came by: the name in the
    // brackets is whatever the sender typed there.
    appendLog(text + QStringLiteral("   <") + from + QStringLiteral(">"));
    sendMessaging(netwire::encode(Message::of(Kind::chat, text)));
}

void NetworkEngine::relayCall() {
    if (!settings().netmaster) return;
    callAlert();
    sendMessaging(netwire::encode(Message::of(Kind::call)));
}

void NetworkEngine::showMessage(const QString& text) {
    if (settings().netfiltermessage) appendLog(text);
}

bool NetworkEngine::flashing() const { return flashTimer_->enabled(); }

void NetworkEngine::flashCall() {
    logColour_ = QColor(255, 0, 0);
    flashRed_ = true;
    flashTicks_ = 0;
    flashTimer_->setEnabled(true);
    emit logColourChanged(logColour_);
}

void NetworkEngine::flashTick() {
    if (flashTicks_ >= 7) {
        logColour_ = QColor(224, 224, 224);
        flashTimer_->setEnabled(false);
    } else {
        logColour_ = flashRed_ ? QColor(255, 255, 255) : QColor(255, 0, 0);
        flashRed_ = !flashRed_;
        ++flashTicks_;
    }
    emit logColourChanged(logColour_);
}

}  // namespace zel
