#pragma once
#include "api/midiout.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeMidiout : public RecordingFake, public Imidiout {
public:
    explicit FakeMidiout(QStringList& log) : RecordingFake(WindowId::midiout, log) {}
    void ALLNOTESOFF() override { record("ALLNOTESOFF"); }
    void MIDISendMMC(int16_t command) override { record(QStringLiteral("MIDISendMMC(%1)").arg(command)); }
    void OpenMIDI() override { record("OpenMIDI"); }
    void closeMIDI() override { record("closeMIDI"); }
};

template <>
struct FakeFor<Imidiout> {
    using type = FakeMidiout;
};

}  // namespace zel::test
