#pragma once
#include "api/timecode.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeTimecode : public RecordingFake, public Itimecode {
public:
    explicit FakeTimecode(QStringList& log) : RecordingFake(WindowId::timecode, log) {}
    void buildTCTable() override { record("buildTCTable"); }
};

template <>
struct FakeFor<Itimecode> {
    using type = FakeTimecode;
};

}  // namespace zel::test
