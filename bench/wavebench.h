#pragma once
// Sixteen streamed wave files in one cue on the offline backend, for the
// wave engine's benchmarks: player p's file holds the constant 100 * p.
#include "audio/engine/register.h"
#include "benchprocess.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/sound/mixer.h"
#include "platform/sound/offlinesound.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace wavebench {



inline constexpr int kPlayers = 16;
inline constexpr int kFrames = 48000 * 3;  // 3 s of 16-bit stereo at 48 kHz: streamed
inline constexpr int kBytesPerSecond = 48000 * 4;

inline void put16(QByteArray& b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
inline void put32(QByteArray& b, int v) {
    put16(b, v & 0xffff);
    put16(b, (v >> 16) & 0xffff);
}

// Player p's file holds the constant 100 * p on both channels.
inline QString writeFile(const QTemporaryDir& dir, int p) {
    QByteArray b("RIFF");
    put32(b, 36 + kFrames * 4);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, 1), put16(b, 2), put32(b, 48000), put32(b, kBytesPerSecond), put16(b, 4), put16(b, 16);
    b.append("data");
    put32(b, kFrames * 4);
    for (int f = 0; f < kFrames * 2; ++f) put16(b, 100 * p);
    const QString path = dir.filePath(QStringLiteral("p%1.wav").arg(p));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(b);
    return path;
}

// multiSyncPairs: the even players are Multi Sync, one group.
struct Setup {
    bench::Process process;
    QTemporaryDir dir;
    zel::WaveEngine* player = nullptr;
    zel::sound::OfflineDevice* device = nullptr;

    // more: what a case registers beside the wave engine.
    explicit Setup(bool multiSyncPairs = false, std::function<void(zel::WindowRegistry&)> more = {})
        : process([&](zel::WindowRegistry& reg) {
              zel::registerAudioEngine(reg);
              if (more) more(reg);
          }) {
        zel::platform().setSound(std::make_unique<zel::sound::OfflineSystem>());
        zel::ZelDSound::initDirectSound();
        device = dynamic_cast<zel::sound::OfflineDevice*>(zel::ZelDSound::state().dsDevices.at(1).get());
        player = dynamic_cast<zel::WaveEngine*>(&zel::win<zel::IDSplayer>());
        zel::CueRecord c;
        c.cueNumber = QStringLiteral("1.00");
        c.wavRow = zel::takeWavRow();
        zel::show().cueList.push_back(c);
        zel::cuePositions().selectedCue = static_cast<int16_t>(zel::show().cueList.size() - 1);
        zel::cuePositions().currentCue = zel::cuePositions().selectedCue;
        for (int p = 1; p <= kPlayers; ++p) {
            zel::WavEvent& e = zel::show().wavEvents.edit(p, c.wavRow);
            e.path = writeFile(dir, p);
            e.title = QStringLiteral("p%1.wav").arg(p);
            e.multiSync = multiSyncPairs && p % 2 == 0;
        }
    }
    ~Setup() {
        player->stopallplayers();
        zel::ZelDSound::releaseSoundRoot();
    }
};

}  // namespace wavebench
