#include "core/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace zel;

namespace {

// Adds up what a record occupies on file apart from its Strings and nested
// arrays, which have variable sizes.
struct StoredSize {
    int bytes = 0;
    int strings = 0;
    int nested = 0;
    void operator()(const int16_t&) { bytes += 2; }
    void operator()(const int32_t&) { bytes += 4; }
    void operator()(const uint8_t&) { bytes += 1; }
    void operator()(const bool&) { bytes += 2; }
    void operator()(const float&) { bytes += 4; }
    void operator()(const double&) { bytes += 8; }
    void operator()(const QString&) { ++strings; }
    template <class Q>
    void operator()(const FixedTextRef<Q>& t) { bytes += t.length; }
    template <std::size_t N>
    void operator()(const Reserved<N>&) { bytes += static_cast<int>(N); }
    template <class T>
    void operator()(const std::vector<T>&) { ++nested; }
};

template <class R>
StoredSize sizeOf() {
    StoredSize s;
    const R record{};
    forEachField(record, s);
    return s;
}

struct Expected {
    const char* record;
    StoredSize actual;
    int bytes, strings, nested;
};

// The layouts fix the show file: every record's fixed part, String count and
// nested arrays must match the file exactly.
TEST(RecordsTest, EveryRecordHasItsStoredLayout) {
    const Expected cases[] = {
        {"ShowHeader", sizeOf<ShowHeader>(), 16, 0, 0},
        {"CueRecord", sizeOf<CueRecord>(), 60, 8, 0},
        {"MidiEvent", sizeOf<MidiEvent>(), 9, 2, 0},
        {"MediaEvent", sizeOf<MediaEvent>(), 12, 2, 0},
        {"WavEvent", sizeOf<WavEvent>(), 208, 3, 0},
        {"MscEvent", sizeOf<MscEvent>(), 21, 10, 0},
        {"HotButton", sizeOf<HotButton>(), 14, 5, 0},
        {"HotLayout", sizeOf<HotLayout>(), 22, 0, 0},
        {"ClockTrigger", sizeOf<ClockTrigger>(), 0, 3, 0},
        {"MidiTrigEntry", sizeOf<MidiTrigEntry>(), 4, 0, 0},
        {"ChannelFlags", sizeOf<ChannelFlags>(), 8, 0, 0},
        {"BussEntry", sizeOf<BussEntry>(), 4, 3, 0},
        {"WorkspaceLayout", sizeOf<WorkspaceLayout>(), 194, 0, 0},
        {"SeqDirEntry", sizeOf<SeqDirEntry>(), 18, 3, 0},
        {"SeqAssignment", sizeOf<SeqAssignment>(), 14, 0, 0},
        {"SeqEvent", sizeOf<SeqEvent>(), 27, 2, 0},
        {"SeqDataEntry", sizeOf<SeqDataEntry>(), 0, 1, 1},
        {"SerialEventGroup", sizeOf<SerialEventGroup>(), 0, 0, 6},
        {"CommPortConfig", sizeOf<CommPortConfig>(), 24, 1, 0},
        {"TrigListEntry", sizeOf<TrigListEntry>(), 14, 1, 0},
        {"Snapshot", sizeOf<Snapshot>(), 6, 2, 1},
        {"PlayerSnapshot", sizeOf<PlayerSnapshot>(), 780, 2, 0},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(c.actual.bytes, c.bytes);
        EXPECT_EQ(c.actual.strings, c.strings);
        EXPECT_EQ(c.actual.nested, c.nested);
    }
}

// The visitor reaches the record's own fields (not copies), in file order,
// so a reader can fill a record through it.
TEST(RecordsTest, FieldsAreVisitedInFileOrderByReference) {
    CueRecord cue;
    int16_t next = 1;
    forEachField(cue, [&](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<T, int16_t>) field = next++;
    });
    // Integers in file order: linkTo, nextCue, prevCue, listRow, mediaEvent,
    // midiEvent, wavRow, trigType, four timecode fields, trigPC, trigNote,
    // mscEvent, seqRow, serialEvent, the last reserved Integer.
    EXPECT_EQ(cue.linkTo, 1);
    EXPECT_EQ(cue.nextCue, 2);
    EXPECT_EQ(cue.prevCue, 3);
    EXPECT_EQ(cue.wavRow, 7);
    EXPECT_EQ(cue.mtcFrames, 12);
    EXPECT_EQ(cue.trigNote, 14);
    EXPECT_EQ(cue.seqRow, 16);
    EXPECT_EQ(cue.serialEvent, 17);
    EXPECT_EQ(cue.reserved6, 18);
}

// Reserved bytes keep no room while they are zero, but behave as the N
// bytes they stand for: a copy is a copy of its own, bytes set to zero equal
// bytes never set, and what a file brings is kept.
TEST(RecordsTest, ReservedBytesAreValuesWhetherKeptOrNot) {
    WavEvent set;
    set.reserved6[131] = 7;
    WavEvent copy = set;
    copy.reserved6[131] = 9;
    EXPECT_EQ(set.reserved6[131], 7) << "a copy shares no bytes with its original";
    EXPECT_EQ(copy.reserved6[131], 9);
    EXPECT_NE(copy, set);
    copy = set;
    EXPECT_EQ(copy, set);

    WavEvent zeroed;
    zeroed.reserved6[0] = 0;  // kept, but all zero
    EXPECT_EQ(zeroed, WavEvent{});
    EXPECT_EQ(WavEvent{}.reserved6[131], 0);

    std::array<uint8_t, 20> fromFile{};
    fromFile[19] = 0xAB;
    Reserved<20> r;
    r.assign(fromFile.data());
    EXPECT_TRUE(std::equal(fromFile.begin(), fromFile.end(), r.data()));
    fromFile[19] = 0;
    r.assign(fromFile.data());
    EXPECT_EQ(r, Reserved<20>{});
    Reserved<20> moved = std::move(set.reserved4);
    EXPECT_EQ(moved, Reserved<20>{});
}

}  // namespace
