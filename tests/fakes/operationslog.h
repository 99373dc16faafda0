/*
 * Logs each operations event with its text unchanged.
 */
#pragma once
#include "api/ioperationslog.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeOperationsLog : public RecordingFake, public IoperationsLog {
public:
    explicit FakeOperationsLog(QStringList& log) : RecordingFake(WindowId::operationsLog, log) {}
    // Brackets inside text do not disturb failOn, which is compared up to the first one only.
    void opEvent(const QString& text) override { record("opEvent(" + text + ")"); }
};

template <>
struct FakeFor<IoperationsLog> {
    using type = FakeOperationsLog;
};

}  // namespace zel::test
