#pragma once
#include "api/windowof.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace zel {

// The state of a slave's link to its master.
enum class NetLinkState { closed, connecting, connected };

// Network window: the master/slave link and its messages.
class Inetwork {
public:
    virtual ~Inetwork() = default;
    // Master: every slave GOes to the cue of that row key ("Q12.50").
    virtual void advance(const QString& key) = 0;
    // Master: every slave sends that cue's data only.
    virtual void advanceDataOnly(const QString& key) = 0;
    virtual void stopcue() = 0;
    virtual void restartcue() = 0;
    // Master, after Save Show: the slaves reopen their own show file.
    virtual void mastersendupdate() = 0;
    // Master, Force Network File Update: the same, past the slaves' filter.
    virtual void masterforceupdate() = 0;
    // Master: trigger list 1..4 now stands at that position.
    virtual void triggerSend(int16_t list, int16_t position) = 0;
    virtual void enableMaster() = 0;
    virtual void enableSlave() = 0;
    virtual void disableNetwork() = 0;
    // The View menu's Messaging item follows the network the settings chose:
    // available for a master or a slave; without a network dark and unticked.
    virtual void setMessagingAvailable(bool on) = 0;

    // What the settings dialog shows of the link.
    virtual NetLinkState slaveState() const = 0;
    virtual QString slaveRemoteAddress() const = 0;
    // The master's address, as slaves reach it.
    virtual QString masterLocalAddress() const = 0;
    // Slave: 1 while linked; master: the number of linked slaves.
    virtual int16_t netConnected() const = 0;
    // "Connected machines", then the address of each linked slave.
    virtual QStringList connectedMachines() const = 0;
    // Whether the show holds edits that are not in its file: its saved
    // content differs from what it was when it was last opened or saved.
    virtual bool hasUnsavedEdits() const = 0;
    // A digest of the show's edited content now: equal at two moments
    // exactly when the operator changed nothing in between.
    virtual QByteArray editedContent() const = 0;
};

template <>
inline constexpr WindowId kWindowOf<Inetwork> = WindowId::network;

}  // namespace zel
