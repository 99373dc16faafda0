#pragma once
#include "api/midiseq.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeMidiSeq : public RecordingFake, public ImidiSeq {
public:
    explicit FakeMidiSeq(QStringList& log) : RecordingFake(WindowId::midiSeq, log) {}
    void cuePlay() override { record("cuePlay"); }
    void updateSeqView() override { record("updateSeqView"); }
    void stopAllSeq() override { record("stopAllSeq"); }
    void killcue(int16_t& row) override { record(QStringLiteral("killcue(%1)").arg(row)); }
    void cueDelete(const QString& player) override { record("cueDelete(" + player + ")"); }
    void removeSeq(int16_t player) override { record(QStringLiteral("removeSeq(%1)").arg(player)); }
    void startSeqPlayer(int16_t player, int16_t row) override {
        record(QStringLiteral("startSeqPlayer(%1,%2)").arg(player).arg(row));
    }
    void stopSeqPlayer(int16_t player) override { record(QStringLiteral("stopSeqPlayer(%1)").arg(player)); }
    SeqPlayerView playerState(int16_t) const override { return {}; }
    bool seqRecording() const override { return recording; }
    void recIncoming(int32_t status, int32_t data1, int32_t data2, int32_t timestamp) override {
        record(QStringLiteral("recIncoming(%1,%2,%3,%4)").arg(status).arg(data1).arg(data2).arg(timestamp));
    }
    bool recording = false;
};

template <>
struct FakeFor<ImidiSeq> {
    using type = FakeMidiSeq;
};

}  // namespace zel::test
