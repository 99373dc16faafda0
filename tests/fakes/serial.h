/*
 * Logs the serial calls and touches no port, so deletions and port tests change no state here.
 * testSerial is the one call with an answer, which the test chooses through testResult.
 */
#pragma once
#include "api/iserial.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeSerial : public RecordingFake, public Iserial {
public:
    explicit FakeSerial(QStringList& log) : RecordingFake(WindowId::serial, log) {}
    void cueSerial(int16_t cue) override { record(QStringLiteral("cueSerial(%1)").arg(cue)); }
    void updateSerial() override { record("updateSerial"); }
    // row is only read; the caller's variable is not changed.
    void killcue(int16_t& row) override { record(QStringLiteral("killcue(%1)").arg(row)); }
    void deleteQEvent(int number, int16_t& cue) override {
        record(QStringLiteral("deleteQEvent(%1,%2)").arg(number).arg(cue));
    }
    void openSerial() override { record("openSerial"); }
    void closeSerial() override { record("closeSerial"); }
    int16_t testSerial(int16_t slot, int16_t port, const QString& settings, bool open) override {
        // open is written as a number, 1 for true and 0 for false, so expected lines must use
        // those.
        record(QStringLiteral("testSerial(%1,%2,%3,%4)").arg(slot).arg(port).arg(settings).arg(open));
        return testResult;
    }
    void updateSerialNames() override { record("updateSerialNames"); }
    int16_t testResult = 0;
};

template <>
struct FakeFor<Iserial> {
    using type = FakeSerial;
};

}  // namespace zel::test
