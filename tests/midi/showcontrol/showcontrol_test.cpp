// The show-control events of cues on the show's pool: adding, editing,
// deleting and sending, with damaged chains and failing ports.

#include "core/binarycodec.h"
#include "core/showevents.h"
#include "core/showformat.h"
#include "fakes/clist.h"
#include "midi/showcontrol/messages.h"
#include "platform/virtualtime.h"
#include "showcontroltest.h"

#include <QCoreApplication>
#include <algorithm>

#include <gmock/gmock.h>

namespace zel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using showcontrol::kPortA;
using showcontrol::kPortB;
using midi::PortId;

// What mscGo("1.5") must become: device 01, 02 for Show Control, category 10, command 01 for GO,
// then the cue number as the ASCII characters 31 2E 35. The two 00 bytes are the separators before
// the cue list and the path, both empty here.
const Bytes kGo15 = bytesOf({0xF0, 0x7F, 0x01, 0x02, 0x10, 0x01, 0x31, 0x2E, 0x35, 0x00, 0x00, 0xF7});

TEST_F(ShowControlTest, TheHeaderCueRefusesAddAndNothingChanges) {
    select(0);
    // A full copy of the show. Comparing it at the end catches a change to any field, not only to
    // the event chain.
    const Show before = show();
    EXPECT_FALSE(engine().add(mscGo(QStringLiteral("1"))));
    // Fatal on purpose: the lines below index into the list of boxes, which must not be empty.
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, QStringLiteral("Cannot add data to default header cue!"));
    EXPECT_EQ(prompter().boxes()[0].title, QStringLiteral("MSC Control"));
    EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(show() == before);
}

TEST_F(ShowControlTest, AddStoresTheFieldsAndTheFinishedMessageAtTheChainsEnd) {
    const int16_t first = addEvent(mscGo(QStringLiteral("1.5")));
    // The first event gets slot 1, because 0 in a cue's mscEvent means that the cue has no events.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(cueAt(cue1).mscEvent, 1);
    const MscEvent& e = event(first);
    EXPECT_EQ(e.next, kEndOfChain);
    EXPECT_EQ(e.eventType, showcontrol::MscEventType);
    // The field holds the row of the category list, here 8, while the message holds that row's
    // code, 10.
    EXPECT_EQ(e.category, 8);
    EXPECT_EQ(e.device, 1);
    EXPECT_EQ(e.qNumber, QStringLiteral("1.5"));
    EXPECT_EQ(e.port, kPortA);
    EXPECT_EQ(toWindows1252(e.message), QByteArray(reinterpret_cast<const char*>(kGo15.data()), kGo15.size()));

    // A SysEx event keeps the typed text and its bytes exactly.
    const int16_t second = addEvent(sysex(QStringLiteral("F07D 01 7F F7"), kPortB));
    EXPECT_THAT(chain(cue1), ElementsAre(first, second));
    EXPECT_EQ(event(second).hexString, QStringLiteral("F07D 01 7F F7"));
    EXPECT_EQ(toWindows1252(event(second).message), QByteArray::fromHex("F07D017FF7"));
    EXPECT_EQ(event(second).port, kPortB);
}

// The free list works as a stack above its fixed entry 0. After slots 4 and 7 are freed, the next
// adds take 7, then 4, and then the pool grows to slot 9. The chain keeps the order of adding, so
// its slot numbers need not rise.
TEST_F(ShowControlTest, TheSlotFreedLastIsReusedFirstAndOnlyThenThePoolGrows) {
    for (int i = 0; i < 8; ++i) addEvent(mscGo(QString::number(i)));
    // The empty GO stands for what the editor shows. Its command matches the stored event, and
    // without that match the delete would be refused.
    engine().deleteEvent(4, mscGo(QString()));
    engine().deleteEvent(7, mscGo(QString()));
    EXPECT_THAT(show().freeMscEvents, ElementsAre(0, 4, 7));
    EXPECT_EQ(addEvent(mscGo(QStringLiteral("a"))), 7);
    EXPECT_EQ(addEvent(mscGo(QStringLiteral("b"))), 4);
    EXPECT_EQ(addEvent(mscGo(QStringLiteral("c"))), 9);
    EXPECT_THAT(chain(cue1), ElementsAre(1, 2, 3, 5, 6, 8, 7, 4, 9));
}

