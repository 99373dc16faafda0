#pragma once
#include "api/midiin.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeMidiin : public RecordingFake, public Imidiin {
public:
    explicit FakeMidiin(QStringList& log) : RecordingFake(WindowId::midiin, log) {}
    void MIDIINOpen() override { record("MIDIINOpen"); }
};

template <>
struct FakeFor<Imidiin> {
    using type = FakeMidiin;
};

}  // namespace zel::test
