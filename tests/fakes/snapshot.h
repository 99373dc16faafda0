/*
 * Logs that a snapshot was asked for and takes none, so tests see only the request and its place
 * among other calls.
 */
#pragma once
#include "api/isnapshot.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeSnapshot : public RecordingFake, public Isnapshot {
public:
    explicit FakeSnapshot(QStringList& log) : RecordingFake(WindowId::snapshot, log) {}
    void takeSnapShot() override { record("takeSnapShot"); }
};

template <>
struct FakeFor<Isnapshot> {
    using type = FakeSnapshot;
};

}  // namespace zel::test