TEST_F(ShowControlTest, EventsGoOutInTheOrderAddedAndAnEditKeepsItsPlace) {
    const int16_t x = addEvent(mscGo(QStringLiteral("1.5")));
    const int16_t y = addEvent(mmcLocate(2));
    const int16_t z = addEvent(sysex(QStringLiteral("F0 7D 01 02 03 F7")));
    // The argument 2 of mmcLocate is the minutes: the time bytes are 01 02 03 04 00. The edit
    // below changes only that byte, to 09.
    const Bytes locate2 = bytesOf({0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0xF7});
    const Bytes locate9 = bytesOf({0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x01, 0x09, 0x03, 0x04, 0x00, 0xF7});
    const Bytes data = bytesOf({0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7});
    engine().CueMSC(cue1);
    EXPECT_THAT(sentOn(PortId::A), ElementsAre(kGo15, locate2, data));

    // Apply writes into the slot being edited and leaves the links alone, so the event is still
    // sent second.
    engine().beginEdit(y);
    engine().apply(mmcLocate(9));
    EXPECT_FALSE(engine().editing());
    EXPECT_THAT(chain(cue1), ElementsAre(x, y, z));
    midi->clear();
    engine().CueMSC(cue1);
    EXPECT_THAT(sentOn(PortId::A), ElementsAre(kGo15, locate9, data));
    EXPECT_TRUE(sentOn(PortId::B).empty());
    // Nothing is built at GO: a stored message goes out as stored.
    event(x).message = QString::fromLatin1("\xF0\x01\xF7");
    midi->clear();
    engine().CueMSC(cue1);
    EXPECT_EQ(sentOn(PortId::A).front(), bytesOf({0xF0, 0x01, 0xF7}));
}

TEST_F(ShowControlTest, DeletingFirstMiddleLastAndOnlyEventsKeepsTheRestInOrder) {
    struct Case {
        std::vector<int16_t> chain;
        int16_t deleted;
        std::vector<int16_t> left;
    };
    // The slot numbers assume a fresh pool, in which the adds take 1, 2 and 3 in turn. The last
    // case empties the chain, and the cue's mscEvent must then go back to 0.
    for (const Case& c : {Case{{1, 2, 3}, 1, {2, 3}}, Case{{1, 2, 3}, 2, {1, 3}}, Case{{1, 2, 3}, 3, {1, 2}},
                          Case{{1}, 1, {}}}) {
        SCOPED_TRACE(c.deleted);
        // Cuts the pool down to its entry 0 and forgets the freed slots, so every case starts
        // numbering at 1 again.
        show().mscEvents.resize(1);
        show().freeMscEvents = {0};
        for (std::size_t i = 0; i < c.chain.size(); ++i) addEvent(mscGo(QString::number(i)));
        engine().deleteEvent(c.deleted, mscGo(QString()));
        EXPECT_EQ(chain(cue1), c.left);
        EXPECT_EQ(cueAt(cue1).mscEvent, c.left.empty() ? 0 : c.left.front());
        if (!c.left.empty()) {
            // The new last event must carry the end mark. Otherwise, after deleting 3, event 2
            // would still lead to a freed slot.
            EXPECT_EQ(event(c.left.back()).next, kEndOfChain);
        }
        EXPECT_THAT(show().freeMscEvents, ElementsAre(0, c.deleted));
        midi->clear();
        engine().CueMSC(cue1);
        EXPECT_EQ(sentOn(PortId::A).size(), c.left.size());
        // The next pass shrinks the pool. A cue still pointing at its old first slot would then
        // enter that pass with a stale chain.
        cueAt(cue1).mscEvent = 0;
    }
}

