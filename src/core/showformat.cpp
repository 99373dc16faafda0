#include "core/showformat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

namespace zel {

namespace {

// ---- Fields -----------------------------------------------------------------

// The fewest bytes a value of each type takes on file: what bounds a count
// before anything is allocated for it.
struct MinSize {
    std::size_t bytes = 0;
    void operator()(const bool&) { bytes += 2; }
    void operator()(const int16_t&) { bytes += 2; }
    void operator()(const int32_t&) { bytes += 4; }
    void operator()(const uint8_t&) { bytes += 1; }
    void operator()(const float&) { bytes += 4; }
    void operator()(const double&) { bytes += 8; }
    void operator()(const QString&) { bytes += 2; }
    void operator()(FixedTextRef<const QString> t) { bytes += static_cast<std::size_t>(t.length); }
    template <std::size_t N>
    void operator()(const Reserved<N>&) { bytes += N; }
    template <class T>
    void operator()(const std::vector<T>&) { bytes += 2; }  // never dimensioned
    template <Record R>
    void operator()(const R& r) { forEachField(r, *this); }
};

template <class T>
std::size_t minSize() {
    static const std::size_t size = [] {
        const T value{};
        MinSize m;
        m(value);
        return m.bytes;
    }();
    return size;
}

struct FieldWriter {
    BinaryWriter& w;
    void operator()(const bool& v) { w.writeFlag(v); }
    void operator()(const int16_t& v) { w.writeInteger(v); }
    void operator()(const int32_t& v) { w.writeLong(v); }
    void operator()(const uint8_t& v) { w.writeByte(v); }
    void operator()(const float& v) { w.writeSingle(v); }
    void operator()(const double& v) { w.writeDouble(v); }
    void operator()(const QString& v) { w.writeString(v); }
    void operator()(FixedTextRef<const QString> t) { w.writeFixedText(t.text, t.length); }
    template <std::size_t N>
    void operator()(const Reserved<N>& r) { w.writeBytes(r.data(), N); }
    // An array inside a record: its descriptor (one dimension, lower bound
    // 0), or the dimension count 0 alone when it was never dimensioned.
    template <class T>
    void operator()(const std::vector<T>& v) {
        if (v.empty()) {
            w.writeInteger(0);
            return;
        }
        if (v.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw ShowFileError("nested array too large");
        w.writeInteger(1);
        w.writeLong(static_cast<int32_t>(v.size()));
        w.writeLong(0);
        for (const T& e : v) (*this)(e);
    }
    template <Record R>
    void operator()(const R& r) { forEachField(r, *this); }
};

struct FieldReader {
    BinaryReader& r;

    // Throws unless `count` elements of T could fit in the bytes left.
    template <class T>
    void checkFits(std::size_t count) {
        std::size_t each = std::max<std::size_t>(minSize<T>(), 1);
        if (count > r.remaining() / each) throw ShowFileError("count larger than the file");
    }

