#pragma once
// Fixture for the live mixer: the wave engine on the offline device, a show
// of cues whose wave events the test sets, and the mixer's engine opened as
// its window's load opens it.

#include "audio/engine/wavetest.h"
#include "audio/mixing/mixerengine.h"
#include "core/positions.h"
#include "core/commandtable.h"
#include "cues/showbuilder.h"

#include <QFileInfo>

namespace zel::test {

class MixerTest : public WaveTest {
protected:
    void SetUp() override {
        WaveTest::SetUp();
        // The WavPlayer window shows a player no test row uses.
        engine().shownPlayer = 16;
        path = file("t.wav", wav(Fmt{}, stereo16(480000)));
    }
    MixerEngine& mixer() { return dynamic_cast<MixerEngine&>(win<IDSMixer>()); }
    // Chooses a menu item, as the main window runs it.
    static void choose(Cmd item) { EXPECT_TRUE(commands().run(item)) << "not choosable: " << int(item); }

    int16_t addCue(const char* number) {
        const int16_t c = appendCue(show(), QString::fromLatin1(number));
        cue(show(), c).wavRow = takeWavRow(show());
        return c;
    }
    WavEvent& event(int16_t c, int p) { return show().wavEvents.edit(p, cue(show(), c).wavRow); }
    WavEvent& play(int16_t c, int p, int level = 0) {
        WavEvent& e = event(c, p);
        e.title = QFileInfo(path).fileName();
        e.path = path;
        e.action = kWavPlay;
        e.level = static_cast<int16_t>(level);
        return e;
    }
    void select(int16_t c) { cuePositions().selectedCue = c; }
    static PlayerStatus& status(int p) { return wavePlayers().playerStatus[std::size_t(p)]; }
    static int volume(int p) { return ZelDSound::playerBuffer(p).volume(); }
    static int pan(int p) { return ZelDSound::playerBuffer(p).pan(); }
    // Sets the link mode by its button.
    void link(bool on) {
        if (mixer().linkToOutput() != on) mixer().isolateClick();
    }

    QString path;
};

}  // namespace zel::test