TEST_F(ShowControlTest, DeleteRefusesWhenTheEditorShowsAnotherEvent) {
    const int16_t msc = addEvent(mscGo(QStringLiteral("1")));
    const int16_t data = addEvent(sysex(QStringLiteral("F0 F7")));
    showcontrol::EditorValues other = mscGo(QString());
    // The stored event is a GO while the editor shows STOP. That difference is enough to refuse
    // the delete, and no box appears.
    other.msc.comcombo = showcontrol::msccommand::STOP;
    engine().deleteEvent(msc, other);
    EXPECT_THAT(chain(cue1), ElementsAre(msc, data));
    // A SysEx event is deleted whatever the editor shows; a slot outside the
    // chain changes nothing.
    engine().deleteEvent(data, other);
    // The slot is already free. Freeing it twice would put it in the free list twice, and two
    // later events could then share one slot.
    engine().deleteEvent(data, other);
    EXPECT_THAT(chain(cue1), ElementsAre(msc));
    EXPECT_THAT(show().freeMscEvents, ElementsAre(0, data));
    EXPECT_TRUE(prompter().boxes().empty());
}

// The chain is stored as 3, 5, 2 so that chain order and slot order differ. The slots are freed in
// chain order, which makes 2 the top of the free list and the first to be reused.
TEST_F(ShowControlTest, DeleteAllFreesTheChainInOrderAndClearsTheRecords) {
    storeChain(cue1, {3, 5, 2});
    storeChain(cue2, {1, 4});
    engine().DeleteAll();
    EXPECT_THAT(show().freeMscEvents, ElementsAre(0, 3, 5, 2));
    MscEvent cleared;
    // A cleared record is a default one except for its port, which is set to A.
    cleared.port = kPortA;
    for (int16_t slot : {3, 5, 2}) EXPECT_TRUE(event(slot) == cleared) << slot;
    EXPECT_THAT(chain(cue2), ElementsAre(1, 4));
    // Starts the cue with an empty chain, so that the next add shows which freed slot is taken
    // first.
    cueAt(cue1).mscEvent = 0;
    EXPECT_EQ(addEvent(mscGo(QStringLiteral("1"))), 2);
    // A cue without events: nothing.
    select(cue2);
    cueAt(cue2).mscEvent = 0;
    const Show before = show();
    engine().DeleteAll();
    EXPECT_TRUE(show() == before);
}

// A damaged link must neither hang a walk nor lead it out of the pool. The events reached before
// the fault are still sent, once each and in order.
TEST_F(ShowControlTest, WalksEndAtALoopAndAtALinkOutsideThePool) {
    storeChain(cue1, {3, 5});
    event(5).next = 3;  // 3, 5, 3, ...
    engine().CueMSC(cue1);
    EXPECT_THAT(sentOn(PortId::A), ElementsAre(messageOf(3), messageOf(5)));
    // Adding to it ends the loop at the new event.
    const int16_t added = addEvent(sysex(QStringLiteral("F0 F7")));
    EXPECT_THAT(chain(cue1), ElementsAre(3, 5, added));

    storeChain(cue2, {1, 4});
    event(4).next = 4000;
    midi->clear();
    // Fired while cue 1 is still selected: what goes out is the handed cue's.
    engine().CueMSC(cue2);
    EXPECT_THAT(sentOn(PortId::A), ElementsAre(messageOf(1), messageOf(4)));
    select(cue2);
    // Deleting through a damaged chain changes nothing outside it.
    const Show before = show();
    // Slot 3 belongs to cue 1 while cue 2 is selected. The walk over 1 and 4 ends at the bad link
    // without finding it, so nothing is unlinked or freed.
    engine().deleteEvent(3, sysex(QString()));
    EXPECT_TRUE(show() == before);
}

