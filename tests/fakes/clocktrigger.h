/*
 * Logs updateFromArray instead of acting on it, and the FakeFor specialization is how Fakes::use
 * finds the class to build for the interface.
 */
#pragma once
#include "api/iclocktrigger.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeClockTrigger : public RecordingFake, public IclockTrigger {
public:
    explicit FakeClockTrigger(QStringList& log) : RecordingFake(WindowId::clockTrigger, log) {}
    void updateFromArray() override { record("updateFromArray"); }
};

template <>
struct FakeFor<IclockTrigger> {
    using type = FakeClockTrigger;
};

}  // namespace zel::test
