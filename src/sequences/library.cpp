/*
 * Edits the sequence library and the cue assignments as plain tables in the show. A used directory
 * entry points to its events through dataSlot and to its successor through next, with element 0 as
 * the head of that chain. Adding fills a free entry and a free slot and links the entry at the
 * tail; removing bypasses the entry and frees both, without renumbering the others. A cue takes an
 * assignment row when it first needs one and gives it back when the row's last use is cleared.
 */
#include "sequences/library.h"

#include <stdexcept>

namespace zel::sequences {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Player numbers start at 1, so a table with a first dimension of 5 limits the loops to players 1
// to 4, even if seqPlayerCount is higher.
int players(const Show& s) { return std::min<int>(s.seqPlayerCount, s.cueSeqPlayers.size1() - 1); }

// A free slot of seqData: one empty record under the free name.
SeqDataEntry emptySlot() {
    SeqDataEntry e;
    e.name = kFreeSlotName;
    e.events.resize(1);
    return e;
}

// The lowest index from 1 for which `isFree` holds, else the index the pool
// grows to. 999 is never taken: a library position there would read as the
// end of the chain, so the pool steps over it with a filler.
template <class T, class Free>
int16_t lowestFree(std::vector<T>& pool, Free isFree, const T& filler) {
    for (std::size_t i = 1; i < pool.size(); ++i)
        if (i != static_cast<std::size_t>(kEndOfChain) && isFree(pool[i])) return static_cast<int16_t>(i);
    // At size 999 the filler takes index 999 and the new element becomes 1000.
    if (pool.size() == static_cast<std::size_t>(kEndOfChain)) pool.push_back(filler);
    if (pool.size() > static_cast<std::size_t>(kMaxSlot)) throw std::length_error("the sequence library is full");
    pool.emplace_back();
    return static_cast<int16_t>(pool.size() - 1);
}

void setFileFacts(SeqDirEntry& e, const QString& path, const SequenceRead& read) {
    e.path = path;
    e.fileDate = read.fileDate;
    e.fileSize = read.fileSize;
    e.tempo = kTempo;
    e.lengthMs = read.records.empty() ? 0 : read.records.back().timeFromZero;
}

}  // namespace

std::vector<int16_t> libraryOrder(const Show& s) {
    std::vector<int16_t> order;
    if (s.seqDirectory.empty()) return order;
    std::vector<bool> seen(s.seqDirectory.size(), false);
    for (int k = s.seqDirectory[0].next; k != kEndOfChain;) {
        // The bounds are tested before k is used as an index. A chain 0, 3, 1, 999 yields 3 and 1.
        if (k <= 0 || at(k) >= s.seqDirectory.size() || seen[at(k)] || s.seqDirectory[at(k)].dataSlot == 0) break;
        seen[at(k)] = true;
        order.push_back(static_cast<int16_t>(k));
        k = s.seqDirectory[at(k)].next;
    }
    return order;
}

bool isSequence(const Show& s, int k) { return sequenceEvents(s, k) != nullptr; }

const std::vector<SeqEvent>* sequenceEvents(const Show& s, int k) {
    if (k <= 0 || at(k) >= s.seqDirectory.size()) return nullptr;
    const int32_t slot = s.seqDirectory[at(k)].dataSlot;
    if (slot <= 0 || static_cast<std::size_t>(slot) >= s.seqData.size()) return nullptr;
    // Points into seqData, which addRead() replaces as a whole, so fetch it again after the
    // library is edited.
    return &s.seqData[static_cast<std::size_t>(slot)].events;
}

// ---- assignments ------------------------------------------------------------

void assign(Show& s, int16_t cue, int player, const SeqAssignment& a) {
    CueRecord& c = cueAt(s, cue);
    const int16_t row = c.seqRow != 0 ? c.seqRow : takeSeqRow(s);
    s.cueSeqPlayers(player, row) = a;
    c.seqRow = row;
}

bool rowInUse(const Show& s, int16_t row) {
    for (int p = 1; p <= players(s); ++p) {
        const SeqAssignment& a = s.cueSeqPlayers(p, row);
        // Play is 0, the same as a cleared action, so it counts only with a sequence; Stop counts
        // on its own, and a port alone does not.
        if (a.sequence != 0 || a.action >= kActionStop) return true;
    }
    return false;
}

