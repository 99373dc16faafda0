/*
 * Logs display and playback calls and keeps neither wave nor position, so updateposition needs no
 * earlier displayWave.
 */
#pragma once
#include "api/iwavedisplay.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeWaveDisplay : public RecordingFake, public IwaveDisplay {
public:
    explicit FakeWaveDisplay(QStringList& log) : RecordingFake(WindowId::waveDisplay, log) {}
    void displayWave(int16_t row, int16_t player) override {
        // The row comes first: row 4 on player 2 is logged as "displayWave(4,2)".
        record(QStringLiteral("displayWave(%1,%2)").arg(row).arg(player));
    }
    void stopPlayback() override { record("stopPlayback"); }
    void updateposition() override { record("updateposition"); }
};

template <>
struct FakeFor<IwaveDisplay> {
    using type = FakeWaveDisplay;
};

}  // namespace zel::test
