#pragma once
#include "api/itonegenerator.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeToneGenerator : public RecordingFake, public ItoneGenerator {
public:
    explicit FakeToneGenerator(QStringList& log) : RecordingFake(WindowId::toneGenerator, log) {}
    // The answer the test chooses: the operator has switched the tone on.
    bool active = false;
    // A query: not recorded.
    bool activeON() const override { return active; }
    void stopTone() override { record("stopTone"); }
    void stopFromSettings() override { record("stopFromSettings"); }
    void reEnumGen() override { record("reEnumGen"); }
};

template <>
struct FakeFor<ItoneGenerator> {
    using type = FakeToneGenerator;
};

}  // namespace zel::test
