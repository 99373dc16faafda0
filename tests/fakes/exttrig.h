/*
 * Logs the trigger calls with their arguments and fires nothing, so fireTrigger and netSetTrigger
 * leave no state to read back.
 */
#pragma once
#include "api/iexttrig.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeExtTrig : public RecordingFake, public IextTrig {
public:
    explicit FakeExtTrig(QStringList& log) : RecordingFake(WindowId::extTrig, log) {}
    void updateTriglist() override { record("updateTriglist"); }
    void refreshTrigList() override { record("refreshTrigList"); }
    // The cue is a reference in the interface, yet the fake just logs its value: a caller that
    // passes 12 still holds 12 afterwards.
    void deletecueassign(int16_t& cue) override { record(QStringLiteral("deletecueassign(%1)").arg(cue)); }
    void fillCueNames() override { record("fillCueNames"); }
    void fireTrigger(int16_t list) override { record(QStringLiteral("fireTrigger(%1)").arg(list)); }
    void netSetTrigger(int16_t list, int16_t position) override {
        record(QStringLiteral("netSetTrigger(%1,%2)").arg(list).arg(position));
    }
};

template <>
struct FakeFor<IextTrig> {
    using type = FakeExtTrig;
};

}  // namespace zel::test
