#pragma once
// The show in memory: the cue list, one pool per kind of event with its
// free-slot stack, the trigger tables, the names and layouts that travel
// with the show, and the show's identity and counts.
//
// Show is a plain value: a reader can fill a staging copy and move it into
// show() only once the whole file has been read and checked. The show also
// holds values a file never carries (identity, counts, bussTable,
// audioOutputs, trigListPos, seqPlayers, tcDict, actNames, cueHistory,
// channelNamesA/B), so a staging copy should start as a copy of the live
// show, not as an empty one.
//
// Every array is indexed from 0. Element 0 of cueList and of every event
// pool is a placeholder: a link of 0 means "none". Chains end with 999.
// Wave players and sequence players are numbered from 1, so index 0 of a
// per-player array holds nothing.

#include "core/grid.h"
#include "core/records.h"
#include "core/text.h"
#include "platform/dictionary.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zel {

// End of a chain: no next cue, no next event.
constexpr int16_t kEndOfChain = 999;
// Slots are 16-bit.
constexpr int kMaxSlot = 32767;

inline constexpr char kHeaderCueNumber[] = "0.00";
// A deleted cue's slot holds this number (and next cue 997) until reused.
inline constexpr char kDeletedCueNumber[] = "997";
constexpr int16_t kDeletedNextCue = 997;

inline constexpr char kNewShowTitle[] = "newshow.zel";
inline constexpr char kAppTitle[] = "Quorrin - Zel Show Control";
// The act every show has.
inline constexpr char kFirstAct[] = "Act 1";

constexpr int16_t kPlayerCount = 16;
constexpr int16_t kSeqPlayerCount = 4;

// Fixed sizes (element counts) of the arrays the show file stores without a count.
constexpr int kHotPageCount = 6;     // pages 0..5; 1..5 in use
constexpr int kHotButtonCount = 21;  // buttons 0..20; 0..19 in use
constexpr int kMidiTrigMapSize = 130;
constexpr int kMidiChannelCount = 16;
constexpr int kMidiChannelNameCount = 32;  // port A channels 1..16, then port B
constexpr int kChannelNameSlots = 17;      // channel 0..16; 0 unused
constexpr int kKeyzoneNoteCount = 128;
constexpr int kCommPortCount = 4;
constexpr int kPlayerNameCount = 16;  // players 1..16 at index 0..15
constexpr int kTrigListCount = 4;

constexpr int32_t kHotButtonColour = 14737632;  // &HE0E0E0, light grey

struct Show {
    // The empty show with its default settings (initShowArrays, then
    // initShowSettings), so that no Show is ever without its placeholders.
    Show();

    // Counts, set once at program start before any array is built.
    int16_t playerCount = kPlayerCount;
    int16_t seqPlayerCount = kSeqPlayerCount;

    // Identity.
    QString showPath;
    QString showTitle = kNewShowTitle;
    bool showSaved = false;
    QString appTitle = kAppTitle;
    // What the wave player overview shows; carried in the file's header.
    int16_t playersShown = 8;
    float listFontSize = 10.0f;

    // Cues and the event pools, each with its free-slot stack (element 0 of
    // a stack is never used; the stack is empty when it has one element).
    std::vector<CueRecord> cueList;
    std::vector<int16_t> freeCues;
    std::vector<MidiEvent> midiEvents;
    std::vector<int16_t> freeMidiEvents;
    std::vector<MediaEvent> mediaEvents;
    std::vector<int16_t> freeMediaEvents;
    SparseGrid<WavEvent> wavEvents;  // (player 0..playerCount, row); few players act in a cue
    std::vector<int16_t> freeWavRows;
    std::vector<MscEvent> mscEvents;
    std::vector<int16_t> freeMscEvents;
    Grid<SeqAssignment> cueSeqPlayers;  // (player 0..seqPlayerCount, row)
    std::vector<int16_t> freeSeqRows;   // not saved
    std::vector<SerialEventGroup> serialEvents;

    // Sequences.
    std::vector<SeqDirEntry> seqDirectory;  // chain from element 0
    std::vector<SeqDataEntry> seqData;
    std::vector<SeqPlayerState> seqPlayers;  // 0..seqPlayerCount + 1; not saved

