/*
 * Logs timecode input and commands without decoding or counting anything, so advanceFrame and
 * addMtcOffset change no time.
 */
#pragma once
#include "api/itimecode.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeTimecode : public RecordingFake, public Itimecode {
public:
    explicit FakeTimecode(QStringList& log) : RecordingFake(WindowId::timecode, log) {}
    void buildTCTable() override { record("buildTCTable"); }
    // Written in decimal: a data value of 0x71 appears as qframe(113).
    void qframe(int32_t data) override { record(QStringLiteral("qframe(%1)").arg(data)); }
    void fframe(const QString& h, const QString& m, const QString& s, const QString& f) override {
        // The four texts are joined as given, with no padding, so "1" stays "1" and does not
        // become "01".
        record("fframe(" + h + "," + m + "," + s + "," + f + ")");
    }
    void advanceFrame() override { record("advanceFrame"); }
    void showTimecode() override { record("showTimecode"); }
    void addMtcOffset() override { record("addMtcOffset"); }
    void checkTimecodeTrigger() override { record("checkTimecodeTrigger"); }
};

template <>
struct FakeFor<Itimecode> {
    using type = FakeTimecode;
};

}  // namespace zel::test
