/*
 * Builds the empty show, hands out slots in its pools and clears what still refers to a cue.
 * Constructing a Show fills its arrays and then its settings, while a later reset rebuilds the
 * arrays alone, between two announcements. Array sizes follow the player counts held in the show,
 * so those must be set before the arrays are built. Removing trigger entries also adjusts the
 * stored list position, so the two stay in step.
 */
#include "core/show.h"
#include "core/showevents.h"

namespace zel {

Show::Show() {
    startup::initShowArrays(*this);
    startup::initShowSettings(*this);
}

std::vector<TrigListEntry>& Show::trigList(int n) {
    switch (n) {
    case 1: return trigList1;
    case 2: return trigList2;
    case 3: return trigList3;
    case 4: return trigList4;
    default: throw std::out_of_range("no such trigger list");
    }
}

// The cast is harmless because the other overload changes nothing: it picks a list by number or
// throws.
const std::vector<TrigListEntry>& Show::trigList(int n) const { return const_cast<Show*>(this)->trigList(n); }

Show& show() {
    static Show current;
    return current;
}

namespace {
CueRecord unusedCueSlot() {
    CueRecord c;
    c.cueNumber = kDeletedCueNumber;
    c.nextCue = kDeletedNextCue;
    return c;
}
}  // namespace

// The filler is used just when the pool has 999 elements: it fills index 999 and the new cue gets
// 1000.
int16_t takeCueSlot(Show& s) { return takeSlot(s.cueList, s.freeCues, unusedCueSlot()); }
int16_t takeMidiEventSlot(Show& s) { return takeSlot(s.midiEvents, s.freeMidiEvents); }
int16_t takeMediaEventSlot(Show& s) { return takeSlot(s.mediaEvents, s.freeMediaEvents); }
int16_t takeWavRow(Show& s) { return takeRow(s.wavEvents, s.freeWavRows); }
int16_t takeMscEventSlot(Show& s) { return takeSlot(s.mscEvents, s.freeMscEvents); }
int16_t takeSeqRow(Show& s) { return takeRow(s.cueSeqPlayers, s.freeSeqRows); }

void unassignHotButton(HotButton& b) {
    b.caption = QStringLiteral("Unassigned");
    b.backColour = kHotButtonColour;
    b.fontName = QStringLiteral("MS Sans Serif");
    b.fontSize = 8;
    b.bold = false;
    b.italic = false;
    b.cue.clear();
    b.shortcut.clear();
}

bool unassignHotButtonsOf(Show& s, int16_t cue) {
    // A button holds its cue's slot as decimal text, so the slot is compared as text; an
    // unassigned button's empty text matches no slot.
    const QString key = QString::number(cue);
    bool changed = false;
    for (int page = 1; page < kHotPageCount; ++page)
        for (int button = 0; button < kHotButtonCount - 1; ++button) {
            HotButton& b = s.hotButtons(page, button);
            if (b.cue != key) continue;
            unassignHotButton(b);
            changed = true;
        }
    return changed;
}

void removeTrigEntry(Show& s, int list, int entry) {
    std::vector<TrigListEntry>& l = s.trigList(list);
    // Entry 0 is the placeholder and stays. With entries 1 to 4 and the position at 3, removing
    // entry 1 gives position 2, while removing entry 3 or 4 leaves it at 3.
    const int upper = static_cast<int>(l.size()) - 1;
    if (entry < 1 || entry > upper) return;
    l.erase(l.begin() + entry);
    int16_t& pos = s.trigListPos.at(static_cast<std::size_t>(list));
    // An entry at or after the position leaves it naming the same entry
    // (the removed one's follower when it was the current one); one before
    // it moves the position back with its entries, so the next trigger
    // fires the entry that was next, and a list past its end stays there.
    if (entry < pos) --pos;
}

bool dropTrigListReferences(Show& s, int16_t cue, int16_t prev, int16_t next) {
    bool changed = false;
    for (int n = 1; n <= kTrigListCount; ++n) {
        std::vector<TrigListEntry>& l = s.trigList(n);
        // No increment here, because a removal moves the next entry into index k; stepping on
        // would skip the second of two neighbouring entries that fire the same cue. The size is
        // read again each time for the same reason.
        for (int k = 1; k < static_cast<int>(l.size());) {
            if (l[static_cast<std::size_t>(k)].cue == cue) {
                removeTrigEntry(s, n, k);
                changed = true;
            } else {
                ++k;
            }
        }
        // Runs after the removals, so only surviving entries get new bounds. A moved bound alone
        // does not make the result true.
        for (std::size_t k = 1; k < l.size(); ++k) {
            if (l[k].regionStart == cue) l[k].regionStart = prev;
            if (l[k].regionEnd == cue) l[k].regionEnd = next;
        }
    }
    return changed;
}

namespace startup {

namespace {
// A free-slot stack with only its unused element 0.
std::vector<int16_t> emptyStack() { return std::vector<int16_t>(1, 0); }

// Its next cue is 999, so walking a new show visits slot 0 and ends there.
CueRecord headerCue() {
    CueRecord c;
    c.cueNumber = kHeaderCueNumber;
    c.description = QStringLiteral("...");
    c.linkTime = 0;
    c.nextCue = kEndOfChain;
    c.prevCue = 0;
    return c;
}
}  // namespace

void resetTrigLists(Show& s) {
    for (int n = 1; n <= kTrigListCount; ++n) s.trigList(n) = std::vector<TrigListEntry>(1);
}

void resetSnapshots(Show& s) {
    s.snapshots = std::vector<Snapshot>(1);
    // One element more than the players, since they count from 1: 16 players need 17.
    s.snapshots[0].players = std::vector<PlayerSnapshot>(static_cast<std::size_t>(s.playerCount) + 1);
}

void initShowArrays(Show& s) {
    s.showSaved = false;

    s.cueList = {headerCue()};
    s.freeCues = emptyStack();
    s.cueHistory = {0, 0};  // the header cue and the spare

    s.mediaEvents = std::vector<MediaEvent>(1);
    s.mediaEvents[0].title = QStringLiteral("x");
    s.freeMediaEvents = emptyStack();

    s.midiEvents = std::vector<MidiEvent>(1);
    s.freeMidiEvents = emptyStack();

    s.wavEvents = SparseGrid<WavEvent>(s.playerCount + 1, 1);
    s.freeWavRows = emptyStack();

    s.mscEvents = std::vector<MscEvent>(1);
    s.freeMscEvents = emptyStack();

    // The grid must have its size before initHotButtons indexes it. New buttons also clear
    // dataOnly settings of the old show, which unassigning leaves alone.
    s.hotButtons = Grid<HotButton>(kHotPageCount, kHotButtonCount);
    s.hotPages = {};
    initHotButtons(s);

    s.cueSeqPlayers = Grid<SeqAssignment>(s.seqPlayerCount + 1, 1);
    // Two more than the count: with 4 sequence players the indexes run from 0 to 5.
    s.seqPlayers = std::vector<SeqPlayerState>(static_cast<std::size_t>(s.seqPlayerCount) + 2);

    s.seqDirectory = std::vector<SeqDirEntry>(1);
    s.seqDirectory[0].next = kEndOfChain;
    s.seqDirectory[0].dataSlot = -1;

    s.seqData = std::vector<SeqDataEntry>(1);
    s.seqData[0].name = QStringLiteral("#EMPTY_HEADER#");
    s.freeSeqRows = emptyStack();

    s.midiTrigMap = {};
    s.clockTriggers = std::vector<ClockTrigger>(1);

    s.tcDict.removeAll();
    s.actNames.removeAll();
    s.actNames.add(QString::fromLatin1(kFirstAct), QString::fromLatin1(kFirstAct));

    s.serialEvents = std::vector<SerialEventGroup>(1);

    resetTrigLists(s);
    s.trigListPos = {};
    // Position 1 is the first real entry. In a list holding just the placeholder it is already
    // past the end.
    for (int n = 1; n <= kTrigListCount; ++n) s.trigListPos[n] = 1;

    resetSnapshots(s);
}

// The first announcement comes while the old contents are still in place, the second once the
// empty show is complete. Calling initShowArrays directly announces nothing.
void resetShowArrays(Show& s) {
    announceShowReplacing(s);
    initShowArrays(s);
    announceShowReplaced(s);
}

void initHotButtons(Show& s) {
    for (int page = 1; page < kHotPageCount; ++page) {
        s.hotPages[page] = QStringLiteral("New Page");
        for (int button = 0; button < kHotButtonCount - 1; ++button) {
            unassignHotButton(s.hotButtons(page, button));
        }
    }
    s.currentHotPage = 1;
    s.currentHotButton = 0;
}

void initHotLayout(Show& s) {
    s.hotLayout.buttonHeight = 975;
    s.hotLayout.buttonWidth = 1575;
    s.hotLayout.windowHeight = 5520;
    s.hotLayout.windowWidth = 6360;
}

void initMidiChannelNames(Show& s) {
    s.channelNamesA = {};
    s.channelNamesB = {};
    for (int n = 1; n <= kMidiChannelCount; ++n) {
        // Each name goes to four places. Channel 1 fills index 1 of both per-port arrays, and
        // indexes 0 and 16 of the combined one; channel 16 fills 16, then 15 and 31.
        QString name = QStringLiteral("Channel %1").arg(n);
        s.channelNamesA[n] = name;
        s.channelNamesB[n] = name;
        s.midiChannelNames[n - 1] = name;
        s.midiChannelNames[kMidiChannelCount + n - 1] = name;
    }
    for (ChannelFlags& f : s.midiChannelFlags) f = ChannelFlags{false, false, true, true};
}

void initPlayerNames(Show& s) {
    for (int n = 1; n <= kPlayerNameCount; ++n) s.playerNames[n - 1] = QStringLiteral("WAV%1").arg(n);
}

void initCommPorts(Show& s) {
    for (int n = 0; n < kCommPortCount; ++n) {
        // A fresh record replaces the whole port entry, so fields not set here return to their own
        // defaults. Index 0 is named "Comm 1".
        CommPortConfig c;
        c.name = QStringLiteral("Comm %1").arg(n + 1);
        c.baud = 9600;
        c.dataBits = 8;
        c.stopBits = 1;
        s.commPorts[n] = c;
    }
}

void initShowSettings(Show& s) {
    initMidiChannelNames(s);
    initHotLayout(s);
    s.midiOutA = 0;
    s.midiOutB = 0;
    s.midiInDevice = 0;
    s.listenChannel = 0;
    initCommPorts(s);
    // New grids drop all keyzone names of both ports. Channels count from 1, so row 0 is spare.
    s.keyzoneNamesA = Grid<QString>(kChannelNameSlots, kKeyzoneNoteCount);
    s.keyzoneNamesB = Grid<QString>(kChannelNameSlots, kKeyzoneNoteCount);
    initPlayerNames(s);
}

}  // namespace startup

}  // namespace zel
