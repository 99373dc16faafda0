#pragma once
#include "api/midicontrol.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeMIDIControl : public RecordingFake, public IMIDIControl {
public:
    explicit FakeMIDIControl(QStringList& log) : RecordingFake(WindowId::MIDIControl, log) {}
    void CueMIDI() override { record("CueMIDI"); }
    void UpdateMIDI() override { record("UpdateMIDI"); }
    QString getMixerPC(int16_t& cue) override {
        record(QStringLiteral("getMixerPC(%1)").arg(cue));
        return QString();
    }
    void DeleteAll() override { record("DeleteAll"); }
    void DeleteMIDIEvent(int row, int16_t& cue) override {
        record(QStringLiteral("DeleteMIDIEvent(%1,%2)").arg(row).arg(cue));
    }
    void Device_Update() override { record("Device_Update"); }
};

template <>
struct FakeFor<IMIDIControl> {
    using type = FakeMIDIControl;
};

}  // namespace zel::test