// The two ports are checked separately. Events 1 and 3 stay in chain order on port A although
// event 2 goes to port B between them.
TEST_F(ShowControlTest, PortZeroIsPortBAndEveryOtherValuePortA) {
    storeChain(cue1, {1, 2, 3});
    event(1).port = 255;
    event(2).port = 0;
    event(3).port = 7;
    engine().CueMSC(cue1);
    EXPECT_THAT(sentOn(PortId::A), ElementsAre(messageOf(1), messageOf(3)));
    EXPECT_THAT(sentOn(PortId::B), ElementsAre(messageOf(2)));
}

// The two failures in the middle differ: event 2 goes to a closed port, and event 3 is a lone data
// byte. Event 4 proves that the walk goes on, and no box may interrupt a running show.
TEST_F(ShowControlTest, AMessageThatCannotBeSentCostsOnlyItself) {
    storeChain(cue1, {1, 2, 3, 4});
    event(2).port = kPortB;
    midi->port(PortId::B).close();
    event(3).message = QString::fromLatin1("\x05");  // not a whole system-exclusive message
    engine().CueMSC(cue1);
    EXPECT_THAT(sentOn(PortId::A), ElementsAre(messageOf(1), messageOf(4)));
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(ShowControlTest, PlaySendsTheTabsMessageOnItsPortAndChangesNoEvent) {
    const Show before = show();
    engine().test(mscGo(QStringLiteral("1.5"), kPortB));
    // Goes to port A while the GO before it went to port B: each message uses the port given with
    // its own tab's values.
    engine().test(sysex(QStringLiteral("F0 7D 01 F7")));
    EXPECT_THAT(sentOn(PortId::B), ElementsAre(kGo15));
    EXPECT_THAT(sentOn(PortId::A), ElementsAre(bytesOf({0xF0, 0x7D, 0x01, 0xF7})));
    EXPECT_TRUE(show() == before);
    // A port that takes nothing is reported.
    midi->port(PortId::A).close();
    engine().test(sysex(QStringLiteral("F0 F7")));
    expectSkipped(1);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, QStringLiteral("MSC Test Event"));
}

// The port queues the message and returns; when its device then takes
// nothing until the port gives up, the play gets its box all the same, on
// the UI thread, as a queued call.
TEST_F(ShowControlTest, APlayThatTheDeviceNeverTakesGetsItsBoxOnceThePortGivesUp) {
    auto clock = std::make_shared<VirtualTime>();
    auto fake = std::make_unique<midi::FakeMidiSystem>(clock, std::vector<std::string>{"synth:a"});
    // The raw pointer is taken before the move, because the platform owns the fake afterwards and
    // the test still has to steer it.
    midi = fake.get();
    platform().setMidi(std::move(fake));
    midi->port(PortId::A).selectDevice(0);
    midi->port(PortId::A).open();
    midi->refuseSendsUntil(PortId::A, midi::FakeMidiSystem::kForever);
    engine().test(sysex(QStringLiteral("F0 7D 01 F7")));
    midi->settle();
    // At this point the message is queued and the device is refusing it, but the port has not
    // given up, so there is nothing to report yet.
    EXPECT_TRUE(prompter().boxes().empty());
    // Moves the virtual clock instead of waiting. The port can reach its time limit only through
    // this call.
    clock->advance(1000);
    midi->settle();
    // The report arrives as a queued call, and the test runs no event loop. Without this line the
    // box would not have appeared when it is counted.
    QCoreApplication::sendPostedEvents();
    expectSkipped(1);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, QStringLiteral("MSC Test Event"));
    const std::vector<LogRecord> lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) {
        return r.text == QStringLiteral("Show control: a message of 4 bytes was not sent on port A");
    }));
}

