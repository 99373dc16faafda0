#pragma once
// The network link: this machine as master, slave or neither. A master
// listens on the network port, answers the slaves' discovery broadcasts and
// sends every GO, stop, restart, data-only send, trigger-list move and show
// save to its linked slaves; a slave finds its master by broadcast, keeps one
// link to it and repeats what arrives on its own show, as its filters allow.
// The same links carry the operators' chat lines and CALL alerts, which this
// engine keeps as the messaging window's log and flash (the window is its
// view). Everything runs on the UI thread; what arrives on a link is acted on
// after the socket's handler has returned.

#include "api/component.h"
#include "api/inetwork.h"
#include "control/networkwire.h"
#include "core/records.h"
#include "platform/net/netsystem.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <deque>
#include <vector>
#include <map>
#include <memory>

namespace zel {

class PeriodicTimer;

class NetworkEngine final : public QObject, public Component, public Inetwork {
    Q_OBJECT
public:
    // Links beyond this many are refused.
    static constexpr int kMaxLinks = 32;
    // One address holds at most this many links: a newer one replaces its
    // oldest, so that one host cannot take the slots of the others. When
    // every slot is taken, a link from an address that holds none takes the
    // place of the oldest link of the address that holds the most.
    static constexpr int kLinksPerAddress = 4;
    // The chat log keeps its newest lines up to both bounds (the heading
    // stays); older lines go first.
    static constexpr int kLogLines = 500;
    static constexpr int kLogChars = 256 * 1024;
    // A slave whose link holds more unsent bytes than this is dropped: it
    // has stopped reading, and the master must not hold its show for it.
    static constexpr int64_t kSendBound = 256 * 1024;
    // Chat lines and calls go only to a slave whose link holds less than
    // this unsent: one that is slow to read misses them, never its link or
    // a GO.
    static constexpr int64_t kMessagingBound = kSendBound / 2;
    // What one link may send of chat and calls for the master to show and
    // relay: a burst of kChatBurst bytes, then kChatRate bytes a second;
    // each message costs its length and kChatMessageCost more, so that
    // short lines and calls count too. The master drops the rest.
    static constexpr int kChatBurst = 4 * netwire::kChatCap;
    static constexpr int kChatRate = netwire::kChatCap;
    static constexpr int kChatMessageCost = 256;
    static constexpr int kSearchMs = 4000;
    static constexpr int kAnswerMs = 500;
    static constexpr int kFlashMs = 500;
    // How often the master checks which of its cue commands the slaves'
    // systems have acknowledged, while some are not.
    static constexpr int kConfirmMs = 250;
    // A chat line or trigger move at the end of a read is complete once the
    // link has been quiet this long.
    static constexpr int kIdleMs = 50;
    static inline const QString kHeading = QStringLiteral("Connected machines");
    static inline const QString kLogHeading = QStringLiteral("-- Zel Network Incoming Chat --");

    NetworkEngine();
    ~NetworkEngine() override;

    void advance(const QString& key) override;
    void advanceDataOnly(const QString& key) override;
    void stopcue() override;
    void restartcue() override;
    void mastersendupdate() override;
    void masterforceupdate() override;
    void triggerSend(int16_t list, int16_t position) override;
    void enableMaster() override;
    void enableSlave() override;
    void disableNetwork() override;
    void setMessagingAvailable(bool on) override;
    NetLinkState slaveState() const override;
    QString slaveRemoteAddress() const override;
    QString masterLocalAddress() const override;
    int16_t netConnected() const override { return netConnected_; }
    QStringList connectedMachines() const override;

    // Messaging. The Send command with the typed text; true when it was
    // handled (a box said why not otherwise).
    bool sendChat(const QString& typed);
    // The CALL! button.
    void callAlert();
    // The chat log's lines, the heading first; its back colour.
    bool hasUnsavedEdits() const override;
    QByteArray editedContent() const override;
    const QStringList& chatLog() const { return chatLog_; }
    QColor logColour() const { return logColour_; }
    bool flashing() const;

    // A master's links: their socket indexes, in the order they were made.
    QList<int> slaveSockets() const;
    // Bytes dropped by the links' readers (garbage, malformed messages).
    int64_t droppedBytes() const { return dropped_; }

    // Back to the state of a fresh program: no role, no sockets, an empty log.
    void reset();

signals:
    void chatAppended(const QString& line);
    // The oldest `lines` lines after the heading left the log.
    void chatTrimmed(int lines);
    void logColourChanged(const QColor& colour);
    void linksChanged();

private:
    struct ChatBudget {
        double bytes = kChatBurst;
        int64_t lastMs = -1;
    };
    struct SlaveLink {
        int index = 0;
        QString address;
        std::unique_ptr<net::Stream> stream;
        netwire::WireReader reader;
        int quietTicks = 0;
        ChatBudget chat;
        // Bytes written on the link, and the cue commands among them that
        // its peer has not acknowledged yet: where each ends, and which.
        int64_t written = 0;
        std::deque<std::pair<int64_t, quint64>> unconfirmed;
    };
    // A cue command sent and not acknowledged by any slave yet: what it
    // was, and on how many links it still waits.
    struct CommandInFlight {
        QString what;
        int links = 0;
    };