bool clearAssignment(Show& s, int16_t cue, int player) {
    CueRecord& c = cueAt(s, cue);
    const int16_t row = c.seqRow;
    if (row == 0) return false;
    SeqAssignment& a = s.cueSeqPlayers(player, row);
    a.action = 0;
    a.sequence = 0;
    a.port = 0;
    if (!rowInUse(s, row)) {
        zel::freeSlot(s.freeSeqRows, row);
        // Cleared together with the release, since the next cue to take the row would otherwise
        // share it with this one.
        c.seqRow = 0;
    }
    return true;
}

void freeRow(Show& s, int16_t row) {
    if (row <= 0 || row >= s.cueSeqPlayers.size2()) throw std::out_of_range("no such sequence row");
    for (int p = 1; p <= players(s); ++p) s.cueSeqPlayers(p, row) = SeqAssignment{};
    zel::freeSlot(s.freeSeqRows, row);
}

// ---- the library --------------------------------------------------------------

bool titleInLibrary(const Show& s, const QString& title) {
    for (std::size_t k = 1; k < s.seqDirectory.size(); ++k)
        if (s.seqDirectory[k].dataSlot != 0 && s.seqDirectory[k].title == title) return true;
    return false;
}

int16_t addRead(Show& s, const QString& title, const QString& path, SequenceRead read) {
    // Worked on copies: a pool that cannot grow leaves the library as it was.
    std::vector<SeqDirEntry> directory = s.seqDirectory;
    std::vector<SeqDataEntry> data = s.seqData;
    // Stays 0 in an empty library, so the new entry is linked straight from the head.
    int tail = 0;
    for (std::size_t k = 1; k < directory.size(); ++k)
        if (directory[k].dataSlot != 0 && directory[k].next == kEndOfChain) {
            tail = static_cast<int>(k);
            break;
        }
    const int16_t k = lowestFree(directory, [](const SeqDirEntry& e) { return e.dataSlot == 0; }, SeqDirEntry{});
    // Searched apart from the directory, so position and slot get the same number only if the
    // lowest free one is the same in both.
    const int16_t slot = lowestFree(data, [](const SeqDataEntry& e) { return e.name == kFreeSlotName; }, emptySlot());

    // Taken only after the search, because growing the directory would invalidate the reference.
    SeqDirEntry& e = directory[at(k)];
    e = SeqDirEntry{};
    // Reads the last record's time, so it must run before the records are moved out below.
    setFileFacts(e, path, read);
    e.dataSlot = slot;
    e.title = title;
    e.next = kEndOfChain;
    data[at(slot)].name = title;
    data[at(slot)].events = std::move(read.records);
    directory[at(tail)].next = k;

    s.seqDirectory = std::move(directory);
    s.seqData = std::move(data);
    return k;
}

bool sequenceAssigned(const Show& s, int16_t k) {
    for (int row = 0; row < s.cueSeqPlayers.size2(); ++row)
        for (int p = 1; p <= players(s); ++p)
            if (s.cueSeqPlayers(p, row).sequence == k) return true;
    return false;
}

bool removeSequence(Show& s, int16_t k) {
    if (k <= 0 || at(k) >= s.seqDirectory.size() || s.seqDirectory[at(k)].dataSlot == 0) return false;
    if (sequenceAssigned(s, k)) return false;
    const int32_t slot = s.seqDirectory[at(k)].dataSlot;
    if (slot > 0 && static_cast<std::size_t>(slot) < s.seqData.size()) s.seqData[static_cast<std::size_t>(slot)] = emptySlot();
    // Read before the entry is reset. Removing 5 from the chain 0, 2, 5, 3 makes 2 point to 3; the
    // loop covers the head too, for a first entry.
    const int16_t next = s.seqDirectory[at(k)].next;
    for (SeqDirEntry& e : s.seqDirectory)
        if (e.next == k) e.next = next;
    s.seqDirectory[at(k)] = SeqDirEntry{};
    return true;
}

bool reloadSequence(Show& s, int16_t k, const QString& path, SequenceRead read) {
    if (!isSequence(s, k)) return false;
    SeqDirEntry& e = s.seqDirectory[at(k)];
    // Title, slot and next stay as they are, so the sequence keeps its place and its assignments.
    setFileFacts(e, path, read);
    s.seqData[static_cast<std::size_t>(e.dataSlot)].events = std::move(read.records);
    return true;
}

}  // namespace zel::sequences
