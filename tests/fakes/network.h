/*
 * Opens no connection: the commands are logged with their arguments, while the queries answer from
 * public fields that a test sets beforehand. The two sides are not linked, so enableMaster or
 * disableNetwork leaves state and connected as they were. Messaging is the exception, since it is
 * written to the command table and not to the log.
 */
#pragma once
#include "api/inetwork.h"
#include "core/commandtable.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeNetwork : public RecordingFake, public Inetwork {
public:
    explicit FakeNetwork(QStringList& log) : RecordingFake(WindowId::network, log) {}
    void advance(const QString& key) override { record("advance(" + key + ")"); }
    void advanceDataOnly(const QString& key) override { record("advanceDataOnly(" + key + ")"); }
    void stopcue() override { record("stopcue"); }
    void restartcue() override { record("restartcue"); }
    void mastersendupdate() override { record("mastersendupdate"); }
    void masterforceupdate() override { record("masterforceupdate"); }
    void triggerSend(int16_t list, int16_t position) override {
        record(QStringLiteral("triggerSend(%1,%2)").arg(list).arg(position));
    }
    void enableMaster() override { record("enableMaster"); }
    void enableSlave() override { record("enableSlave"); }
    void disableNetwork() override { record("disableNetwork"); }
    // The item's state as the real one sets it: tests read the table.
    void setMessagingAvailable(bool on) override {
        commands().setEnabled(Cmd::mnuMessaging, on);
        // Switching off also clears the tick, so the item is not left ticked while disabled;
        // switching on leaves the tick as it was.
        if (!on) commands().setTicked(Cmd::mnuMessaging, false);
    }
    // Queries: not recorded.
    NetLinkState slaveState() const override { return state; }
    QString slaveRemoteAddress() const override { return remote; }
    QString masterLocalAddress() const override { return local; }
    int16_t netConnected() const override { return connected; }
    QStringList connectedMachines() const override { return machines; }
    bool hasUnsavedEdits() const override { return unsavedEdits; }
    QByteArray editedContent() const override { return content; }

    NetLinkState state = NetLinkState::closed;
    QString remote;
    QString local;
    int16_t connected = 0;
    // Holds one entry from the start, so machines a test appends begin at index 1.
    QStringList machines{QStringLiteral("Connected machines")};
    // Filling this does not raise unsavedEdits; a test that needs both sets both.
    QByteArray content;
    bool unsavedEdits = false;
};

template <>
struct FakeFor<Inetwork> {
    using type = FakeNetwork;
};

}  // namespace zel::test