    uint16_t applyPortRule();
    bool bindOrReport(net::BindResult result, uint16_t port, const QString& error);
    void bindDiscovery();
    void findMaster();
    void closeDiscovery();
    void searchTick();
    void sendAnswers();
    bool broadcastOn(const QByteArray& bytes, const net::InterfaceAddress& on, uint16_t port);
    void onDatagram(const QByteArray& bytes, const QString& sender, const QString& arrivedOn);
    void connectFoundMaster(const QString& address);
    void slaveconnect(const QString& address);
    void onAccepted(std::unique_ptr<net::Stream> stream);
    void onSlaveData(int index);
    void dropSlave(int index, const QString& why, bool quiet = false);
    bool makeRoomFor(const QString& address);
    void closemasterconnections();
    void sendMessaging(const QByteArray& bytes);
    void takeFromSlave(SlaveLink& link, const netwire::Message& m);
    bool chatWithinRate(SlaveLink& link, qsizetype bytes);
    void takeFromMaster(const netwire::Message& m);
    void noteCutLines(const netwire::WireReader& reader, int64_t before, const QString& from);
    // `command` names a cue command, whose delivery is followed.
    void sendnetworkdata(const QByteArray& bytes, const QString& command = {});
    void confirmDelivery(SlaveLink& link);
    void confirmTick();
    void forgetLink(SlaveLink& link);
    void slavenetworksend(const QByteArray& bytes);
    void onMasterData();
    void onMasterLost(const QString& why = {});
    void actOnSlave(const netwire::Message& m);
    void doCueCommand(const netwire::Message& m);
    void doTrigSync(const netwire::Message& m);
    void updateShow(bool filtered);
    void showConnected();
    void showLinkState();
    void setLamp(bool visible, const QString& caption, quint32 colour);
    void updateConnections();
    void relayMessage(const QString& text, const QString& from);
    void relayCall();
    void showMessage(const QString& text);
    void flashCall();
    void flashTick();
    void appendLog(const QString& line);
    void idleTick();
    bool peerAllowed(const QString& address);
    void logOncePerPeer(const QString& address, const char* reason, const QString& text);
    void takeBaseline();
    // An OwnWrite runs (and no box it opened stands); it replaced the show.
    bool ownWriting_ = false;
    bool ownWriteReplaced_ = false;
    // How many times the show was replaced: a baseline posted for one
    // replacement is not taken over a later one.
    quint64 replacements_ = 0;
    void showBoxLater(const QString& text, const QString& title);

    std::unique_ptr<net::Datagrams> udp_;
    std::unique_ptr<net::Listener> listener_;
    std::unique_ptr<net::Stream> slave_;
    netwire::WireReader masterReader_;
    int masterQuietTicks_ = 0;
    std::unique_ptr<PeriodicTimer> searchTmr_;
    std::unique_ptr<PeriodicTimer> flashTimer_;
    std::unique_ptr<PeriodicTimer> idleTimer_;
    std::unique_ptr<PeriodicTimer> confirmTimer_;
    std::map<quint64, CommandInFlight> inFlight_;
    quint64 lastCommand_ = 0;
    // A slave has linked since this machine became the master: its cue
    // commands are meant to reach one.
    bool hadSlaves_ = false;
    std::map<int, SlaveLink> links_;
    QList<int> order_;
    int lastSocketIndex_ = 0;
    int16_t netConnected_ = 0;
    QString localAddress_;
    // The addresses of the interfaces that searches came in on since the
    // last answers ("" for one of unknown arrival); each gets one answer.
    QStringList answerOn_;
    bool searchFailing_ = false;
    QString connectingTo_;
    QString masterAddress_;
    QStringList chatLog_{kLogHeading};
    qsizetype logChars_ = 0;
    // The digest of the show's edited content as last opened or saved.
    // The show as saved, in two parts: beside its busses, and its busses
    // (which the program's own set-up writes).
    QByteArray baseline_;
    // The show's busses as saved, followed by the program's own writes.
    std::vector<BussEntry> savedBusses_;
    std::vector<BussEntry> savedNewBusses_;
    QColor logColour_{255, 255, 255};
    bool flashRed_ = false;
    int flashTicks_ = 0;
    int64_t dropped_ = 0;
    QSet<QString> peersLogged_;
    QSet<uint16_t> portsReported_;
};

// Whether the address is one of the allowed peers: a comma- or blank-
// separated list of IPv4 addresses and subnets ("10.0.0.0/24"); an empty
// list allows every address.
bool peerInList(const QString& address, const QString& allowed);

}  // namespace zel
