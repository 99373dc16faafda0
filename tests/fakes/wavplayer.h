/*
 * Logs the wave player's calls and plays nothing, so stopwave needs no earlier CueWave.
 */
#pragma once
#include "api/iwavplayer.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeWavPlayer : public RecordingFake, public IWavPlayer {
public:
    explicit FakeWavPlayer(QStringList& log) : RecordingFake(WindowId::WavPlayer, log) {}
    void CueWave(int16_t cue) override { record(QStringLiteral("CueWave(%1)").arg(cue)); }
    void Preload() override { record("Preload"); }
    void stopwave() override { record("stopwave"); }
    void SelWave() override { record("SelWave"); }
    void Clear_click() override { record("Clear_click"); }
    void MMControl(int16_t control, const QString& command, const QString& fileName) override {
        // Command and file name go in at one pass after the control number, so a command
        // containing "%3" is kept as written and does not take the file name.
        record(QStringLiteral("MMControl(%1,%2,%3)").arg(control).arg(command, fileName));
    }
};

template <>
struct FakeFor<IWavPlayer> {
    using type = FakeWavPlayer;
};

}  // namespace zel::test
