/*
 * Logs the mode calls and the zone input, and keeps no current mode.
 */
#pragma once
#include "api/iseqdiag.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeSeqDiag : public RecordingFake, public IseqDiag {
public:
    explicit FakeSeqDiag(QStringList& log) : RecordingFake(WindowId::seqDiag, log) {}
    void seqAddMode() override { record("seqAddMode"); }
    void seqEditMode(int32_t row) override { record(QStringLiteral("seqEditMode(%1)").arg(row)); }
    void ZoneExploreInput(int16_t channel, int16_t note, const QString& description) override {
        // description goes in last, so a "%1" in it is kept as text and not filled by a later
        // argument.
        record(QStringLiteral("ZoneExploreInput(%1,%2,%3)").arg(channel).arg(note).arg(description));
    }
};

template <>
struct FakeFor<IseqDiag> {
    using type = FakeSeqDiag;
};

}  // namespace zel::test