    // History of current cues: entries 0..last-1, then a spare 0. Not saved.
    std::vector<int16_t> cueHistory;

    // Hot cues.
    Grid<HotButton> hotButtons;  // (page 0..5, button 0..20)
    std::array<QString, kHotPageCount> hotPages;
    HotLayout hotLayout;
    int16_t currentHotPage = 1;
    int16_t currentHotButton = 0;

    // Triggers.
    std::vector<ClockTrigger> clockTriggers;
    std::array<MidiTrigEntry, kMidiTrigMapSize> midiTrigMap{};
    std::vector<TrigListEntry> trigList1;
    std::vector<TrigListEntry> trigList2;
    std::vector<TrigListEntry> trigList3;
    std::vector<TrigListEntry> trigList4;
    std::array<int16_t, kTrigListCount + 1> trigListPos{};  // lists 1..4; not saved
    Dictionary<int16_t> tcDict;                              // "hhmmssff" -> cue; not saved
    Dictionary<QString> actNames;                            // not saved

    std::vector<Snapshot> snapshots;

    // MIDI ports and names.
    int16_t midiOutA = 0;
    int16_t midiOutB = 0;
    int16_t midiInDevice = 0;
    int16_t listenChannel = 0;
    std::array<QString, kMidiChannelNameCount> midiChannelNames;
    std::array<QString, kChannelNameSlots> channelNamesA;  // not saved
    std::array<QString, kChannelNameSlots> channelNamesB;  // not saved
    std::array<ChannelFlags, kMidiChannelCount> midiChannelFlags{};
    Grid<QString> keyzoneNamesA;  // (channel slot 0..16, note 0..127)
    Grid<QString> keyzoneNamesB;

    // Serial ports, player names, output busses, window layout.
    std::array<CommPortConfig, kCommPortCount> commPorts{};
    std::array<QString, kPlayerNameCount> playerNames;
    std::vector<BussEntry> bussTable = std::vector<BussEntry>(1);
    std::vector<BussEntry> newBussTable;
    std::vector<int16_t> audioOutputs = std::vector<int16_t>(2, 0);  // not saved
    WorkspaceLayout workspaceLayout;

    // trigList1..trigList4 by number (1..4).
    std::vector<TrigListEntry>& trigList(int n);
    const std::vector<TrigListEntry>& trigList(int n) const;

    // Every value equal: a refused file leaves the show as it was.
    bool operator==(const Show&) const = default;
};

// The show of this process.
Show& show();

// The cue at a slot of the cue list. 999 ends a chain and is never a cue; it
// and slots outside the list are refused with std::out_of_range.
inline const CueRecord& cueAt(const Show& s, int slot) {
    if (slot == kEndOfChain) throw std::out_of_range("no cue at slot 999");
    return s.cueList.at(static_cast<std::size_t>(slot));
}
inline CueRecord& cueAt(Show& s, int slot) {
    return const_cast<CueRecord&>(cueAt(static_cast<const Show&>(s), slot));
}
inline CueRecord& cueAt(int slot) { return cueAt(show(), slot); }

// The tcDict key of a timecode: hours, minutes, seconds and frames, two
// digits each ("01020304").
inline QString timecodeKey(int hours, int mins, int secs, int frames) {
    return twoDigits(hours) + twoDigits(mins) + twoDigits(secs) + twoDigits(frames);
}
inline QString timecodeKey(const CueRecord& c) { return timecodeKey(c.mtcHours, c.mtcMins, c.mtcSecs, c.mtcFrames); }

// ---- Free slots -----------------------------------------------------------
//
// A new record takes the most recently freed slot of its pool; only when the
// stack is empty does the pool grow by one element, keeping its contents.
// Slot 999 is never handed out: it is also the end-of-chain marker, so a
// record there would end every chain that reaches it. When a pool reaches
// index 999 it is filled with an unused element and the new record goes to
// 1000; a 999 found on a stack (a show saved elsewhere) is dropped.
// A pool that cannot grow past slot 32767 throws std::length_error.

