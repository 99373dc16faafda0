/*
 * Records mixer requests as text and keeps no fader or pan values, so a changeFader call can be
 * read back from the log alone. The one answer it gives is linkToOutput, which comes from the
 * public link field.
 */
#pragma once
#include "api/idsmixer.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeDSMixer : public RecordingFake, public IDSMixer {
public:
    explicit FakeDSMixer(QStringList& log) : RecordingFake(WindowId::DSMixer, log) {}
    void updateMixer() override { record("updateMixer"); }
    void midiFader(int16_t controller, int16_t value) override {
        record(QStringLiteral("midiFader(%1,%2)").arg(controller).arg(value));
    }
    // The level is formatted with up to six significant digits: strip 3 at 1.0 logs
    // changeFader(3,1), and at 0.75 changeFader(3,0.75).
    void changeFader(int16_t strip, double level) override {
        record(QStringLiteral("changeFader(%1,%2)").arg(strip).arg(level));
    }
    void changePan(int16_t strip, double pan) override {
        record(QStringLiteral("changePan(%1,%2)").arg(strip).arg(pan));
    }
    void setFaderLinkNP(int16_t strip, double level) override {
        record(QStringLiteral("setFaderLinkNP(%1,%2)").arg(strip).arg(level));
    }
    void setPanLinkNP(int16_t strip, double pan) override {
        record(QStringLiteral("setPanLinkNP(%1,%2)").arg(strip).arg(pan));
    }
    // A query: not recorded. The test sets the mode.
    bool linkToOutput() const override { return link; }
    bool link = false;
    void updateChannel(int16_t chan) override { record(QStringLiteral("updateChannel(%1)").arg(chan)); }
};

template <>
struct FakeFor<IDSMixer> {
    using type = FakeDSMixer;
};

}  // namespace zel::test
