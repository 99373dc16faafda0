// The chains of MIDI Command events, their freeing, and the mixer
// program-change tools, on the real engine.
#include "fakes/expandedview.h"
#include "midicontroltest.h"

#include <algorithm>

using namespace zel;
using namespace zel::test;

namespace {

using MidiChainTest = MidiControlTest;

// The result is a reference into the show's pool, not a copy, so a test reads it before it adds
// further events. The slot must not be negative: the cast would turn -1 into a huge index.
const MidiEvent& at(int16_t slot) { return show().midiEvents.at(static_cast<std::size_t>(slot)); }
// A copy of the stack of freed slots, with the newest at the back. Slot 0 stays at the bottom and
// is not handed out, because a cue whose midiEvent is 0 has no events.
std::vector<int16_t> freeStack() { return show().freeMidiEvents; }

// With a fresh pool the first cue gets slots 1 and 2 and the second gets slot 3. The cue stores
// only the head of its chain; the rest is reached through next until kEndOfChain.
TEST_F(MidiChainTest, NewEventsAreAppendedAndTakeTheNewestFreeSlotFirst) {
    Show& s = show();
    const int16_t c1 = cueWith("1.00", {midiEvent("Note On", 0, 60, 1), midiEvent("Note On", 0, 61, 1)});
    const int16_t c2 = cueWith("2.00", {midiEvent("Note On", 0, 62, 1)});
    EXPECT_EQ(cue(s, c1).midiEvent, 1);
    EXPECT_EQ(chain(c1), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(at(2).next, kEndOfChain);
    EXPECT_EQ(chain(c2), std::vector<int16_t>{3});

    // removeEvent counts places from 1, unlike DeleteMIDIEvent, which counts from 0. The first
    // call frees slot 1 and leaves slot 2 as the head of c1, the second frees slot 3.
    midievents::removeEvent(s, c1, 1);
    midievents::removeEvent(s, c2, 1);
    EXPECT_EQ(cue(s, c2).midiEvent, 0) << "deleting a cue's only event leaves it without events";
    EXPECT_EQ(freeStack(), (std::vector<int16_t>{0, 1, 3}));

    // The three notes take slot 3, then slot 1, and then, with only slot 0 left on the stack, a
    // new slot 4. Chain order is therefore the order of adding, not the order of slot numbers.
    for (int note : {70, 71, 72}) midievents::appendEvent(s, c1, midiEvent("Note Off", 0, note));
    EXPECT_EQ(chain(c1), (std::vector<int16_t>{2, 3, 1, 4}));
    EXPECT_EQ(s.midiEvents.size(), 5u) << "the pool grows only once the stack is empty";
    EXPECT_EQ(freeStack(), std::vector<int16_t>{0});
}

// The deleted event is found by its row: the row keeps the event's ordinal
// in the cue's chain.
TEST_F(MidiChainTest, DeletingAnEventByItsPlaceInTheChainUnlinksFirstMiddleOrLast) {
    struct Case {
        int number;             // the place its expanded row keeps, from 0
        std::vector<int> left;  // notes left, in chain order
    };
    // Place 0 moves the head of the chain, place 1 joins its two neighbours, and place 2 makes the
    // middle event the new end.
    const Case cases[] = {{0, {61, 62}}, {1, {60, 62}}, {2, {60, 61}}};
    settings().expandedView = true;
    // The fake view has to be in place before the engine is called, since the test reads the
    // removal of the row from the recorded calls.
    fakes.use<IExpandedView>();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        const int16_t c = cueWith("1.00", {midiEvent("Note On", 0, 60, 1), midiEvent("Note On", 0, 61, 1),
                                           midiEvent("Note On", 0, 62, 1)});
        // Taken before the deletion, because afterwards the chain no longer tells which slot stood
        // at this place.
        const std::vector<int16_t> before = chain(c);
        const int16_t gone = before[static_cast<std::size_t>(k.number)];
        calls().clear();
        // A separate variable goes to the engine, so c still names the cue in the checks below.
        int16_t arg = c;
        engine().DeleteMIDIEvent(k.number, arg);

        std::vector<int> notes;
        for (int16_t slot : chain(c)) notes.push_back(at(slot).val1);
        EXPECT_EQ(notes, k.left);
        EXPECT_EQ(at(chain(c).back()).next, kEndOfChain);
        EXPECT_EQ(freeStack().back(), gone);
        EXPECT_EQ(at(gone).action, "Note On") << "a deleted event keeps its fields";
        EXPECT_EQ(calls(), QStringList{"clist.delexpanded"});
        // This also resets the pool for the next round: the freed slot is used up and each case
        // starts with nothing but slot 0 on the stack.
        midievents::appendEvent(show(), cueWith("2.00"), midiEvent("Note Off", 0, 1));
        EXPECT_EQ(freeStack(), std::vector<int16_t>{0}) << "the next event reuses the freed slot";
    }
}

// The cue's only event is at place 0, so place 1 is the first one past the end. The request is
// logged as skipped and neither the chain nor the free stack moves.
TEST_F(MidiChainTest, DeletingAPlaceBeyondTheChainChangesNothing) {
    const int16_t c = cueWith("1.00", {midiEvent("Note On", 0, 60, 1)});
    fakes.use<IExpandedView>();
    settings().expandedView = true;
    expectSkipped(1);
    int16_t arg = c;
    engine().DeleteMIDIEvent(1, arg);
    EXPECT_EQ(chain(c), std::vector<int16_t>{1});
    EXPECT_EQ(freeStack(), std::vector<int16_t>{0});
    EXPECT_FALSE(calls().contains("clist.delexpanded")) << "the expanded view loses no row";
}

TEST_F(MidiChainTest, DeleteAllFreesTheChainInOrderAndTheNextAddsTakeItBackReversed) {
    const int16_t c = cueWith("1.00", {midiEvent("Note On", 1, 60, 1, 0), midiEvent("Note On", 2, 61, 2),
                                       midiEvent("Note On", 3, 62, 3, 0)});
    const std::vector<int16_t> taken = chain(c);
    // DeleteAll takes no cue argument and works on the selected one, so the selection must be set
    // first.
    cuePositions().selectedCue = c;
    engine().DeleteAll();
    // Slots are pushed from first to last, which leaves the last event of the chain on top. That
    // is why the three program changes below receive taken[2], taken[1] and taken[0].
    EXPECT_EQ(freeStack(), (std::vector<int16_t>{0, taken[0], taken[1], taken[2]}));
    for (int16_t slot : taken) {
        const MidiEvent& e = at(slot);
        EXPECT_TRUE(e.action.isEmpty() && e.comment.isEmpty());
        EXPECT_EQ(e.channel + e.val1 + e.val2, 0);
    }
    EXPECT_EQ(at(taken[0]).next, taken[1]) << "next and port stay, so the walk can go on";
    EXPECT_EQ(at(taken[2]).port, 0);

    const int16_t other = cueWith("2.00", {programChange(0, 1), programChange(0, 2), programChange(0, 3)});
    EXPECT_EQ(chain(other), (std::vector<int16_t>{taken[2], taken[1], taken[0]}));
}

// ---- Mixer program changes ----------------------------------------------------

using MixerPCTest = MidiControlTest;

// getMixerVal returns the stored number, or -1 without a mixer program change. getMixerPC returns
// text, one higher unless PC0 is set for the port the mixer is on: a stored 9 reads "10", or "9"
// with PC0.
TEST_F(MixerPCTest, TheMemColumnShowsTheFirstMixerProgramChangeWithPC0) {
    struct Case {
        const char* what;
        std::vector<MidiEvent> events;
        uint8_t mixerPort;
        bool pc0A, pc0B;
        QString shown;
        int value;
    };
    const Case cases[] = {
        {"no events", {}, 255, false, false, "", -1},
        {"stored 9 shows 10", {programChange(15, 9)}, 255, false, false, "10", 9},
        {"PC0 on the mixer's port", {programChange(15, 9)}, 255, true, false, "9", 9},
        {"PC0 on the other port only", {programChange(15, 9)}, 255, false, true, "10", 9},
        {"port B", {programChange(15, 9, 0)}, 0, false, true, "9", 9},
        {"the other port is no mixer change", {programChange(15, 9, 0)}, 255, false, false, "", -1},
        {"another channel", {programChange(14, 9)}, 255, false, false, "", -1},
        {"the first one in chain order",
         {midiEvent("Control Change", 15, 9, 9), programChange(15, 3), programChange(15, 4)}, 255, false, false, "4",
         3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Port and both flags are written in every round, so no case inherits them from the one
        // before.
        settings().mixerPort = k.mixerPort;
        show().midiChannelFlags[15].pc0A = k.pc0A;
        show().midiChannelFlags[15].pc0B = k.pc0B;
        int16_t c = cueWith("1.00");
        for (const MidiEvent& e : k.events) midievents::appendEvent(show(), c, e);
        EXPECT_EQ(engine().getMixerPC(c), k.shown);
        EXPECT_EQ(engine().getMixerVal(c), k.value);
    }
}

// c1 holds 5, which is carried to c2 and c3; c4 has its own 7, which is carried on to c5. The Note
// On in c2 is on the mixer's channel but is no program change, so c2 still gets one.
TEST_F(MixerPCTest, ReplicateFillsEveryCueAfterTheFirstValueAfterAsking) {
    const int16_t c0 = cueWith("0.50");
    const int16_t c1 = cueWith("1.00", {programChange(15, 5)});
    const int16_t c2 = cueWith("2.00", {midiEvent("Note On", 15, 1, 1)});
    const int16_t c3 = cueWith("3.00");
    const int16_t c4 = cueWith("4.00", {programChange(15, 7)});
    const int16_t c5 = cueWith("5.00");
    for (int i = 0; i < 16; ++i) midievents::appendEvent(show(), c5, midiEvent("Note Off", 0, i));

    prompter().msgAnswers = {MsgAnswer::No};
    // A full copy of the show, so that answering No is checked against all compared data and not
    // only the mixer values.
    const Show before = show();
    engine().replicateMixerPC();
    EXPECT_EQ(show(), before);
    EXPECT_TRUE(calls().isEmpty());

    prompter().msgAnswers = {MsgAnswer::Yes};
    engine().replicateMixerPC();
    const PromptRecord* box = prompter().lastBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, "Replicate MIDI Mixer PC");
    EXPECT_EQ(box->icon, MsgIcon::Question);
    EXPECT_EQ(box->buttons, MsgButtons::YesNo);
    EXPECT_TRUE(box->text.endsWith("non-reversable.\r\n\nAre you sure you wish to continue?"));

    EXPECT_EQ(engine().getMixerVal(0), -1);
    EXPECT_EQ(engine().getMixerVal(c0), -1) << "cues before the first value get nothing";
    EXPECT_EQ(engine().getMixerVal(c1), 5);
    EXPECT_EQ(engine().getMixerVal(c2), 5);
    EXPECT_EQ(engine().getMixerVal(c3), 5);
    EXPECT_EQ(engine().getMixerVal(c4), 7);
    EXPECT_EQ(engine().getMixerVal(c5), 7);
    EXPECT_EQ(chain(c5).size(), 17u) << "no limit of 16 events here";
    EXPECT_EQ(chain(c2).size(), 2u);
    const MidiEvent& added = at(chain(c3).front());
    EXPECT_EQ(added.action, "Program Change");
    EXPECT_EQ(added.port, 255);
    EXPECT_EQ(added.next, kEndOfChain);
    // One refresh of the list serves the whole run, however many cues were filled.
    EXPECT_EQ(calls(), QStringList{"clist.UpdateCuelist"});
}

TEST_F(MixerPCTest, OffsetChangesTheRangeHoldingValuesTo0To127AndLeavesBankValues) {
    struct Case {
        int offset;
        std::vector<int> stored;
        std::vector<int> after;
    };
    // Results are clamped: 120 + 10 stops at 127 and 3 - 10 stops at 0. Stored values above 127
    // are skipped even when the offset would bring them down.
    const Case cases[] = {
        {10, {120, 3}, {127, 13}},
        {-10, {3, 127}, {0, 117}},
        {5, {300, 128}, {300, 128}},  // a bank and a program: left as they are
        {-5, {762}, {762}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offset);
        const int16_t before = cueWith("1.00", {programChange(15, 50)});
        const int16_t c = cueWith("2.00", {programChange(14, 50), programChange(15, 50, 0)});
        for (int v : k.stored) midievents::appendEvent(show(), c, programChange(15, v));
        const int16_t last = cueWith("3.00", {programChange(15, 50)});
        const int16_t after = cueWith("4.00", {programChange(15, 50)});
        calls().clear();
        engine().offsetPC(static_cast<int16_t>(k.offset), c, last);

        // The two leading 50s are the event on channel 14 and the one on port B, which come first
        // in the chain and must not shift.
        std::vector<int> expected{50, 50};
        expected.insert(expected.end(), k.after.begin(), k.after.end());
        EXPECT_EQ(programs(c), expected) << "other channels and the other port stay";
        EXPECT_EQ(programs(before), std::vector<int>{50});
        // The To cue belongs to the range, so it shifts as well: 50 becomes 60 with an offset of
        // 10.
        EXPECT_EQ(programs(last), std::vector<int>{std::clamp(50 + k.offset, 0, 127)});
        EXPECT_EQ(programs(after), std::vector<int>{50});
        EXPECT_EQ(calls(), QStringList{"clist.UpdateCuelist"});
    }
}

// To before From in running order: nothing changes and the operator is told,
// instead of the offset running on to the end of the show.
TEST_F(MixerPCTest, OffsetWithTheRangeBackwardsChangesNothing) {
    const int16_t c1 = cueWith("1.00", {programChange(15, 50)});
    const int16_t c2 = cueWith("2.00", {programChange(15, 50)});
    const int16_t c3 = cueWith("3.00", {programChange(15, 50)});
    expectSkipped(1);
    engine().offsetPC(10, c2, c1);
    for (int16_t c : {c1, c2, c3}) EXPECT_EQ(programs(c), std::vector<int>{50});
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_EQ(prompter().lastBox()->title, "Offset MIDI Mixer PC");
    EXPECT_FALSE(calls().contains("clist.UpdateCuelist"));

    // The last cue of the show as To ends there without an error.
    engine().offsetPC(1, c2, c3);
    // 51 rather than 61 also confirms that the refused call before it added nothing.
    EXPECT_EQ(programs(c3), std::vector<int>{51});
}

}  // namespace
