#pragma once
// Fades of the wave players on the offline sound system under virtual time:
// a show of four cues playing and fading one tone file. The engine's own
// tests use it, and the tests in tests/ui where the real cue list's GO and
// staged stop drive the fades.

#include "audio/engine/enginetest.h"
#include "core/positions.h"
#include "core/show.h"
#include "cues/showbuilder.h"
#include "fakes/dsmixer.h"
#include "fakes/midiout.h"
#include "fakes/operationslog.h"
#include "support/wavefile.h"

namespace zel::test {

// The buffer volume the law gives a fader position at system level 0 dB.
inline int volumeAt(double level) { return ZelDSound::bufferVolume(0, ZelDSound::faderToDB(level)); }

class FadeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The live mixer and the operations log watch the fades.
        fakes.use<IDSMixer>();
        fakes.use<IoperationsLog>();
        // The cue list's stop keys also silence the MIDI ports.
        fakes.use<Imidiout>();
        ZelDSound::initDirectSound();
        ASSERT_TRUE(ZelDSound::dsAvailable());
        path_ = settingsFolder() + QStringLiteral("/tone.wav");
        writeWave(path_, 10);
        for (int i = 1; i <= 4; ++i)
            cues_[i] = appendCue(show(), QStringLiteral("%1.00").arg(i), QStringLiteral("Cue %1").arg(i));
        engine = &waveEngine();
    }

    WavEvent& event(int cue, int player) {
        CueRecord& c = zel::test::cue(show(), cues_[cue]);
        if (c.wavRow == 0) c.wavRow = takeWavRow(show());
        return show().wavEvents.edit(player, c.wavRow);
    }
    WavEvent& play(int cue, int player, int16_t level, int16_t pan, float fadeTime = 0) {
        WavEvent& e = event(cue, player);
        e.title = QStringLiteral("tone");
        e.path = path_;
        e.action = kWavPlay;
        e.level = level;
        e.pan = pan;
        e.fadeTime = fadeTime;
        return e;
    }
    WavEvent& fade(int cue, int player, int16_t level, int16_t pan, float fadeTime) {
        WavEvent& e = event(cue, player);
        e.action = kWavFade;
        e.level = level;
        e.pan = pan;
        e.fadeTime = fadeTime;
        return e;
    }
    // The cue pass of a cue, as a GO runs it.
    void fire(int cue) {
        cuePositions().selectedCue = cues_[cue];
        engine->cuePlay(cues_[cue]);
    }

    int volume(int p) { return ZelDSound::playerBuffer(p).volume(); }
    int pan(int p) { return ZelDSound::playerBuffer(p).pan(); }
    bool active(int p) { return wavePlayers().playerActive.at(static_cast<std::size_t>(p)); }
    bool fading(int p) { return wavePlayers().playerFading.at(static_cast<std::size_t>(p)); }
    double level(int p) { return wavePlayers().playerStatus.at(static_cast<std::size_t>(p)).level; }
    int16_t slot(int cue) const { return cues_[cue]; }

    WaveEngine* engine = nullptr;

private:
    QString path_;
    int16_t cues_[5] = {};
};

}  // namespace zel::test
