#pragma once
// A show of cues whose wave events the test writes, fired on the wave engine
// on the offline device.

#include "audio/engine/playergroups.h"
#include "audio/engine/wavetest.h"
#include "core/positions.h"
#include "cues/showbuilder.h"

#include <QFileInfo>
#include <cmath>

namespace zel::test {

class ShowPlayersTest : public WaveTest {
protected:
    int16_t addCue(const char* number) {
        const int16_t c = appendCue(show(), QString::fromLatin1(number));
        cue(show(), c).wavRow = takeWavRow(show());
        return c;
    }
    WavEvent& event(int16_t c, int p) { return show().wavEvents.edit(p, cue(show(), c).wavRow); }
    WavEvent& play(int16_t c, int p, const QString& path) {
        WavEvent& e = event(c, p);
        e.title = QFileInfo(path).fileName();
        e.path = path;
        e.action = kWavPlay;
        return e;
    }
    static bool active(int p) { return wavePlayers().playerActive[std::size_t(p)]; }
    static bool paused(int p) { return wavePlayers().playerStatus[std::size_t(p)].paused; }
    static PlayerStatus& status(int p) { return wavePlayers().playerStatus[std::size_t(p)]; }
    // Seconds into the player's data, at its own data rate.
    static double seconds(int p) { return ZelDSound::playPosition(p) / ZelDSound::dataRate(p); }
    // A stereo 16-bit file of secs seconds at rate.
    QString seconds16(const std::string& name, double secs, uint32_t rate = 48000) {
        Fmt f;
        f.rate = rate;
        return file(name, wav(f, stereo16(int64_t(std::lround(secs * rate)))));
    }
    static void moveTo(int p, double secs) {
        int32_t x = int32_t(std::lround(secs * ZelDSound::dataRate(p)));
        ZelDSound::seekPlayer(p, x, paused(p));
    }
};

}  // namespace zel::test
