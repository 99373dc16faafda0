#pragma once
#include "api/dsplayer.h"
#include "core/processvalues.h"
#include "fakes/fakes.h"

namespace zel::test {

class FakeDSplayer : public RecordingFake, public IDSplayer {
public:
    explicit FakeDSplayer(QStringList& log) : RecordingFake(WindowId::DSplayer, log) {}
    void cuePlay() override { record("cuePlay"); }
    void killauto() override { record("killauto"); }
    void backcue(int16_t cue) override { record(QStringLiteral("backcue(%1)").arg(cue)); }
    void stopallplayers() override { record("stopallplayers"); }
    // Ends the fades the shared flags say are running, as the wave players
    // do; true when there was one.
    bool stopcurrentfade() override {
        record("stopcurrentfade");
        bool any = false;
        for (bool& fading : processValues().playerFading) {
            any = any || fading;
            fading = false;
        }
        return any;
    }
    void fadeAllAudio(double fadeTime) override { record(QStringLiteral("fadeAllAudio(%1)").arg(fadeTime)); }
    void autoFadePlayer(double fadeTime, int16_t player) override {
        record(QStringLiteral("autoFadePlayer(%1,%2)").arg(fadeTime).arg(player));
    }
    void completeFades() override { record("completeFades"); }
    void stopFade(int16_t player) override { record(QStringLiteral("stopFade(%1)").arg(player)); }
    void updatedsplayer() override { record("updatedsplayer"); }
    void dslistselect(int16_t player) override { record(QStringLiteral("dslistselect(%1)").arg(player)); }
    void killcue(int16_t& row) override { record(QStringLiteral("killcue(%1)").arg(row)); }
    void Clear_click() override { record("Clear_click"); }
    void dsplayerload() override { record("dsplayerload"); }
};

template <>
struct FakeFor<IDSplayer> {
    using type = FakeDSplayer;
};

}  // namespace zel::test