TEST_F(ShowControlTest, AnMscMessageWithADataByteOf80OrAboveIsRefusedByAddApplyAndPlay) {
    const int16_t slot = addEvent(mscGo(QStringLiteral("1")));
    // In Windows-1252 the accented letter is the single byte E9, which lies above 7F. The cue
    // number text can therefore break the rule just as the hex box below does with 80.
    const showcontrol::EditorValues high = mscGo(QString::fromUtf8("1\u00e9"));
    showcontrol::EditorValues highHex = mscGo(QString());
    highHex.msc.comcombo = showcontrol::msccommand::Reserved;
    highHex.msc.hexstring = QStringLiteral("12 80");
    const Show before = show();
    engine().add(high);
    engine().add(highHex);
    engine().test(high);
    engine().beginEdit(slot);
    engine().apply(high);
    EXPECT_TRUE(engine().editing());  // the edit goes on
    // Two adds, one play and one apply give one box each. All four must have the same text, title
    // and icon.
    ASSERT_EQ(prompter().boxes().size(), 4u);
    for (const PromptRecord& box : prompter().boxes()) {
        EXPECT_EQ(box.title, QStringLiteral("MSC Control"));
        EXPECT_EQ(box.text, QStringLiteral("Cannot use data bytes of 80 (hex) or above in a MIDI Show Control message."));
        EXPECT_EQ(box.icon, MsgIcon::Critical);
    }
    EXPECT_TRUE(show() == before);
    EXPECT_TRUE(sentOn(PortId::A).empty());
}

// A SysEx message the port cannot send would be stored and then fail only
// at GO: the editor refuses it as it refuses an MSC message with a high byte.
TEST_F(ShowControlTest, ASysExTextThatIsNoWholeMessageIsRefusedByAddApplyAndPlay) {
    const int16_t slot = addEvent(sysex(QStringLiteral("F0 7D F7")));
    const Show before = show();
    // Each text breaks one rule: no F0 at the start, no F7 at the end, a data byte of 80, an F7
    // before the last byte, and no bytes at all.
    for (const char* text : {"7D 01", "F0 7D 01", "F0 80 F7", "F0 7D F7 F7", ""}) {
        SCOPED_TRACE(text);
        prompter().clear();
        engine().add(sysex(QString::fromLatin1(text)));
        engine().test(sysex(QString::fromLatin1(text)));
        // A refused apply leaves the edit open, so from the second text on this begins an edit on
        // the slot already being edited.
        engine().beginEdit(slot);
        engine().apply(sysex(QString::fromLatin1(text)));
        EXPECT_TRUE(engine().editing());  // the edit goes on
        // One box each for add, play and apply. They are cleared at the top of the loop, so the
        // count belongs to a single text.
        ASSERT_EQ(prompter().boxes().size(), 3u);
        for (const PromptRecord& box : prompter().boxes()) {
            EXPECT_EQ(box.title, QStringLiteral("MSC Control"));
            EXPECT_EQ(box.text, QString::fromLatin1(showcontrol::kSysexRefusedText.data()));
            EXPECT_EQ(box.icon, MsgIcon::Critical);
        }
    }
    EXPECT_TRUE(show() == before);
    EXPECT_TRUE(sentOn(PortId::A).empty());
}

// One read from a file is kept as it was and said in the log when the show
// comes in, not first at GO.
TEST_F(ShowControlTest, AStoredSysExThatCannotBeSentIsKeptAndLoggedWhenTheShowComesIn) {
    storeChain(cue2, {1, 2});
    // Written straight into the record, since the editor would refuse the byte 80. This is how
    // such a message can arrive from a file.
    event(2).message = fromWindows1252(QByteArray::fromHex("F080F7"));
    const Show before = show();
    announceShowReplaced(show());
    EXPECT_TRUE(show() == before);
    const std::vector<LogRecord> lines = log().lines();
    // Exactly one such line is expected: the check must find the second event of the chain and
    // report it once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const LogRecord& r) {
                                return r.text == QStringLiteral("Show control: the SysEx event of cue 2 is not F0, "
                                                                "data bytes below 80, F7; it will not be sent");
                            }),
              1);
}

