// Load and save of a large show: 900 cues, each with a wave, MIDI, show
// control, sequence and serial event, and full trigger tables.

#include "core/fileoperations.h"
#include "core/showformat.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace zel;

constexpr int kCues = 900;

// Builds the show in memory, linking cues and sequences by index. The cue loop takes a row in each
// event table and stores its index in the cue, so the tables refer to each other as the encoder
// expects to find them.
Show largeShow() {
    Show s;
    for (int seq = 1; seq <= 4; ++seq) {
        SeqDirEntry e{seq, 120, 60000, QStringLiteral("/show/seq/%1.zms").arg(seq), QStringLiteral("Sequence %1").arg(seq),
                      4096, QStringLiteral("01/02/2003"), seq == 4 ? kEndOfChain : static_cast<int16_t>(seq + 1)};
        s.seqDirectory.push_back(e);
        SeqDataEntry data{e.title, std::vector<SeqEvent>(200)};
        for (SeqEvent& ev : data.events) ev.comment = QStringLiteral("note");
        s.seqData.push_back(data);
    }
    // Entry 0 leads to sequence 1; the entries with seq 1 to 3 carry seq + 1 as their next, and
    // the fourth ends the chain.
    s.seqDirectory[0].next = 1;

    // Starting at 0 makes the first pass write its slot into cueList[0].nextCue, so entry 0 is the
    // head of the cue chain.
    int16_t prev = 0;
    for (int i = 1; i <= kCues; ++i) {
        const int16_t cue = takeCueSlot(s);
        // Taken after takeCueSlot, because growing the list can move its elements.
        CueRecord& c = s.cueList[cue];
        c.cueNumber = QStringLiteral("%1.00").arg(i);
        c.description = QStringLiteral("Cue %1 description").arg(i);
        c.notes = QStringLiteral("Notes for cue %1").arg(i);
        c.act = QStringLiteral("Act 1");
        c.prevCue = prev;
        // Each new cue ends the chain until the next pass overwrites this through prev, so the
        // last cue keeps the end mark.
        c.nextCue = kEndOfChain;
        c.listRow = static_cast<int16_t>(i);
        // Cue 75 gets 1 h 1 min 15 s, and cue 900 gets 1 h 15 min 0 s, so no two cues share a
        // time.
        c.trigType = 3, c.mtcHours = 1, c.mtcMins = static_cast<int16_t>(i / 60), c.mtcSecs = static_cast<int16_t>(i % 60);
        s.cueList[prev].nextCue = cue;
        prev = cue;

        const int16_t row = takeWavRow(s);
        WavEvent& w = s.wavEvents.edit(1 + i % kPlayerCount, row);
        w.title = QStringLiteral("effect%1.wav").arg(i);
        w.path = QStringLiteral("/show/sound/effect%1.wav").arg(i);
        w.level = 20, w.fadeTime = 2.5f, w.endPoint = 441000;
        c.wavRow = row;

        const int16_t midi = takeMidiEventSlot(s);
        // The remainder keeps the program number within MIDI's 0 to 127: cue 128 gets 0 and cue
        // 900 gets 4.
        s.midiEvents[midi] = MidiEvent{1, QStringLiteral("Program Change"), static_cast<int16_t>(i % 128), 0,
                                       kEndOfChain, 255, QStringLiteral("desk")};
        c.midiEvent = midi;

        const int16_t msc = takeMscEventSlot(s);
        MscEvent& m = s.mscEvents[msc];
        m.command = 1, m.qNumber = QString::number(i), m.next = kEndOfChain;
        // Latin-1 turns each byte into one character of the same value, so 0xF0 stays a single
        // character.
        m.message = QString::fromLatin1("\xF0\x7F\x01\x02\x01\x01") + QString::number(i) + QChar(0xF7);
        c.mscEvent = msc;

        const int16_t seqRow = takeSeqRow(s);
        // The sequence number stays within the four made above: cue 3 gets 4, cue 4 gets 1.
        s.cueSeqPlayers(1 + i % kSeqPlayerCount, seqRow) = SeqAssignment{static_cast<int16_t>(1 + i % 4), 0, 0, {}};
        c.seqRow = seqRow;

        SerialEventGroup g{{1}, {QStringLiteral("GO %1").arg(i)}, {true}, {true}, {QString()}, {QStringLiteral("GO %1").arg(i)}};
        s.serialEvents.push_back(g);
        c.serialEvent = static_cast<int16_t>(s.serialEvents.size() - 1);
    }

    // Full trigger tables.
    for (int n = 0; n < kMidiTrigMapSize; ++n) s.midiTrigMap[n] = MidiTrigEntry{static_cast<int16_t>(n + 1), static_cast<int16_t>(n + 131)};
    for (int list = 1; list <= kTrigListCount; ++list)
        for (int i = 1; i <= kCues; ++i)
            s.trigList(list).push_back(TrigListEntry{QStringLiteral("Entry %1").arg(i), static_cast<int16_t>(i), false, 0, 0, false, false, 0});
    // The minutes wrap at 60, so entries 60 to 99 repeat the times of 0 to 39, while the third
    // field stays distinct: entry 75 has 19:15:00 and 190075.
    for (int i = 0; i < 100; ++i)
        s.clockTriggers.push_back(ClockTrigger{QStringLiteral("19:%1:00").arg(i % 60, 2, 10, QChar('0')), QStringLiteral("GO"),
                                               QString::number(190000 + i)});
    return s;
}

// Members initialise in declaration order, so dir must stay ahead of path, which is built from it.
struct Fixture {
    Fixture() : show(largeShow()), path(QDir(dir.path()).filePath(QStringLiteral("large.zel"))) {
        bytes = encodeShowFile(show, makeShowHeader(show));
    }
    QTemporaryDir dir;
    Show show;
    QString path;
    QByteArray bytes;
};

// Built once, on the first call; the benchmarks call it before their loops, which keeps the
// building out of the timings.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SaveShowFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!fileOperations::saveShowFile(f.path, f.show)) state.SkipWithError("save failed");
    }
    // The size comes from the fixture's own encoding, not from the file on disk.
    state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}
BENCHMARK(BM_SaveShowFile)->Unit(benchmark::kMillisecond);

void BM_LoadShowFile(benchmark::State& state) {
    Fixture& f = fixture();
    // Saves its own file first, so this benchmark also works when run without BM_SaveShowFile.
    if (!fileOperations::saveShowFile(f.path, f.show)) state.SkipWithError("save failed");
    Show target;
    for (auto _ : state) {
        if (!fileOperations::loadShowFile(f.path, target)) state.SkipWithError("load failed");
    }
    // The 900 cues plus entry 0, so 901.
    if (target.cueList.size() != kCues + 1) state.SkipWithError("wrong show loaded");
}
BENCHMARK(BM_LoadShowFile)->Unit(benchmark::kMillisecond);

// The bytes alone, without the file system.
void BM_EncodeShow(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(encodeShowFile(f.show, makeShowHeader(f.show)));
}
BENCHMARK(BM_EncodeShow)->Unit(benchmark::kMillisecond);

void BM_DecodeShow(benchmark::State& state) {
    Fixture& f = fixture();
    Show target;
    for (auto _ : state) {
        // target is never written, so each decode starts from a default Show; the copy is part of
        // the measured time.
        Show staging = target;
        if (decodeShowFile(f.bytes, staging).status != ShowFileStatus::Ok) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(staging);
    }
}
BENCHMARK(BM_DecodeShow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
