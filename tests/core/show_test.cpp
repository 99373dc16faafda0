/*
 * Checks what a newly constructed show holds, what the startup resets put back, and how slots are
 * taken from and returned to the record pools. The pools share one scheme: element 0 is a
 * placeholder, a take pops the pool's free stack first and otherwise appends, and 999 is kept out
 * because it ends chains. The sparse wave grid is tested on its own, since the wave rows rely on
 * its reads, edits and row growth behaving like those of a full grid. Apart from the process-wide
 * show at the end, the cases work on local objects, so their order does not matter.
 */
#include "core/show.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <functional>

using namespace zel;

namespace {

// Gives a braced list a concrete type, because the comparison macros cannot deduce one from bare
// braces.
std::vector<int16_t> stack(std::initializer_list<int16_t> values) { return values; }

TEST(EmptyShowTest, CueListHoldsOnlyTheHeaderCue) {
    Show s;
    ASSERT_EQ(s.cueList.size(), 1u);
    CueRecord expected;
    expected.cueNumber = "0.00";
    expected.description = "...";
    // With no cues the header itself ends the running order, so its link is already the end marker
    // and not 0.
    expected.nextCue = 999;
    EXPECT_EQ(s.cueList[0], expected);  // every other field zero or empty
    EXPECT_EQ(s.cueHistory, stack({0, 0}));
    EXPECT_FALSE(s.showSaved);
}

TEST(EmptyShowTest, PoolsHoldTheirPlaceholdersAndEmptyStacks) {
    Show s;
    // An empty stack still has one element: index 0 is an unused bottom, so empty means size 1 and
    // not size 0.
    for (const auto* st : {&s.freeCues, &s.freeMidiEvents, &s.freeMediaEvents, &s.freeWavRows,
                           &s.freeMscEvents, &s.freeSeqRows})
        EXPECT_EQ(*st, stack({0}));

    // The placeholder occupies slot 0, which is why the first slot taken from a fresh pool is 1.
    ASSERT_EQ(s.mediaEvents.size(), 1u);
    EXPECT_EQ(s.mediaEvents[0].title, "x");
    ASSERT_EQ(s.midiEvents.size(), 1u);
    EXPECT_EQ(s.midiEvents[0], MidiEvent{});
    EXPECT_EQ(s.mscEvents.size(), 1u);
    EXPECT_EQ(s.serialEvents.size(), 1u);
    EXPECT_EQ(s.clockTriggers.size(), 1u);

    EXPECT_EQ(s.wavEvents.size1(), 17);  // players 0..16
    EXPECT_EQ(s.wavEvents.size2(), 1);
    EXPECT_EQ(s.cueSeqPlayers.size1(), 5);  // players 0..4
    EXPECT_EQ(s.cueSeqPlayers.size2(), 1);
    EXPECT_EQ(s.seqPlayers.size(), 6u);

    ASSERT_EQ(s.seqDirectory.size(), 1u);
    EXPECT_EQ(s.seqDirectory[0].next, 999);
    EXPECT_EQ(s.seqDirectory[0].dataSlot, -1);
    ASSERT_EQ(s.seqData.size(), 1u);
    EXPECT_EQ(s.seqData[0].name, "#EMPTY_HEADER#");
    EXPECT_TRUE(s.seqData[0].events.empty());

    for (int n = 1; n <= 4; ++n) EXPECT_EQ(s.trigList(n).size(), 1u) << n;
    // Index 0 has no list behind it, as trigList() takes 1 to 4. The lists start at position 1,
    // just past their placeholder entry.
    EXPECT_EQ(s.trigListPos, (std::array<int16_t, 5>{0, 1, 1, 1, 1}));
    ASSERT_EQ(s.snapshots.size(), 1u);
    EXPECT_EQ(s.snapshots[0].players.size(), 17u);

    for (const MidiTrigEntry& e : s.midiTrigMap) EXPECT_EQ(e, MidiTrigEntry{});
    EXPECT_EQ(s.tcDict.count(), 0);
    ASSERT_EQ(s.actNames.count(), 1);
    EXPECT_EQ(s.actNames.item("Act 1"), "Act 1");

    EXPECT_EQ(s.bussTable.size(), 1u);
    EXPECT_EQ(s.audioOutputs, stack({0, 0}));
}

TEST(EmptyShowTest, HotButtonsFillPagesOneToFiveButtonsZeroToNineteen) {
    Show s;
    HotButton filled;
    filled.caption = "Unassigned";
    filled.backColour = 14737632;
    filled.fontName = "MS Sans Serif";
    filled.fontSize = 8;
    ASSERT_EQ(s.hotButtons.size1(), 6);
    ASSERT_EQ(s.hotButtons.size2(), 21);
    for (int page = 0; page < 6; ++page)
        for (int button = 0; button < 21; ++button) {
            // The grid has 6 * 21 = 126 elements, but page 0 and button 20 of each page stay
            // default, which leaves 5 * 20 = 100 filled ones.
            bool inUse = page >= 1 && button <= 19;
            EXPECT_EQ(s.hotButtons(page, button), inUse ? filled : HotButton{}) << page << "," << button;
        }
    // The parentheses around the array keep the preprocessor from splitting the macro argument at
    // the commas inside the braces.
    EXPECT_EQ(s.hotPages, (std::array<QString, 6>{"", "New Page", "New Page", "New Page", "New Page", "New Page"}));
    EXPECT_EQ(s.currentHotPage, 1);
    EXPECT_EQ(s.currentHotButton, 0);
}

TEST(EmptyShowTest, ShowWideSettingsHaveTheirDefaults) {
    Show s;
    EXPECT_EQ(s.channelNamesA[0], "");
    EXPECT_EQ(s.channelNamesB[0], "");
    for (int n = 1; n <= 16; ++n) {
        // channelNamesA and channelNamesB count from 1 with an empty element 0, whereas
        // midiChannelNames and playerNames count from 0. The MIDI names hold two runs of sixteen:
        // n = 16 lands on elements 15 and 31, both "Channel 16".
        QString name = QString("Channel %1").arg(n);
        EXPECT_EQ(s.channelNamesA[n], name);
        EXPECT_EQ(s.channelNamesB[n], name);
        EXPECT_EQ(s.midiChannelNames[n - 1], name);
        EXPECT_EQ(s.midiChannelNames[n + 15], name);
        EXPECT_EQ(s.playerNames[n - 1], QString("WAV%1").arg(n));
    }
    for (const ChannelFlags& f : s.midiChannelFlags) EXPECT_EQ(f, (ChannelFlags{false, false, true, true}));
    EXPECT_EQ(s.keyzoneNamesA.size1(), 17);
    EXPECT_EQ(s.keyzoneNamesA.size2(), 128);
    // The flat element list is 17 * 128 = 2176 empty strings, so no key zone has a default name.
    EXPECT_EQ(s.keyzoneNamesB.elements(), std::vector<QString>(17 * 128));
    EXPECT_EQ(s.midiOutA, 0);
    EXPECT_EQ(s.midiOutB, 0);
    EXPECT_EQ(s.midiInDevice, 0);
    EXPECT_EQ(s.listenChannel, 0);

    for (int n = 0; n < 4; ++n) {
        CommPortConfig expected;
        expected.name = QString("Comm %1").arg(n + 1);
        expected.baud = 9600;
        expected.dataBits = 8;
        expected.stopBits = 1;
        EXPECT_EQ(s.commPorts[n], expected);
    }
    HotLayout layout;
    layout.buttonHeight = 975;
    layout.buttonWidth = 1575;
    layout.windowHeight = 5520;
    layout.windowWidth = 6360;
    EXPECT_EQ(s.hotLayout, layout);
    EXPECT_EQ(s.playerCount, 16);
    EXPECT_EQ(s.seqPlayerCount, 4);
    EXPECT_EQ(s.playersShown, 8);
    EXPECT_EQ(s.listFontSize, 10.0f);
    EXPECT_EQ(s.showTitle, "newshow.zel");
    EXPECT_EQ(s.appTitle, "Quorrin - Zel Show Control");
}

// A new cue list drops everything the old one held but keeps the show-wide
// settings of the show that was open.
TEST(EmptyShowTest, ResettingTheArraysKeepsTheShowWideSettings) {
    // The changes down to currentHotPage belong to the cue list and must vanish; the ones after it
    // are settings and must stay. Values that differ from the defaults are needed on both sides,
    // or a reset that does too little or too much would go unnoticed.
    Show s;
    takeCueSlot(s);
    takeWavRow(s);
    freeSlot(s.freeMidiEvents, 4);
    s.hotButtons(2, 3).caption = "Band";
    s.trigList3.emplace_back();
    s.trigListPos[3] = 2;
    s.snapshots.emplace_back();
    s.tcDict.add("01000000", 1);
    s.actNames.add("Act 2", "Act 2");
    s.cueHistory = {0, 1, 0};
    s.showSaved = true;
    s.currentHotPage = 4;

    s.channelNamesA[3] = "Keys";
    s.midiChannelNames[0] = "Keys";
    s.keyzoneNamesA(5, 60) = "Middle C";
    s.midiOutB = 2;
    s.commPorts[1].enabled = true;
    s.playerNames[0] = "Thunder";
    s.hotLayout.windowWidth = 7000;
    s.bussTable.push_back(BussEntry{"g", "Card", 1, "Buss 1", false});
    // Copied after the edits and before the reset, so it carries the changed settings. Comparing
    // with a fresh show instead would accept a reset that wiped them.
    const Show before = s;

    startup::resetShowArrays(s);

    Show fresh;
    EXPECT_EQ(s.cueList, fresh.cueList);
    EXPECT_EQ(s.wavEvents, fresh.wavEvents);
    EXPECT_EQ(s.freeMidiEvents, fresh.freeMidiEvents);
    EXPECT_EQ(s.hotButtons, fresh.hotButtons);
    EXPECT_EQ(s.trigList3, fresh.trigList3);
    EXPECT_EQ(s.trigListPos, fresh.trigListPos);
    EXPECT_EQ(s.snapshots, fresh.snapshots);
    EXPECT_EQ(s.tcDict.count(), 0);
    EXPECT_EQ(s.actNames.keys(), std::vector<QString>{"Act 1"});
    EXPECT_EQ(s.cueHistory, stack({0, 0}));
    EXPECT_FALSE(s.showSaved);
    EXPECT_EQ(s.currentHotPage, 1);

    EXPECT_EQ(s.channelNamesA, before.channelNamesA);
    EXPECT_EQ(s.midiChannelNames, before.midiChannelNames);
    EXPECT_EQ(s.keyzoneNamesA, before.keyzoneNamesA);
    EXPECT_EQ(s.midiOutB, 2);
    EXPECT_EQ(s.commPorts, before.commPorts);
    EXPECT_EQ(s.playerNames, before.playerNames);
    EXPECT_EQ(s.hotLayout, before.hotLayout);
    EXPECT_EQ(s.bussTable, before.bussTable);
}

TEST(EmptyShowTest, HotLayoutDefaultsLeaveTheOffsetsAlone) {
    Show s;
    // The first four values are the button and window sizes, the other seven are offsets. None
    // equals its default size, so a size that was not reset would show.
    s.hotLayout = HotLayout{1, 2, 3, 4, 10, 20, 30, 11, 22, 33, 44};
    startup::initHotLayout(s);
    EXPECT_EQ(s.hotLayout, (HotLayout{975, 1575, 5520, 6360, 10, 20, 30, 11, 22, 33, 44}));
}

// ---- Free slots ------------------------------------------------------------

TEST(FreeSlotTest, FreedSlotsAreReusedLastInFirstOutBeforeThePoolGrows) {
    Show s;
    // Slots 1 to 3 come from growth because the stack is empty. Freeing 2 then makes the next take
    // return 2, and the one after it appends slot 4.
    EXPECT_EQ(takeCueSlot(s), 1);
    EXPECT_EQ(takeCueSlot(s), 2);
    EXPECT_EQ(takeCueSlot(s), 3);
    freeSlot(s.freeCues, 2);
    EXPECT_EQ(s.freeCues, stack({0, 2}));
    EXPECT_EQ(takeCueSlot(s), 2);
    EXPECT_EQ(s.freeCues, stack({0}));
    EXPECT_EQ(takeCueSlot(s), 4);

    // The stack is now {0, 3, 5} and is taken from the end, so 5 comes back before 3.
    freeSlot(s.freeCues, 3);
    freeSlot(s.freeCues, 5);
    EXPECT_EQ(takeCueSlot(s), 5);
    EXPECT_EQ(takeCueSlot(s), 3);
    EXPECT_EQ(takeCueSlot(s), 5);  // the stack is empty: the pool grows (slots 0..4 existed)
    EXPECT_EQ(s.cueList.size(), 6u);
}

// The wave rows hold an element only where a player does something: reading
// takes no room, and every reader sees the value it would in a full grid.
TEST(SparseGridTest, OnlyChangedElementsTakeRoomAndReadersSeeEveryValue) {
    // The first size is the number of players and the second the number of rows. Reading an
    // element that was not stored yields a default value and leaves the stored count at 0.
    SparseGrid<WavEvent> g(3, 2);
    EXPECT_EQ(g(2, 1), WavEvent{});
    EXPECT_EQ(g.storedCount(), 0u);
    // A reference from edit() stays good while other elements are added: a
    // copy from one player to another reads its source after the target was made.
    WavEvent& from = g.edit(1, 0);
    from.title = "rain.wav";
    g.edit(2, 0) = from;
    // Clearing the source afterwards proves that the target got its own copy of the title.
    from.title.clear();
    EXPECT_EQ(g(2, 0).title, "rain.wav");
    // Growth adds to the second size only, here from 2 to 3, so existing indices keep their
    // meaning.
    g.addRow();
    EXPECT_EQ(g(2, 0).title, "rain.wav");
    EXPECT_EQ(g.size2(), 3);
    // Every element in file order, the default ones included.
    QStringList titles;
    // The first index runs fastest: (2, 0) is the third of the nine values visited.
    g.forEach([&](const WavEvent& e) { titles << e.title; });
    EXPECT_EQ(titles, QStringList({"", "", "rain.wav", "", "", "", "", "", ""}));
    // Equal by value however stored: (1, 0) is stored but empty again.
    SparseGrid<WavEvent> same(3, 3);
    WavEvent rain;
    rain.title = "rain.wav";
    same.set(2, 0, rain);
    EXPECT_TRUE(g == same);
    // Setting an element to the default value releases its storage, unlike clearing a field
    // through an edit() reference, which leaves (1, 0) of g stored.
    same.set(2, 0, WavEvent{});
    EXPECT_EQ(same.storedCount(), 0u);
    EXPECT_FALSE(g == same);
    // Both indices are checked: g is 3 by 3 here, so 3 is one past the end for either.
    EXPECT_THROW(g(3, 0), std::out_of_range);
    EXPECT_THROW(g.edit(0, 3), std::out_of_range);
}

TEST(FreeSlotTest, RowPoolsGrowByAWholeRowKeepingTheirContents) {
    Show s;
    s.wavEvents.edit(16, 0).title = "placeholder row";
    // One row number covers all 17 players, so a take lengthens the second size by one and leaves
    // the first alone. Titles set before a growth must still be found at the same player and row.
    EXPECT_EQ(takeWavRow(s), 1);
    s.wavEvents.edit(3, 1).title = "Thunder";
    EXPECT_EQ(takeWavRow(s), 2);
    EXPECT_EQ(s.wavEvents.size1(), 17);
    EXPECT_EQ(s.wavEvents.size2(), 3);
    EXPECT_EQ(s.wavEvents(16, 0).title, "placeholder row");
    EXPECT_EQ(s.wavEvents(3, 1).title, "Thunder");
    EXPECT_EQ(s.wavEvents(3, 2), WavEvent{});
    freeSlot(s.freeSeqRows, 7);
    EXPECT_EQ(takeSeqRow(s), 7);
    EXPECT_EQ(takeSeqRow(s), 1);
    EXPECT_EQ(s.cueSeqPlayers.size2(), 2);
}

// 999 ends every chain, so no record may live in slot 999: the pool passes
// over it, leaving an unused filler there.
TEST(FreeSlotTest, SlotNineHundredNinetyNineIsNeverHandedOut) {
    // Each case wraps one pool in three functions, because the pools differ in type and in how
    // they grow, while the expected slot numbers are the same for all of them.
    struct Case {
        const char* pool;
        std::function<void(Show&)> growTo999;
        std::function<int16_t(Show&)> take;
        std::function<std::size_t(Show&)> size;
    };
    const Case cases[] = {
        {"cueList", [](Show& s) { s.cueList.resize(999);}, [](Show& s) { return takeCueSlot(s); },
         [](Show& s) { return s.cueList.size(); }},
        {"midiEvents", [](Show& s) { s.midiEvents.resize(999);},
         [](Show& s) { return takeMidiEventSlot(s); }, [](Show& s) { return s.midiEvents.size(); }},
        {"mediaEvents", [](Show& s) { s.mediaEvents.resize(999);},
         [](Show& s) { return takeMediaEventSlot(s); }, [](Show& s) { return s.mediaEvents.size(); }},
        {"mscEvents", [](Show& s) { s.mscEvents.resize(999);},
         [](Show& s) { return takeMscEventSlot(s); }, [](Show& s) { return s.mscEvents.size(); }},
        {"wavEvents", [](Show& s) { while (s.wavEvents.size2() < 999) s.wavEvents.addRow();},
         [](Show& s) { return takeWavRow(s); }, [](Show& s) { return std::size_t(s.wavEvents.size2()); }},
        {"cueSeqPlayers", [](Show& s) { while (s.cueSeqPlayers.size2() < 999) s.cueSeqPlayers.addRow();},
         [](Show& s) { return takeSeqRow(s); }, [](Show& s) { return std::size_t(s.cueSeqPlayers.size2()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pool);
        Show s;
        // 999 elements are slots 0 to 998, so the next append would be 999. The take adds a filler
        // there and the real record behind it, giving slot 1000 and a size of 1001.
        c.growTo999(s);
        EXPECT_EQ(c.take(s), 1000);
        EXPECT_EQ(c.size(s), 1001u);
        EXPECT_EQ(c.take(s), 1001);
    }
}

TEST(FreeSlotTest, TheFillerCueLooksLikeADeletedSlotAndStaysOffTheStack) {
    Show s;
    s.cueList.resize(999);
    ASSERT_EQ(takeCueSlot(s), 1000);
    EXPECT_EQ(s.cueList[999].cueNumber, "997");
    EXPECT_EQ(s.cueList[999].nextCue, 997);
    EXPECT_EQ(s.cueList[1000], CueRecord{});
    // The filler must not be pushed as free, or a later take would hand out 999 after all.
    EXPECT_EQ(s.freeCues, stack({0}));
}

TEST(FreeSlotTest, ANineHundredNinetyNineOnAStackIsDropped) {
    Show s;
    // The 999 is popped and thrown away, and the same call goes on to the 4 below it.
    s.freeCues = {0, 4, 999};
    EXPECT_EQ(takeCueSlot(s), 4);
    EXPECT_EQ(s.freeCues, stack({0}));
    s.freeWavRows = {0, 999};
    EXPECT_EQ(takeWavRow(s), 1);  // stack holds nothing usable: the pool grows
    EXPECT_EQ(s.freeWavRows, stack({0}));
}

TEST(FreeSlotTest, APoolStopsAtTheLargestSixteenBitSlot) {
    Show s;
    // 32767 elements are slots 0 to 32766, so one more fits: slot 32767, the largest value of an
    // int16_t. The failed take after that must leave the size at 32768.
    s.mscEvents.resize(32767);
    EXPECT_EQ(takeMscEventSlot(s), 32767);
    EXPECT_THROW(takeMscEventSlot(s), std::length_error);
    EXPECT_EQ(s.mscEvents.size(), 32768u);
    // A full pool can still serve takes from its free stack, since reuse needs no new slot number.
    freeSlot(s.freeMscEvents, 12);
    EXPECT_EQ(takeMscEventSlot(s), 12);
}

TEST(ShowTest, TheProcessShowStartsAsTheEmptyShow) {
    Show& s = show();
    // Repeated calls return the same object, so a change made through one reference is seen
    // through the others.
    EXPECT_EQ(&s, &show());
    EXPECT_EQ(s.cueList.at(0).cueNumber, "0.00");
    EXPECT_EQ(s.trigList(4).size(), 1u);
    EXPECT_THROW(s.trigList(5), std::out_of_range);
}

}  // namespace