// The stored event's type decides which values Apply reads. The GO with cue number 9 in the editor
// is ignored, and the event takes its text and port from the SysEx fields.
TEST_F(ShowControlTest, ApplyRewritesByTheStoredTypeFromThatTypesTab) {
    const int16_t slot = addEvent(sysex(QStringLiteral("F0 7D 01 F7")));
    engine().beginEdit(slot);
    showcontrol::EditorValues editor = mscGo(QStringLiteral("9"));  // the MSC tab in front
    editor.sysexdata = QStringLiteral("F07D0203F7");
    editor.sysexPort = kPortB;
    engine().apply(editor);
    const MscEvent& e = event(slot);
    EXPECT_EQ(e.eventType, showcontrol::SysexEventType);
    EXPECT_EQ(e.hexString, QStringLiteral("F0 7D 02 03 F7"));
    EXPECT_EQ(toWindows1252(e.message), QByteArray::fromHex("F07D0203F7"));
    EXPECT_EQ(e.port, kPortB);
}

TEST_F(ShowControlTest, AnEditEndsWithoutWritingWhenItsEventOrItsShowIsGone) {
    struct Case {
        const char* what;
        // Receives the fixture and the slot being edited, so the lambdas in the table need no
        // captures.
        std::function<void(ShowControlTest&, int16_t slot)> gone;
    };
    const Case cases[] = {
        {"DeleteAll", [](ShowControlTest& t, int16_t) { t.engine().DeleteAll(); }},
        {"New Cuelist", [](ShowControlTest&, int16_t) { startup::resetShowArrays(); }},
        {"replaced", [](ShowControlTest&, int16_t) { announceShowReplaced(show()); }},
        {"moved to another cue",
         [](ShowControlTest& t, int16_t slot) {
             // The event itself survives in the pool, unchanged, but under cue 2. Apply can notice
             // this only by looking for the slot in the chain of the cue being edited.
             showcontrol::unlinkFromChain(show(), t.cue1, slot);
             showcontrol::appendToChain(show(), t.cue2, slot);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case changes the show, and two of them replace or reset it. The cues are therefore
        // built again and their numbers read anew, before an event is added to the first one.
        startup::resetShowArrays();
        cue1 = appendCue(show(), QStringLiteral("1"));
        cue2 = appendCue(show(), QStringLiteral("2"));
        select(cue1);
        const int16_t slot = addEvent(mmcLocate(2));
        engine().beginEdit(slot);
        c.gone(*this, slot);
        // Taken after the event or show has gone, so the comparison covers only what Apply itself
        // does.
        const Show before = show();
        engine().apply(mmcLocate(9));
        EXPECT_FALSE(engine().editing());
        EXPECT_TRUE(show() == before);
    }
    // Only the edit whose chain changed under it finds out at Apply.
    expectSkipped(1);
    // The first three cases end the edit as the show changes, so their Apply finds no edit and
    // stays silent. Only the moved event gives a box.
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, QStringLiteral("MSC Apply Update"));
}

// Rows are counted from 1 here, while the fake list counts from 0. Row 4 is therefore list
// position 3, "-MSC: GO 1", whose number 1 is its place in the chain, and the second event is
// deleted.
TEST_F(ShowControlTest, DeleteFromTheExpandedViewFindsTheEventByItsRowsPlaceInTheChain) {
    FakeClist& list = fakes.use<Iclist>();
    list.rows = {QStringLiteral("Header"), QStringLiteral("First"), QStringLiteral("-MMC: Locate 01:02:03:04:00"),
                 QStringLiteral("-MSC: GO 1"), QStringLiteral("-SYSEX: 2 bytes"), QStringLiteral("Second")};
    // One entry for each row above: the event's place in its cue's chain, or -1 for a row that is
    // a cue.
    list.numbers = {-1, -1, 0, 1, 2, -1};
    fakes.use<IExpandedView>();
    for (int row : {3, 4, 5}) {
        SCOPED_TRACE(row);
        // Resets the pool and the chain, so each row is tried on the same three events in the same
        // slots.
        show().mscEvents.resize(1);
        show().freeMscEvents = {0};
        cueAt(cue1).mscEvent = 0;
        const int16_t mmc = addEvent(mmcLocate(2));
        const int16_t msc = addEvent(mscGo(QStringLiteral("1")));
        const int16_t data = addEvent(sysex(QStringLiteral("F0 F7")));
        const std::vector<int16_t> all{mmc, msc, data};
        int16_t cue = cue1;
        calls().clear();
        engine().DeleteMSCEvent(row, cue);
        std::vector<int16_t> left = all;
        // Rows 3, 4 and 5 are the three events, so row - 3 is the place in the chain of the one
        // that must be gone.
        left.erase(left.begin() + (row - 3));
        EXPECT_EQ(chain(cue1), left);
        EXPECT_THAT(show().freeMscEvents, ElementsAre(0, all[static_cast<std::size_t>(row - 3)]));
        EXPECT_THAT(calls(), ElementsAre(QStringLiteral("clist.delexpanded")));
    }
}

TEST_F(ShowControlTest, APoolThatCannotGrowRefusesAddWithItsBox) {
    // The highest index is now kMaxSlot and no freed slot is waiting, so the add would need a slot
    // beyond the limit.
    show().mscEvents.resize(kMaxSlot + 1);
    const Show before = show();
    EXPECT_FALSE(engine().add(mscGo(QStringLiteral("1"))));
    expectSkipped(1);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_THAT(prompter().boxes()[0].text.toStdString(), ::testing::HasSubstr("Unable to add current data to array"));
    EXPECT_EQ(prompter().boxes()[0].title, QStringLiteral("MSC Control"));
    EXPECT_TRUE(show() == before);
}

TEST_F(ShowControlTest, ChangesReachTheExpandedViewHooksWhileItIsOn) {
    // The hooks are called only while this setting is on, so it has to be set before the first
    // change.
    settings().expandedView = true;
    fakes.use<IExpandedView>();
    const int16_t slot = addEvent(mscGo(QStringLiteral("1")));
    engine().beginEdit(slot);
    engine().apply(mscGo(QStringLiteral("2")));
    engine().deleteEvent(slot, mscGo(QString()));
    // Other recorded calls are filtered out. The three left must come in the order add, edit,
    // delete, and the edit hook also receives the cue.
    EXPECT_THAT(calls().filter(QStringLiteral("clist.")),
                ElementsAre(QStringLiteral("clist.addexpanded"), QStringLiteral("clist.editMIDIExp(%1)").arg(cue1),
                            QStringLiteral("clist.delexpanded")));
}

TEST_F(ShowControlTest, TheShowFileKeepsTheEventsTheirChainsAndEveryMessageByte) {
    addEvent(mscGo(QStringLiteral("1.5")));
    const int16_t locate = addEvent(mmcLocate(2, kPortB));
    // Bytes the editor refuses still come back from a file as they were.
    event(addEvent(sysex(QStringLiteral("F0 F7")))).message =
        fromWindows1252(QByteArray::fromHex("F080818D8F909DFFF7"));
    // Leaves a gap in the first cue's chain. The add for the second cue then reuses the freed
    // slot, so the file has to keep links that do not simply follow slot order.
    engine().deleteEvent(locate, mmcLocate(2));
    select(cue2);
    addEvent(mmcLocate(3, kPortB));
    const Show saved = show();
    Show reopened = show();
    // Emptied before decoding, so that everything compared below must have come from the encoded
    // bytes and not from the copy.
    startup::resetShowArrays(reopened);
    ASSERT_EQ(decodeShowFile(encodeShowFile(saved, makeShowHeader(saved)), reopened).status, ShowFileStatus::Ok);
    EXPECT_TRUE(reopened.mscEvents == saved.mscEvents);
    EXPECT_EQ(reopened.freeMscEvents, saved.freeMscEvents);
    EXPECT_EQ(showcontrol::chainOf(reopened, cue1), chain(cue1));
    EXPECT_EQ(showcontrol::chainOf(reopened, cue2), chain(cue2));

    EXPECT_EQ(toWindows1252(reopened.mscEvents.at(static_cast<std::size_t>(chain(cue1).back())).message),
              QByteArray::fromHex("F080818D8F909DFFF7"));
}

}  // namespace
}  // namespace zel::test
