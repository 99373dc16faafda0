// Starting files for the show file fuzz target's corpus.

#include "core/showformat.h"

#include <QDir>
#include <QFile>

namespace {

bool writeSeed(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One cue that plays a sequence of four events, 500 ms apart, on player 1.
QByteArray sequenceShow() {
    using namespace zel;
    Show s;
    const int16_t cue = takeCueSlot(s);
    s.cueList[cue].cueNumber = QStringLiteral("1.00");
    s.cueList[cue].description = QStringLiteral("Sequence");
    s.cueList[cue].nextCue = kEndOfChain;
    s.cueList[0].nextCue = cue;
    SeqDirEntry entry{1, 120, 1500, QStringLiteral("/shows/notes.zms"), QStringLiteral("notes.zms"), 806,
                      QStringLiteral("13/12/2026 19:50:00"), kEndOfChain};
    s.seqDirectory.push_back(entry);
    s.seqDirectory[0].next = 1;
    SeqDataEntry notes{QStringLiteral("notes.zms"), std::vector<SeqEvent>(21)};
    for (int i = 0; i < 4; ++i) {
        SeqEvent e;
        e.timeFromZero = 500 * i;
        e.channel = 1;
        e.eventType = int16_t(i % 2 ? 0 : 1);
        e.status = uint8_t(i % 2 ? 0x80 : 0x90);
        e.byte1 = uint8_t(60 + i / 2);
        e.byte2 = uint8_t(i % 2 ? 0 : 100);
        notes.events.push_back(e);
    }
    s.seqData.push_back(notes);
    s.cueList[cue].seqRow = takeSeqRow(s);
    s.cueSeqPlayers(1, s.cueList[cue].seqRow).sequence = 1;
    s.midiOutA = 1;
    return encodeShowFile(s, makeShowHeader(s));
}

}  // namespace

// The empty show, a show with a few cues and events, the same as an older
// version without trigger lists and snapshots, and a show whose one cue plays
// a library sequence on port A (the default MIDI output).
bool writeFuzzSeeds(const QString& folder) {
    using namespace zel;
    if (!QDir().mkpath(folder)) return false;
    Show s;
    const QByteArray empty = encodeShowFile(s, makeShowHeader(s));
    for (int i = 0; i < 3; ++i) {
        int16_t cue = takeCueSlot(s);
        s.cueList[cue].cueNumber = QStringLiteral("%1.00").arg(cue);
        s.cueList[cue].prevCue = static_cast<int16_t>(cue - 1);
        s.cueList[cue].nextCue = kEndOfChain;
        s.cueList[cue - 1].nextCue = cue;
        int16_t midi = takeMidiEventSlot(s);
        s.midiEvents[midi].action = QStringLiteral("Note On");
        s.midiEvents[midi].next = kEndOfChain;
        s.cueList[cue].midiEvent = midi;
        s.cueList[cue].wavRow = takeWavRow(s);
        s.wavEvents.edit(1, s.cueList[cue].wavRow).title = QStringLiteral("a.wav");
    }
    s.serialEvents.push_back(SerialEventGroup{{1}, {QStringLiteral("GO")}, {true}, {true}, {QString()}, {QStringLiteral("GO")}});
    s.trigList1.push_back(TrigListEntry{QStringLiteral("GO"), -3, false, 0, 0, false, false, 0});
    std::vector<std::size_t> blocks;
    const QByteArray cues = encodeShowFile(s, makeShowHeader(s), &blocks);
    QByteArray older = cues.left(static_cast<qsizetype>(blocks[29]));
    older[0] = static_cast<char>(1265 & 0xFF);
    older[1] = static_cast<char>(1265 >> 8);
    const QDir dir(folder);
    return writeSeed(dir.filePath("empty.zel"), empty) && writeSeed(dir.filePath("cues.zel"), cues) &&
           writeSeed(dir.filePath("cues-1265.zel"), older) && writeSeed(dir.filePath("sequence.zel"), sequenceShow());
}

