// Starting files for the sequence file fuzz target's corpus: a sequence of a
// few events with the header a save writes, and one of header records only.

#include "sequences/sequencefile.h"

#include <QDir>
#include <QFile>

namespace {

bool writeSeed(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::vector<zel::SeqEvent> song() {
    std::vector<zel::SeqEvent> r(21);
    zel::sequences::stampHeader(r, QStringLiteral("song.zms"), QDateTime(QDate(2026, 12, 13), QTime(19, 50)));
    for (int i = 0; i < 4; ++i) {
        zel::SeqEvent e;
        e.timeFromZero = 250 * i;
        e.ms = int16_t(250 * i % 1000);
        e.channel = 1;
        e.eventType = int16_t(i % 2);
        e.status = uint8_t(i % 2 ? 0x90 : 0x80);
        e.byte1 = uint8_t(60 + i);
        e.byte2 = 100;
        e.comment = i == 2 ? QStringLiteral("cue light") : QString();
        r.push_back(e);
    }
    return r;
}

}  // namespace

bool writeFuzzSeeds(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    const QDir dir(folder);
    return writeSeed(dir.filePath("song.zms"), zel::sequences::encodeSequenceFile(song())) &&
           writeSeed(dir.filePath("empty.zms"), zel::sequences::encodeSequenceFile(std::vector<zel::SeqEvent>(21)));
}