namespace detail {
inline std::optional<int16_t> popFreeSlot(std::vector<int16_t>& freeSlots) {
    while (freeSlots.size() > 1) {
        int16_t slot = freeSlots.back();
        freeSlots.pop_back();
        if (slot != kEndOfChain) return slot;
    }
    return std::nullopt;
}
// The index the next grown element gets, after the filler at 999.
inline int16_t nextGrownSlot(std::size_t size) {
    std::size_t slot = size == static_cast<std::size_t>(kEndOfChain) ? size + 1 : size;
    if (slot > static_cast<std::size_t>(kMaxSlot)) throw std::length_error("no free slot left in the pool");
    return static_cast<int16_t>(slot);
}
}  // namespace detail

template <class T>
int16_t takeSlot(std::vector<T>& pool, std::vector<int16_t>& freeSlots, const T& filler = T{}) {
    if (auto slot = detail::popFreeSlot(freeSlots)) return *slot;
    int16_t slot = detail::nextGrownSlot(pool.size());
    if (pool.size() == static_cast<std::size_t>(kEndOfChain)) pool.push_back(filler);
    pool.emplace_back();
    return slot;
}

// The same for a pool of rows (wavEvents, cueSeqPlayers): it grows by one row.
template <class Pool>
int16_t takeRow(Pool& pool, std::vector<int16_t>& freeRows) {
    if (auto row = detail::popFreeSlot(freeRows)) return *row;
    int16_t row = detail::nextGrownSlot(static_cast<std::size_t>(pool.size2()));
    if (pool.size2() == kEndOfChain) pool.addRow();
    pool.addRow();
    return row;
}

// Puts a freed slot on its stack; it is the next one taken.
inline void freeSlot(std::vector<int16_t>& freeSlots, int16_t slot) { freeSlots.push_back(slot); }

// The pools of the show. A filler cue at 999 looks like a deleted slot
// ("997", next cue 997) so that code walking every slot passes over it.
int16_t takeCueSlot(Show& s = show());
int16_t takeMidiEventSlot(Show& s = show());
int16_t takeMediaEventSlot(Show& s = show());
int16_t takeWavRow(Show& s = show());
int16_t takeMscEventSlot(Show& s = show());
int16_t takeSeqRow(Show& s = show());

// ---- References to a cue ---------------------------------------------------
//
// A deleted cue's slot is reused by the next new cue, so nothing may still
// name it: these clear the show's own tables, whether or not the windows
// that show them are open.

// A hot button back to "Unassigned" (light grey, "MS Sans Serif" 8, no cue,
// no shortcut); its dataOnly keeps its value.
void unassignHotButton(HotButton& b);
// Every hot button of pages 1..5, buttons 0..19, that fires `cue` is
// unassigned; true when there was one.
bool unassignHotButtonsOf(Show& s, int16_t cue);

// Removes entry `entry` (from 1) of trigger list `list` (1..4); the entries
// after it move up. The list's position keeps naming the same entry (the
// follower of the removed one when that was the current one), and a list
// past its end stays past the (new) end. Nothing happens when the
// entry is not in the list.
void removeTrigEntry(Show& s, int list, int entry);
// Removes every entry of the four trigger lists that fires `cue`, and moves
// region bounds off it: a start to `prev`, an end to `next` (give `prev` as
// `next` when the cue was the last one). True when an entry was removed.
bool dropTrigListReferences(Show& s, int16_t cue, int16_t prev, int16_t next);

// ---- The empty show -------------------------------------------------------

namespace startup {

// Rebuilds every show array as the empty show and clears showSaved; the
// show-wide settings (channel and keyzone names, port selections, serial
// port slots, player names, hot-cue layout, buss table) are left alone.
void initShowArrays(Show& s = show());
// The show-wide settings to their defaults.
void initShowSettings(Show& s = show());
// New Cuelist: the arrays only, keeping the show-wide settings.
void resetShowArrays(Show& s = show());

// Pages 1..5 "New Page", their buttons 0..19 "Unassigned"; page 1, button 0.
void initHotButtons(Show& s = show());
// The window and button sizes; the seven offsets are left as they are.
void initHotLayout(Show& s = show());
void initMidiChannelNames(Show& s = show());
void initPlayerNames(Show& s = show());
void initCommPorts(Show& s = show());

// Parts of the empty show that a reader of older files also needs (files
// without them must not keep the previous show's): the four trigger lists
// and the snapshot list.
void resetTrigLists(Show& s = show());
void resetSnapshots(Show& s = show());

}  // namespace startup

}  // namespace zel
