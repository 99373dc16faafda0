/*
 * Logs the sequence player's commands without playing anything or keeping any player state.
 * Starting a player therefore changes nothing that playerState reports.
 */
#pragma once
#include "api/imidiseq.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeMidiSeq : public RecordingFake, public ImidiSeq {
public:
    explicit FakeMidiSeq(QStringList& log) : RecordingFake(WindowId::midiSeq, log) {}
    void cuePlay(int16_t cue) override { record(QStringLiteral("cuePlay(%1)").arg(cue)); }
    void updateSeqView() override { record("updateSeqView"); }
    void stopAllSeq() override { record("stopAllSeq"); }
    // row comes by reference but is only read, so the caller's variable keeps its value.
    void killcue(int16_t& row) override { record(QStringLiteral("killcue(%1)").arg(row)); }
    void cueDelete(const QString& player) override { record("cueDelete(" + player + ")"); }
    void removeSeq(int16_t player) override { record(QStringLiteral("removeSeq(%1)").arg(player)); }
    void startSeqPlayer(int16_t player, int16_t row) override {
        record(QStringLiteral("startSeqPlayer(%1,%2)").arg(player).arg(row));
    }
    void stopSeqPlayer(int16_t player) override { record(QStringLiteral("stopSeqPlayer(%1)").arg(player)); }
    // Gives the same default view for every player; record is not const, so a const query could
    // not log itself.
    SeqPlayerView playerState(int16_t) const override { return {}; }
};

template <>
struct FakeFor<ImidiSeq> {
    using type = FakeMidiSeq;
};

}  // namespace zel::test
