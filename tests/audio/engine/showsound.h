#pragma once
// Shows played on a real sound server: wave files of a tone, and a fixture
// in which real time passes while virtual time ticks the engine along.

#include "audio/engine/enginetest.h"
#include "platform/sound/soundtest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

namespace zel::test {

// A 16-bit stereo 48 kHz wave file of a sine.
inline QString toneFile(const QTemporaryDir& dir, const char* name, double hz, double seconds) {
    const auto pcm = sound::test::sine16(int(48000 * seconds), 2, 48000, hz, 0.3);
    QByteArray b("RIFF");
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff)); };
    auto put16 = [&](uint16_t v) { b.append(char(v & 0xff)), b.append(char(v >> 8)); };
    put32(uint32_t(36 + pcm.size()));
    b.append("WAVEfmt ");
    put32(16), put16(1), put16(2), put32(48000), put32(192000), put16(4), put16(16);
    b.append("data");
    put32(uint32_t(pcm.size()));
    b.append(reinterpret_cast<const char*>(pcm.data()), qsizetype(pcm.size()));
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
    return path;
}

class ShowSoundTest : public EngineTest {
protected:
    // Real time passes while virtual time ticks the engine's timers along.
    void live(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QElapsedTimer step;
            step.start();
            QCoreApplication::processEvents();
            time().advance(10);
            longestStepMs = std::max(longestStepMs, step.elapsed());
            QThread::msleep(10);
        }
    }
    // The longest the event handlers and timers of one step of live() took.
    qint64 longestStepMs = 0;
};

}  // namespace zel::test
