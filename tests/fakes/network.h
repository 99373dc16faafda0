#pragma once
#include "api/network.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeNetwork : public RecordingFake, public Inetwork {
public:
    explicit FakeNetwork(QStringList& log) : RecordingFake(WindowId::network, log) {}
    void advance(const QString& key) override { record("advance(" + key + ")"); }
    void advanceDataOnly(const QString& key) override { record("advanceDataOnly(" + key + ")"); }
    void stopcue() override { record("stopcue"); }
    void restartcue() override { record("restartcue"); }
    void mastersendupdate() override { record("mastersendupdate"); }
    void enableMaster() override { record("enableMaster"); }
    void enableSlave() override { record("enableSlave"); }
    void disableNetwork() override { record("disableNetwork"); }
};

template <>
struct FakeFor<Inetwork> {
    using type = FakeNetwork;
};

}  // namespace zel::test