    void operator()(bool& v) { v = r.readFlag(); }
    void operator()(int16_t& v) { v = r.readInteger(); }
    void operator()(int32_t& v) { v = r.readLong(); }
    void operator()(uint8_t& v) { v = r.readByte(); }
    void operator()(float& v) { v = r.readSingle(); }
    void operator()(double& v) { v = r.readDouble(); }
    void operator()(QString& v) { v = r.readString(); }
    void operator()(FixedTextRef<QString> t) { t.text = r.readFixedText(t.length); }
    template <std::size_t N>
    void operator()(Reserved<N>& a) {
        std::array<uint8_t, N> bytes;
        r.readBytes(bytes.data(), N);
        a.assign(bytes.data());
    }
    template <class T>
    void operator()(std::vector<T>& v) {
        int16_t dims = r.readInteger();
        if (dims == 0) {
            v.clear();
            return;
        }
        // Every array in a record has one dimension counted from 0, and a
        // dimensioned array has at least one element.
        if (dims != 1) throw ShowFileError("nested array with more than one dimension");
        int32_t count = r.readLong();
        int32_t lower = r.readLong();
        if (lower != 0 || count <= 0) throw ShowFileError("nested array bounds out of range");
        checkFits<T>(static_cast<std::size_t>(count));
        v.assign(static_cast<std::size_t>(count), T{});
        if constexpr (std::is_same_v<T, bool>) {
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = r.readFlag();
        } else {
            for (T& e : v) (*this)(e);
        }
    }
    template <Record R>
    void operator()(R& rec) { forEachField(rec, *this); }
};

// ---- Blocks -----------------------------------------------------------------

// An Integer count: the upper bound of a growable array.
void writeCount(BinaryWriter& w, std::size_t elements) {
    if (elements == 0 || elements - 1 > static_cast<std::size_t>(std::numeric_limits<int16_t>::max()))
        throw ShowFileError("array too large for its count");
    w.writeInteger(static_cast<int16_t>(elements - 1));
}

// A tagged count: type tag 3 (a Long), then the upper bound.
constexpr int16_t kLongTag = 3;
void writeTaggedCount(BinaryWriter& w, std::size_t elements) {
    if (elements == 0 || elements - 1 > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw ShowFileError("array too large for its count");
    w.writeInteger(kLongTag);
    w.writeLong(static_cast<int32_t>(elements - 1));
}

template <class T>
void writeElements(FieldWriter& fw, const std::vector<T>& v) {
    for (const T& e : v) fw(e);
}
template <class T, std::size_t N>
void writeElements(FieldWriter& fw, const std::array<T, N>& a) {
    for (const T& e : a) fw(e);
}
template <class T>
void writeElements(FieldWriter& fw, const Grid<T>& g) {
    for (const T& e : g.elements()) fw(e);  // first index fastest, as on file
}

template <class T>
void writeElements(FieldWriter& fw, const SparseGrid<T>& g) {
    g.forEach([&fw](const T& e) { fw(e); });  // the default ones too: the file has every element
}

template <class T>
void writeCounted(FieldWriter& fw, const std::vector<T>& v) {
    writeCount(fw.w, v.size());
    writeElements(fw, v);
}

// The rows of a per-player pool; the player dimension is not stored.
template <class G>
void writeRows(FieldWriter& fw, const G& g, int players) {
    if (g.size1() != players + 1) throw ShowFileError("per-player array without its player count");
    writeCount(fw.w, static_cast<std::size_t>(g.size2()));
    writeElements(fw, g);
}

std::size_t readCount(BinaryReader& r) {
    int16_t n = r.readInteger();
    if (n < 0) throw ShowFileError("negative count");
    return static_cast<std::size_t>(n) + 1;
}

std::size_t readTaggedCount(BinaryReader& r) {
    if (r.readInteger() != kLongTag) throw ShowFileError("count without its Long tag");
    int32_t n = r.readLong();
    if (n < 0) throw ShowFileError("negative count");
    return static_cast<std::size_t>(n) + 1;
}

template <class T>
void readElements(FieldReader& fr, std::vector<T>& v, std::size_t count) {
    fr.checkFits<T>(count);
    std::vector<T> fresh(count);
    for (T& e : fresh) fr(e);
    v = std::move(fresh);
}
template <class T, std::size_t N>
void readElements(FieldReader& fr, std::array<T, N>& a) {
    for (T& e : a) fr(e);
}
template <class T>
void readGrid(FieldReader& fr, Grid<T>& g, int size1, int size2) {
    fr.checkFits<T>(static_cast<std::size_t>(size1) * static_cast<std::size_t>(size2));
    Grid<T> fresh(size1, size2);
    for (int j = 0; j < size2; ++j)
        for (int i = 0; i < size1; ++i) fr(fresh(i, j));
    g = std::move(fresh);
}

// Only the elements that differ from the default value take room.
template <class T>
void readGrid(FieldReader& fr, SparseGrid<T>& g, int size1, int size2) {
    fr.checkFits<T>(static_cast<std::size_t>(size1) * static_cast<std::size_t>(size2));
    SparseGrid<T> fresh(size1, size2);
    T e;
    for (int j = 0; j < size2; ++j)
        for (int i = 0; i < size1; ++i) {
            e = T{};
            fr(e);
            fresh.set(i, j, std::move(e));
        }
    g = std::move(fresh);
}

template <class T>
void readCounted(FieldReader& fr, std::vector<T>& v) {
    readElements(fr, v, readCount(fr.r));
}

template <class G>
void readRows(FieldReader& fr, G& g, int players) {
    std::size_t rows = readCount(fr.r);
    readGrid(fr, g, players + 1, static_cast<int>(rows));
}

// ---- Header corrections -----------------------------------------------------

constexpr int16_t kDefaultPlayersShown = 8;
constexpr float kDefaultListFontSize = 10.0f;

void applyHeaderSettings(const ShowHeader& h, Show& s) {
    s.playersShown = (h.playersShown < 4 || h.playersShown > 16) ? kDefaultPlayersShown : h.playersShown;
    s.listFontSize = (h.listFontSize < 8 || h.listFontSize > 18) ? kDefaultListFontSize
                                                                 : static_cast<float>(h.listFontSize);
}

// ---- Links ------------------------------------------------------------------

[[noreturn]] void badLink(const char* what) { throw ShowFileError(what); }

bool inPool(int value, std::size_t poolSize) {
    return value >= 0 && static_cast<std::size_t>(value) < poolSize;
}

// Chains through `next`: every step inside the pool (never the placeholder
// 0), no element twice, ending with 999. A head of 0 or 999 is an empty
// chain. Chains may join; a part already known to end is not walked again,
// so checking every chain of a pool takes time in proportion to the pool.
template <class T, class Next>
class ChainCheck {
public:
    ChainCheck(const std::vector<T>& pool, Next next, const char* what)
        : pool_(pool), next_(next), what_(what), mark_(pool.size(), kUnseen) {}

    void check(int head) {
        if (head == 0) return;
        path_.clear();
        for (int at = head; at != kEndOfChain; at = next_(pool_[static_cast<std::size_t>(at)])) {
            if (at <= 0 || static_cast<std::size_t>(at) >= pool_.size()) badLink(what_);
            uint8_t& m = mark_[static_cast<std::size_t>(at)];
            if (m == kEnds) break;
            if (m == kOnPath) badLink(what_);
            m = kOnPath;
            path_.push_back(at);
        }
        for (int at : path_) mark_[static_cast<std::size_t>(at)] = kEnds;
    }

private:
    static constexpr uint8_t kUnseen = 0, kOnPath = 1, kEnds = 2;
    const std::vector<T>& pool_;
    Next next_;
    const char* what_;
    std::vector<uint8_t> mark_;
    std::vector<int> path_;
};

// A free-slot stack names slots of its pool; a slot the running order still
// uses (`live`, one mark per element of the pool) would be handed to the next
// new record and overwrite it.
void checkStack(const std::vector<int16_t>& stack, const std::vector<uint8_t>& live, const char* outside,
                const char* inUse) {
    // Element 0 of a stack is never used.
    for (std::size_t i = 1; i < stack.size(); ++i) {
        if (stack[i] == kEndOfChain) continue;
        if (!inPool(stack[i], live.size())) badLink(outside);
        if (live[static_cast<std::size_t>(stack[i])]) badLink(inUse);
    }
}

// Marks every element of a checked chain from `head`; a walk that reaches a
// part already marked stops there, so joined chains are walked once.
template <class T, class Next>
void markChain(const std::vector<T>& pool, Next next, int head, std::vector<uint8_t>& live) {
    for (int at = head; at > 0 && at != kEndOfChain && !live[static_cast<std::size_t>(at)];
         at = next(pool[static_cast<std::size_t>(at)]))
        live[static_cast<std::size_t>(at)] = 1;
}

}  // namespace

ShowHeader makeShowHeader(const Show& s) {
    ShowHeader h;
    h.versionText = QString::fromLatin1(kShowVersionText).leftJustified(kVersionTextLength, QLatin1Char(' '));
    h.reserved1 = 2;
    h.fileVersion = kShowFileVersion;
    h.playersShown = s.playersShown;
    float rounded = std::nearbyint(s.listFontSize);
    if (!(rounded >= std::numeric_limits<int16_t>::min() && rounded <= std::numeric_limits<int16_t>::max()))
        throw ShowFileError("list font size out of range");
    h.listFontSize = static_cast<int16_t>(rounded);
    return h;
}

QByteArray encodeShowFile(const Show& s, const ShowHeader& header, std::vector<std::size_t>* blockStarts) {
    BinaryWriter w;
    auto mark = [&] {
        if (blockStarts) blockStarts->push_back(w.size());
    };
    if (blockStarts) blockStarts->clear();
    std::size_t wavBytes = static_cast<std::size_t>(s.wavEvents.size1()) *
                           static_cast<std::size_t>(s.wavEvents.size2()) * (minSize<WavEvent>() + 8);
    w.reserve(wavBytes + 256 * 1024);
    FieldWriter fw{w};

    mark();  // block 1
    w.writeInteger(kShowFileVersion);
    mark();  // block 2
    fw(header);
    mark();  // block 3
    writeCounted(fw, s.cueList);
    mark();  // block 4
    writeCounted(fw, s.freeCues);
    mark();  // block 5
    writeCounted(fw, s.midiEvents);
    mark();  // block 6
    writeCounted(fw, s.freeMidiEvents);
    mark();  // block 7
    writeCounted(fw, s.mediaEvents);
    mark();  // block 8
    writeCounted(fw, s.freeMediaEvents);
    mark();  // block 9
    writeRows(fw, s.wavEvents, s.playerCount);
    mark();  // block 10
    writeCounted(fw, s.freeWavRows);
    mark();  // block 11
    writeTaggedCount(w, s.mscEvents.size());
    writeElements(fw, s.mscEvents);
    mark();  // block 12
    writeCounted(fw, s.freeMscEvents);
    if (s.hotButtons.size1() != kHotPageCount || s.hotButtons.size2() != kHotButtonCount)
        throw ShowFileError("hot buttons not 6 by 21");
    mark();  // block 13
    writeElements(fw, s.hotButtons);
    mark();  // block 14
    writeElements(fw, s.hotPages);
    mark();  // block 15
    fw(s.hotLayout);
    mark();  // block 16
    writeTaggedCount(w, s.clockTriggers.size());
    writeElements(fw, s.clockTriggers);
    mark();  // block 17
    writeElements(fw, s.midiTrigMap);
    mark();  // block 18
    fw(s.midiOutA), fw(s.midiOutB), fw(s.midiInDevice), fw(s.listenChannel);
    mark();  // block 19
    writeElements(fw, s.midiChannelNames);
    mark();  // block 20
    writeElements(fw, s.midiChannelFlags);
    mark();  // block 21
    writeCounted(fw, s.bussTable);
    mark();  // block 22
    fw(s.workspaceLayout);
    mark();  // block 23
    writeCounted(fw, s.seqDirectory);
    mark();  // block 24
    writeRows(fw, s.cueSeqPlayers, s.seqPlayerCount);
    mark();  // block 25
    writeCounted(fw, s.seqData);
    mark();  // block 26
    for (const Grid<QString>* names : {&s.keyzoneNamesA, &s.keyzoneNamesB}) {
        if (names->size1() != kChannelNameSlots || names->size2() != kKeyzoneNoteCount)
            throw ShowFileError("keyzone names not 17 by 128");
        writeElements(fw, *names);
    }
    mark();  // block 27
    writeCounted(fw, s.serialEvents);
    mark();  // block 28
    writeElements(fw, s.commPorts);
    mark();  // block 29
    writeElements(fw, s.playerNames);
    mark();  // block 30
    for (int n = 1; n <= kTrigListCount; ++n) writeCounted(fw, s.trigList(n));
    mark();  // block 31
    writeCounted(fw, s.snapshots);
    return w.take();
}

ShowFileResult decodeShowFile(const QByteArray& bytes, Show& staging) {
    ShowFileResult result;
    BinaryReader r(bytes);
    FieldReader fr{r};
    try {
        result.version = r.readInteger();                                                // 1
        const int16_t v = result.version;
        if (v < kShowFileVersionOldest) {
            result.status = ShowFileStatus::EarlierVersion;
            return result;
        }
        if (v > kShowFileVersion) {
            result.status = ShowFileStatus::LaterVersion;
            return result;
        }
        if (v != 1262 && v != 1265 && v != 1270 && v != 1272) {
            result.status = ShowFileStatus::InvalidVersion;
            return result;
        }
        Show& s = staging;
        fr(result.header);                                                               // 2
        applyHeaderSettings(result.header, s);
        readCounted(fr, s.cueList);                                                      // 3
        readCounted(fr, s.freeCues);                                                     // 4
        readCounted(fr, s.midiEvents);                                                   // 5
        readCounted(fr, s.freeMidiEvents);                                               // 6
        readCounted(fr, s.mediaEvents);                                                  // 7
        readCounted(fr, s.freeMediaEvents);                                              // 8
        readRows(fr, s.wavEvents, s.playerCount);                                        // 9
        readCounted(fr, s.freeWavRows);                                                  // 10
        readElements(fr, s.mscEvents, readTaggedCount(r));                               // 11
        readCounted(fr, s.freeMscEvents);                                                // 12
        readGrid(fr, s.hotButtons, kHotPageCount, kHotButtonCount);                      // 13
        readElements(fr, s.hotPages);                                                    // 14
        fr(s.hotLayout);                                                                 // 15
        readElements(fr, s.clockTriggers, readTaggedCount(r));                           // 16
        readElements(fr, s.midiTrigMap);                                                 // 17
        fr(s.midiOutA), fr(s.midiOutB), fr(s.midiInDevice), fr(s.listenChannel);         // 18
        readElements(fr, s.midiChannelNames);                                            // 19
        readElements(fr, s.midiChannelFlags);                                            // 20
        readCounted(fr, s.newBussTable);                                                 // 21
        fr(s.workspaceLayout);                                                           // 22
        readCounted(fr, s.seqDirectory);                                                 // 23
        readRows(fr, s.cueSeqPlayers, s.seqPlayerCount);                                 // 24
        readCounted(fr, s.seqData);                                                      // 25
        // Every accepted version has blocks 26 to 29.
        readGrid(fr, s.keyzoneNamesA, kChannelNameSlots, kKeyzoneNoteCount);             // 26
        readGrid(fr, s.keyzoneNamesB, kChannelNameSlots, kKeyzoneNoteCount);
        readCounted(fr, s.serialEvents);                                                 // 27
        readElements(fr, s.commPorts);                                                   // 28
        readElements(fr, s.playerNames);                                                 // 29
        if (v >= kShowFileVersionTrigLists) {
            for (int n = 1; n <= kTrigListCount; ++n) readCounted(fr, s.trigList(n));    // 30
            readCounted(fr, s.snapshots);                                                // 31
        } else {
            // No lists or snapshots of the show held before may survive.
            startup::resetTrigLists(s);
            startup::resetSnapshots(s);
        }
        // Bytes after the last block are ignored.

        // The sequence rows' free stack is not saved; the one of the show held
        // before names rows of that show and would hand out rows in use here.
        s.freeSeqRows = std::vector<int16_t>(1, 0);

        checkShowLinks(s);
        result.status = ShowFileStatus::Ok;
    } catch (const BinaryFormatError&) {
        result.status = ShowFileStatus::Damaged;
    } catch (const std::length_error&) {
        result.status = ShowFileStatus::Damaged;
    } catch (const std::out_of_range&) {
        result.status = ShowFileStatus::Damaged;
    } catch (const std::bad_alloc&) {
        result.status = ShowFileStatus::Damaged;
    }
    return result;
}

void checkShowLinks(const Show& s) {
    const std::size_t cues = s.cueList.size();
    const std::size_t wavRows = static_cast<std::size_t>(s.wavEvents.size2());
    const std::size_t seqRows = static_cast<std::size_t>(s.cueSeqPlayers.size2());
    if (cues == 0) badLink("no header cue");

    // The running order from the header cue.
    std::vector<uint8_t> inOrder(cues, 0);
    inOrder[0] = 1;
    for (int at = s.cueList[0].nextCue; at != kEndOfChain; at = s.cueList[static_cast<std::size_t>(at)].nextCue) {
        if (at <= 0 || static_cast<std::size_t>(at) >= cues || inOrder[static_cast<std::size_t>(at)])
            badLink("running order leaves the cue list or does not end");
        inOrder[static_cast<std::size_t>(at)] = 1;
    }

    auto midiNext = [](const MidiEvent& e) { return int(e.next); };
    auto mscNext = [](const MscEvent& e) { return int(e.next); };
    ChainCheck midiChains(s.midiEvents, midiNext, "MIDI event chain leaves its pool or does not end");
    ChainCheck mscChains(s.mscEvents, mscNext, "show control chain leaves its pool or does not end");
    const QString deleted = QString::fromLatin1(kDeletedCueNumber);
    for (std::size_t i = 0; i < cues; ++i) {
        const CueRecord& c = s.cueList[i];
        if (!inPool(c.linkTo, cues) || !inPool(c.prevCue, cues)) badLink("cue link outside the cue list");
        if (!inPool(c.mediaEvent, s.mediaEvents.size())) badLink("media event outside its pool");
        if (!inPool(c.wavRow, wavRows)) badLink("wave row outside its pool");
        if (!inPool(c.seqRow, seqRows)) badLink("sequence row outside its pool");
        if (!inPool(c.serialEvent, s.serialEvents.size())) badLink("serial group outside its pool");
        // A deleted slot's chains are no longer followed by anyone.
        if (inOrder[i] || c.cueNumber != deleted) {
            midiChains.check(c.midiEvent);
            mscChains.check(c.mscEvent);
        }
    }

    // The sequence directory, a chain from its head at element 0.
    // A head pointing at itself would never end.
    if (s.seqDirectory.empty() || s.seqDirectory[0].next == 0) badLink("sequence directory does not end");
    ChainCheck seqChain(s.seqDirectory, [](const SeqDirEntry& e) { return int(e.next); },
                        "sequence directory leaves its pool or does not end");
    seqChain.check(s.seqDirectory[0].next);
    // The players find a sequence's events through its entry's slot, and an
    // assignment's sequence through the library.
    auto isSequence = [&](int k) {
        if (k <= 0 || static_cast<std::size_t>(k) >= s.seqDirectory.size()) return false;
        const int32_t slot = s.seqDirectory[static_cast<std::size_t>(k)].dataSlot;
        return slot > 0 && static_cast<std::size_t>(slot) < s.seqData.size();
    };
    for (int k = s.seqDirectory[0].next; k != kEndOfChain; k = s.seqDirectory[static_cast<std::size_t>(k)].next)
        if (!isSequence(k)) badLink("sequence directory entry without its events");
    for (int row = 0; row < s.cueSeqPlayers.size2(); ++row)
        for (int p = 1; p < s.cueSeqPlayers.size1(); ++p) {
            const int16_t k = s.cueSeqPlayers(p, row).sequence;
            if (k != 0 && !isSequence(k)) badLink("sequence assignment outside the library");
        }

    // What the running order uses; the chains are known to end by now.
    std::vector<uint8_t> liveMidi(s.midiEvents.size(), 0), liveMsc(s.mscEvents.size(), 0);
    std::vector<uint8_t> liveMedia(s.mediaEvents.size(), 0), liveWav(wavRows, 0);
    for (std::size_t i = 0; i < cues; ++i) {
        if (!inOrder[i]) continue;
        const CueRecord& c = s.cueList[i];
        markChain(s.midiEvents, midiNext, c.midiEvent, liveMidi);
        markChain(s.mscEvents, mscNext, c.mscEvent, liveMsc);
        if (c.mediaEvent > 0) liveMedia[static_cast<std::size_t>(c.mediaEvent)] = 1;
        if (c.wavRow > 0) liveWav[static_cast<std::size_t>(c.wavRow)] = 1;
    }
    checkStack(s.freeCues, inOrder, "free cue outside the cue list", "free cue in the running order");
    checkStack(s.freeMidiEvents, liveMidi, "free MIDI event outside its pool", "free MIDI event in use");
    checkStack(s.freeMediaEvents, liveMedia, "free media event outside its pool", "free media event in use");
    checkStack(s.freeWavRows, liveWav, "free wave row outside its pool", "free wave row in use");
    checkStack(s.freeMscEvents, liveMsc, "free show control event outside its pool",
               "free show control event in use");

    // Serial events: a group's six arrays run in step, and each event names
    // one of the four port slots; a slot's port number is one of 1 to 8.
    for (const SerialEventGroup& g : s.serialEvents) {
        const std::size_t n = g.data.size();
        if (g.port.size() != n || g.isAscii.size() != n || g.sendCR.size() != n || g.reserved1.size() != n ||
            g.hexData.size() != n)
            badLink("serial group arrays of different lengths");
        for (std::size_t i = 1; i < n; ++i)
            if (g.port[i] < 0 || g.port[i] >= kCommPortCount) badLink("serial event on a port slot outside 0 to 3");
    }
    for (const CommPortConfig& c : s.commPorts)
        if (c.portIndex < 0 || c.portIndex >= 8) badLink("serial port number outside 1 to 8");

    for (const MidiTrigEntry& e : s.midiTrigMap)
        if (!inPool(e.pcCue, cues) || !inPool(e.noteCue, cues)) badLink("MIDI trigger outside the cue list");
    // An entry fires its cue by slot: a slot out of the running order (a
    // deleted cue, free for the next new one) would fire whatever takes it.
    for (int n = 1; n <= kTrigListCount; ++n) {
        const std::vector<TrigListEntry>& l = s.trigList(n);
        for (std::size_t k = 0; k < l.size(); ++k) {
            const int cue = l[k].cue;
            if (cue < -3 || cue >= static_cast<int>(cues)) badLink("trigger list entry outside the cue list");
            if (k > 0 && cue > 0 && !inOrder[static_cast<std::size_t>(cue)])
                badLink("trigger list entry on a cue out of the running order");
        }
    }
    for (const Snapshot& snap : s.snapshots)
        if (!inPool(snap.cue, cues)) badLink("snapshot cue outside the cue list");
}

}  // namespace zel
