/*
 * A fake MIDI mapper whose one call goes to the shared test log.
 */
#pragma once
#include "api/imidimapper.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeMIDIMapper : public RecordingFake, public IMIDIMapper {
public:
    explicit FakeMIDIMapper(QStringList& log) : RecordingFake(WindowId::MIDIMapper, log) {}
    void UpdateMIDINames() override { record("UpdateMIDINames"); }
};

// FakeFor has no general definition, so code asking for this interface's fake compiles only with
// this.
template <>
struct FakeFor<IMIDIMapper> {
    using type = FakeMIDIMapper;
};

}  // namespace zel::test
