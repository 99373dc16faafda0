#pragma once
// Wave files that tests write for the players to play.

#include <QDataStream>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace zel::test {

// A mono 16-bit wave file of the given length, a constant non-zero sample.
inline void writeWave(const QString& path, int seconds) {
    const int rate = 8000;
    const quint32 dataBytes = static_cast<quint32>(rate * 2 * seconds);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << dataBytes;
    for (quint32 i = 0; i < dataBytes / 2; ++i) s << qint16(1000);
}

}  // namespace zel::test
