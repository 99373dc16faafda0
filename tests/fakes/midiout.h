/*
 * Sends no MIDI: each call becomes one log line carrying its arguments, in the order the calls
 * were made. Nothing is timed or held back, so a scheduled message is logged at once, and a
 * withdrawal adds a line without removing earlier ones.
 */
#pragma once
#include "api/imidiout.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeMidiout : public RecordingFake, public Imidiout {
public:
    explicit FakeMidiout(QStringList& log) : RecordingFake(WindowId::midiout, log) {}
    void ALLNOTESOFF() override { record("ALLNOTESOFF"); }
    void EveryNoteOff() override { record("EveryNoteOff"); }
    void resetcontrollers() override { record("resetcontrollers"); }
    void MIDISendMMC(int16_t command) override { record(QStringLiteral("MIDISendMMC(%1)").arg(command)); }
    void MIDISendNow(int32_t status, int32_t data1, int32_t data2, const QString& port) override {
        record(QStringLiteral("MIDISendNow(%1,%2,%3,%4)").arg(status).arg(data1).arg(data2).arg(port));
    }
    void MIDISendAt(std::chrono::nanoseconds at, int32_t status, int32_t data1, int32_t data2, const QString& port,
                    int stream) override {
        // The time is cut to whole milliseconds towards zero, so 1,999,999 ns is logged as 1 and
        // two sends within one millisecond can show the same time.
        record(QStringLiteral("MIDISendAt(%1,%2,%3,%4,%5,%6)")
                   .arg(std::chrono::duration_cast<std::chrono::milliseconds>(at).count())
                   .arg(status).arg(data1).arg(data2).arg(port).arg(stream));
    }
    void MIDIWithdraw(int stream) override { record(QStringLiteral("MIDIWithdraw(%1)").arg(stream)); }
    void OpenMIDI() override { record("OpenMIDI"); }
    void closeMIDI() override { record("closeMIDI"); }
};

template <>
struct FakeFor<Imidiout> {
    using type = FakeMidiout;
};

}  // namespace zel::test
