/*
 * Logs the MSC calls and deletes nothing, so a test checks the requests and not their effect.
 */
#pragma once
#include "api/imsc.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeMSC : public RecordingFake, public IMSC {
public:
    explicit FakeMSC(QStringList& log) : RecordingFake(WindowId::MSC, log) {}
    void CueMSC(int16_t cue) override { record(QStringLiteral("CueMSC(%1)").arg(cue)); }
    void updatemsc() override { record("updatemsc"); }
    void DeleteAll() override { record("DeleteAll"); }
    // cue comes by reference but is only read, so the caller's cue stays as it was.
    void DeleteMSCEvent(int row, int16_t& cue) override {
        record(QStringLiteral("DeleteMSCEvent(%1,%2)").arg(row).arg(cue));
    }
};

template <>
struct FakeFor<IMSC> {
    using type = FakeMSC;
};

}  // namespace zel::test
