/*
 * Logs the MIDI input's commands and opens no device. Its two queries are not logged and give
 * fixed answers, so time and filter state never move during a test.
 */
#pragma once
#include "api/imidiin.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeMidiin : public RecordingFake, public Imidiin {
public:
    explicit FakeMidiin(QStringList& log) : RecordingFake(WindowId::midiin, log) {}
    void MIDIINOpen() override { record("MIDIINOpen"); }
    void midistart() override { record("midistart"); }
    void midistop() override { record("midistop"); }
    void filterActiveON() override { record("filterActiveON"); }
    void filterActiveOFF() override { record("filterActiveOFF"); }
    // Stays true even after filterActiveOFF, which is logged and nothing more.
    bool activeFilterOn() const override { return true; }
    void openMonitor() override { record("openMonitor"); }
    void closeMonitor() override { record("closeMonitor"); }
    int32_t getCurrentTime() const override { return 0; }
    void MIDIInput1_MessagesArrived() override { record("MIDIInput1_MessagesArrived"); }
    // The flag is logged as 1 or 0: value 60 with isNote true gives fireSystemTrigger(60,1).
    void fireSystemTrigger(int32_t value, bool isNote) override {
        record(QStringLiteral("fireSystemTrigger(%1,%2)").arg(value).arg(isNote));
    }
    void checkSysexTimecode(const QString& text) override { record("checkSysexTimecode(" + text + ")"); }
};

template <>
struct FakeFor<Imidiin> {
    using type = FakeMidiin;
};

}  // namespace zel::test
