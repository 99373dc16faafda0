// The serial engine on the recording serial system: ports opened and
// closed by the slot table, a cue's events written in order, the pool of
// groups, edit mode, deletion from the expanded cue list, and the show
// file's checks of serial indexes.

#include "core/showformat.h"
#include "platform/timecritical.h"
#include "serialtest.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

namespace zel::test {
namespace {

using comm::Handshake;
using comm::Parity;

// Drives the serial engine against fake ports and compares the bytes, flags, boxes and log lines
// that come out. A test starts from the fixture's show: slot 0 open on port 1, slot 1 open on port
// 2, cue1 selected and no events stored. add puts an event into a group of show().serialEvents,
// which the cue names by index; cueSerial reads that group and writes to the ports of its slots.
// Slots count from 0 and fake ports from 1, so an event on slot 0 is looked for on port 1.
// Timeouts are reached with time().advance, and put-off notices need a turn of the event loop.
class SerialEngineTest : public SerialTest {};

// ---- ports -----------------------------------------------------------------------

TEST_F(SerialEngineTest, OpenSerialOpensEnabledSlotsWithTheirSettings) {
    // SetUp has already opened slots 0 and 1, so they are closed to let openSerial start from
    // closed ports.
    engine().closeSerial();
    CommPortConfig& c = show().commPorts[2];
    c.enabled = true;
    // Counted from 0: index 4 is port 5, where the options are read below.
    c.portIndex = 4;
    c.baud = 19200;
    c.parity = 3;
    c.dataBits = 7;
    c.stopBits = 2;
    c.handshake = 2;  // "RTSXonXoff"
    c.dtrEnable = true;
    engine().openSerial();
    EXPECT_EQ(show().commPorts[2].isOpen, 1);
    const comm::PortOptions& o = ports->port(5).options;
    EXPECT_EQ(o.line, (comm::LineSettings{19200, Parity::Mark, 7, 2}));
    EXPECT_EQ(o.handshake, Handshake::RtsCtsXonXoff);
    EXPECT_TRUE(o.dtr);
    EXPECT_FALSE(o.rts);
    // A disabled slot opens nothing.
    EXPECT_EQ(show().commPorts[3].isOpen, 0);
    // Ports 1 and 2 were opened once by SetUp and once here, port 5 once: 2 + 2 + 1.
    EXPECT_EQ(ports->port(1).opens + ports->port(2).opens + ports->port(5).opens, 5);
}

TEST_F(SerialEngineTest, HandshakeListPositionsMapToModesAndAnUnknownOneKeepsTheLast) {
    // The order matters: position 9 is unknown and comes right after 3, so the mode it keeps is
    // XonXoff.
    const std::pair<int16_t, Handshake> cases[] = {
        {0, Handshake::None}, {1, Handshake::RtsCts}, {2, Handshake::RtsCtsXonXoff},
        {3, Handshake::XonXoff}, {9, Handshake::XonXoff}};
    for (const auto& [position, mode] : cases) {
        SCOPED_TRACE(position);
        show().commPorts[0].handshake = position;
        engine().openSerial();
        EXPECT_EQ(ports->port(1).options.handshake, mode);
    }
}

TEST_F(SerialEngineTest, ReopeningAShowReopensItsOpenPorts) {
    // The fake refuses a second open of an open device, as a real one does.
    engine().openSerial();
    // A box would mean a refused open, so openSerial has to close a slot's port before it opens it
    // again.
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(show().commPorts[0].isOpen, 1);
    EXPECT_EQ(ports->port(1).opens, 2);
}

TEST_F(SerialEngineTest, ASlotThatFailsSaysWhichAndWhyAndTheOthersStillOpen) {
    engine().closeSerial();
    // Three slots fail in three ways: port 1 refuses the open, slot 2 has a bad speed and slot 3 a
    // bad parity. Slot 1 keeps good settings and must open although slot 0 failed before it.
    ports->port(1).failOpen = true;
    show().commPorts[2].enabled = true;
    show().commPorts[2].portIndex = 2;
    show().commPorts[2].baud = 12345;  // a speed no port takes
    show().commPorts[3].enabled = true;
    show().commPorts[3].portIndex = 3;
    show().commPorts[3].parity = 7;  // no parity letter
    expectSkipped(3);
    const Show before = show();
    engine().openSerial();
    const auto boxes = prompter().boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Serial Settings"));
    EXPECT_THAT(boxes[0].text.toStdString(),
                testing::StartsWith("Unable to Open Comm Port 1 with given settings. Review Settings or Un-enable port!"));
    // The boxes come in slot order and count slots from 1, so slot 2 is Comm Port 3.
    EXPECT_THAT(boxes[1].text.toStdString(), testing::HasSubstr("Comm Port 3 "));
    EXPECT_THAT(boxes[1].text.toStdString(), testing::HasSubstr("unknown speed \"12345\""));
    EXPECT_THAT(boxes[2].text.toStdString(), testing::HasSubstr("Comm Port 4 "));
    // Parity position 7 has no letter; the settings text carries a question mark in its place, and
    // the box quotes that.
    EXPECT_THAT(boxes[2].text.toStdString(), testing::HasSubstr("unknown parity \"?\""));
    EXPECT_EQ(show().commPorts[0].isOpen, 0);
    EXPECT_EQ(show().commPorts[1].isOpen, 1);
    EXPECT_EQ(ports->port(3).opens + ports->port(4).opens, 0);
    // Nothing of the show is lost.
    for (std::size_t i = 0; i < 4; ++i) {
        CommPortConfig a = show().commPorts[i], b = before.commPorts[i];
        // Opening may change the open flags, so they are cleared in both copies before the rest is
        // compared.
        a.isOpen = b.isOpen = 0;
        EXPECT_EQ(a, b);
    }
}

TEST_F(SerialEngineTest, ADisabledSlotsOpenFlagFollowsItsPort) {
    engine().closeSerial();
    show().commPorts[0].enabled = false;
    show().commPorts[0].isOpen = 1;  // as read from a file
    // closeSerial ran before the flag was set, so it is openSerial that has to clear it, even for
    // a slot it does not open.
    engine().openSerial();
    EXPECT_EQ(show().commPorts[0].isOpen, 0);
}

// testSerial takes the slot, the port number counted from 1, the settings text and whether to
// open. It gives 0 on success and 2 when the port could not be opened, and the slot's isOpen
// follows the outcome.
TEST_F(SerialEngineTest, TestSerialReportsEachOutcome) {
    struct Case {
        const char* what;
        int16_t port;
        const char* settings;
        bool fail;
        int16_t result;
        int16_t isOpen;
    };
    const Case cases[] = {
        {"opens", 6, "19200,E,7,2", false, 0, 1},
        {"a port that does not open", 7, "9600,N,8,1", true, 2, 0},
        {"a settings text no port takes", 6, "9601,N,8,1", false, 2, 0},
        {"a parity no port takes", 6, "9600,X,8,1", false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slot 2 is closed before each case, so that a port left open by the last one cannot
        // decide the result.
        engine().testSerial(2, 0, QStringLiteral("close"), false);
        ports->port(c.port).failOpen = c.fail;
        EXPECT_EQ(engine().testSerial(2, c.port, QString::fromLatin1(c.settings), true), c.result);
        EXPECT_EQ(show().commPorts[2].isOpen, c.isOpen);
    }
    // The later cases on port 6 failed, so it still has the line settings of the first case.
    EXPECT_EQ(ports->port(6).options.line, (comm::LineSettings{19200, Parity::Even, 7, 2}));
    EXPECT_EQ(engine().testSerial(0, 0, QStringLiteral("close"), false), 0);
    EXPECT_EQ(show().commPorts[0].isOpen, 0);
    EXPECT_FALSE(ports->port(1).open);
    // Failures are told by the result alone, unlike openSerial, which puts up a box for a slot
    // that fails.
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(SerialEngineTest, CloseSerialClearsEveryOpenFlag) {
    show().commPorts[3].isOpen = 1;  // a flag without a port
    // Slot 3 has no open port, so the flags must be cleared for the whole table and not just where
    // a port gets closed.
    engine().closeSerial();
    for (const CommPortConfig& c : show().commPorts) EXPECT_EQ(c.isOpen, 0);
    EXPECT_FALSE(ports->port(1).open);
    EXPECT_FALSE(ports->port(2).open);
}

// ---- sending ---------------------------------------------------------------------

TEST_F(SerialEngineTest, AFiredCueWritesEachEventAndItsCrAsItsOwnWrite) {
    struct Case {
        const char* what;
        serial::EditorValues event;
        QList<QByteArray> writes;
    };
    // "ABC" becomes the pairs AB 0C: a lone last digit gets a zero in front. Empty text with a CR
    // gives a single write, because nothing is written for the text itself. A NUL must go out as a
    // byte and not end the data.
    const Case cases[] = {
        {"ASCII", ascii(QStringLiteral("A1")), {"A1"}},
        {"ASCII with CR", ascii(QStringLiteral("A1"), 0, true), {"A1", "\r"}},
        {"empty ASCII with CR", ascii(QString(), 0, true), {"\r"}},
        {"hex", hex(QStringLiteral("ABC")), {QByteArray::fromHex("AB0C")}},
        {"hex NUL", hex(QStringLiteral("00"), 0, true), {QByteArray(1, '\0'), "\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A cue goes on adding to the group it has, so the last case's group is freed and the link
        // cleared; otherwise its events would be sent again here.
        int16_t g = cueAt(cue1).serialEvent;
        if (g != 0) engine().killcue(g);
        cueAt(cue1).serialEvent = 0;
        add(c.event);
        ports->port(1).writes.clear();
        engine().cueSerial(cue1);
        EXPECT_EQ(writesOn(1), c.writes);
    }
}

// The cue handed in is the one sent, whichever cue the operator has selected.
TEST_F(SerialEngineTest, AFiredCueSendsItsOwnEventsNotTheSelectedCues) {
    add(ascii(QStringLiteral("ONE")));
    select(cue2);
    add(ascii(QStringLiteral("TWO")));
    // With cue1 selected again, sending by selection would give ONE.
    select(cue1);
    engine().cueSerial(cue2);
    EXPECT_EQ(ports->port(1).bytes(), QByteArray("TWO"));
}

TEST_F(SerialEngineTest, EventsOnAClosedSlotAreSkippedAndEachPortKeepsItsOrder) {
    add(ascii(QStringLiteral("ONE"), 0));
    add(ascii(QStringLiteral("TWO"), 2));  // slot 2 is not open
    add(ascii(QStringLiteral("THREE"), 1));
    add(ascii(QStringLiteral("FOUR"), 0));
    // add accepted the event for the closed slot. The skip happens on sending, and the events
    // after it still go out.
    engine().cueSerial(cue1);
    EXPECT_EQ(ports->port(1).bytes(), QByteArray("ONEFOUR"));
    EXPECT_EQ(ports->port(2).bytes(), QByteArray("THREE"));
    EXPECT_EQ(ports->port(3).writes.size(), 0);
}

TEST_F(SerialEngineTest, APortThatTakesNothingDropsTheCueAfterTwoSecondsAndGoesOn) {
    add(ascii(QStringLiteral("PLAY"), 0, true));
    ports->port(1).takesNothing = true;
    engine().cueSerial(cue1);  // returns: the bytes wait in the port's queue
    // Four bytes of PLAY and one for the CR.
    EXPECT_EQ(engine().port(0).waiting(), 5);
    // 1900 ms is still inside the two seconds; the next 200 ms pass the limit.
    time().advance(1900);
    EXPECT_TRUE(engine().status().isEmpty());
    time().advance(200);
    EXPECT_EQ(engine().port(0).waiting(), 0);
    EXPECT_EQ(engine().status(), QStringLiteral("Port 1: 5 bytes of a cue dropped (the device took nothing for 2 s)"));
    int said = 0;
    for (const LogRecord& line : log().lines()) said += line.text.contains(QStringLiteral("5 bytes of a cue dropped"));
    // The text and its CR were two writes, but the drop is logged once for both.
    EXPECT_EQ(said, 1);
    // The next cue goes out once the device takes bytes again.
    engine().cueSerial(cue1);
    // The bytes of the second GO leave the queue now. The five dropped ones must not come along,
    // or PLAY would arrive twice.
    ports->release(1);
    EXPECT_EQ(ports->port(1).bytes(), QByteArray("PLAY\r"));
}

// A device that went away is found by the GO that writes to it: the notice
// (no box, which would take the show's keys) comes after the GO (never
// inside it), once; the port opens the device again when it is back, and
// the next GO's bytes reach it.
TEST_F(SerialEngineTest, ADeviceThatWentIsReportedOnceAfterTheGoAndServedWhenBack) {
    add(ascii(QStringLiteral("PLAY"), 0, true));
    ports->port(1).gone = true;
    for (int go = 0; go < 2; ++go) {
        // The scope ends with each round, so both GOs are over before the event loop gets to run.
        const TimeCriticalScope handler("GO");
        engine().cueSerial(cue1);
    }
    EXPECT_TRUE(prompter().notices().empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter().notices().size(), 1u);
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(prompter().notices()[0].title, QStringLiteral("Serial Control"));
    EXPECT_EQ(prompter().notices()[0].text, serial::lostDeviceText(QStringLiteral("Comm 1"), QStringLiteral("Port 1 (/fake/ttyS0)")));
    // The slot still counts as open while its device is away; events on a closed slot would be
    // skipped.
    EXPECT_EQ(show().commPorts[0].isOpen, 1);

    ports->port(1).gone = false;
    // Gives the port time to try the device again before the next GO.
    time().advance(1000);
    engine().cueSerial(cue1);
    // A single PLAY: what the two earlier GOs wrote while the device was away is not sent late.
    EXPECT_EQ(ports->port(1).bytes(), QByteArray("PLAY\r"));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter().notices().size(), 1u);
}

TEST_F(SerialEngineTest, TestSendsTheControlsWithoutStoringAndOnlyOnAnOpenSlot) {
    engine().test(hex(QStringLiteral("1b4"), 1, true));
    engine().test(ascii(QStringLiteral("X"), 3));
    EXPECT_EQ(writesOn(2), (QList<QByteArray>{QByteArray::fromHex("1B04"), "\r"}));
    // A link of 0 means that the cue has no group, so nothing was stored.
    EXPECT_EQ(cueAt(cue1).serialEvent, 0);
}

// ---- the pool of groups ----------------------------------------------------------

TEST_F(SerialEngineTest, AddTakesTheLowestFreeGroupOrGrowsThePoolByOne) {
    show().serialEvents.resize(4);
    // Element 0 of a group's data tells whether the group is free. Once the lines below have run,
    // group 1 is in use and groups 2 and 3 carry the empty mark. Group 0 is never handed out,
    // since a link of 0 stands for no events.
    for (int g : {1, 2, 3}) show().serialEvents[static_cast<std::size_t>(g)].data = {QStringLiteral("in use")};
    show().serialEvents[3].data = {serial::kEmptyGroup};
    show().serialEvents[3].port = {0};
    show().serialEvents[2].data = {serial::kEmptyGroup};
    add(ascii(QStringLiteral("A")));
    EXPECT_EQ(cueAt(cue1).serialEvent, 2);
    add(ascii(QStringLiteral("B")));  // same cue: same group
    EXPECT_EQ(cueAt(cue1).serialEvent, 2);
    EXPECT_EQ(texts(cue1), (QStringList{"A", "B"}));
    // Taking the group replaces the mark in element 0 with empty text. Events are counted from 1.
    EXPECT_EQ(group(cue1).data[0], QString());
    select(cue2);
    add(ascii(QStringLiteral("C")));
    EXPECT_EQ(cueAt(cue2).serialEvent, 3);
    const int16_t cue3 = appendCue(show(), QStringLiteral("3"));
    select(cue3);
    add(ascii(QStringLiteral("D")));
    // Groups 1 to 3 are taken by now, so the pool of four grows to five and the new group is
    // number 4.
    EXPECT_EQ(cueAt(cue3).serialEvent, 4);
    EXPECT_EQ(show().serialEvents.size(), 5u);
}

TEST_F(SerialEngineTest, RemovingShiftsLaterEventsAndTheLastFreesTheGroupForReuse) {
    struct Case {
        int remove;
        QStringList left;
    };
    // The middle, the last and the first event go in turn, each from a new list of three.
    const Case cases[] = {{2, {"1", "3"}}, {3, {"1", "2"}}, {1, {"2", "3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        int16_t g = cueAt(cue1).serialEvent;
        if (g != 0) engine().killcue(g);
        cueAt(cue1).serialEvent = 0;
        for (const char* t : {"1", "2", "3"}) add(ascii(QString::fromLatin1(t), 1));
        engine().remove(c.remove);
        EXPECT_EQ(texts(cue1), c.left);
        // Element 0 and the two events left: the port array shrinks together with data.
        EXPECT_EQ(group(cue1).port.size(), 3u);
    }
    const int16_t g = cueAt(cue1).serialEvent;
    // The last case left two events, so the second removal empties the group.
    engine().remove(1);
    engine().remove(1);
    EXPECT_EQ(cueAt(cue1).serialEvent, 0);
    EXPECT_EQ(show().serialEvents[static_cast<std::size_t>(g)].data, std::vector<QString>{serial::kEmptyGroup});
    // The freed group serves the next cue, and GO sees only its events.
    select(cue2);
    add(ascii(QStringLiteral("NEW")));
    EXPECT_EQ(cueAt(cue2).serialEvent, g);
    // The old events were on slot 1 and NEW is on slot 0, so bytes on port 1 also show that the
    // old port did not stay behind.
    engine().cueSerial(cue2);
    EXPECT_EQ(ports->port(1).bytes(), QByteArray("NEW"));
}

TEST_F(SerialEngineTest, TheHeaderCueTakesNoEvent) {
    select(0);
    // Called on the engine itself, because the fixture's add fails the test when an event is
    // refused.
    EXPECT_FALSE(engine().add(ascii(QStringLiteral("A"))));
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_EQ(prompter().lastBox()->text, QStringLiteral("Cannot add data to default header cue!"));
    EXPECT_EQ(prompter().lastBox()->title, QStringLiteral("Serial Control"));
    // Size 1 is group 0 alone: the refusal takes no group from the pool.
    EXPECT_EQ(show().serialEvents.size(), 1u);
    EXPECT_EQ(cueAt(0).serialEvent, 0);
}

TEST_F(SerialEngineTest, KillcueFreesTheGroup) {
    add(ascii(QStringLiteral("A")));
    add(ascii(QStringLiteral("B")));
    int16_t g = cueAt(cue1).serialEvent;
    engine().killcue(g);
    const SerialEventGroup& freed = show().serialEvents[static_cast<std::size_t>(g)];
    // The arrays shrink back to element 0, which again holds the mark that lets add reuse the
    // group.
    EXPECT_EQ(freed.data, std::vector<QString>{serial::kEmptyGroup});
    EXPECT_EQ(freed.port.size(), 1u);
    EXPECT_EQ(freed.hexData.size(), 1u);
}

TEST_F(SerialEngineTest, TheExpandedViewHearsOfAddApplyAndRemoveOnlyWhenShown) {
    // The fake view is in place before the first add, so it is the setting that keeps that add
    // quiet.
    fakes.use<IExpandedView>();
    add(ascii(QStringLiteral("A")));
    EXPECT_TRUE(calls().isEmpty());
    settings().expandedView = true;
    add(ascii(QStringLiteral("B")));
    engine().beginEdit(1);
    engine().apply(ascii(QStringLiteral("C")));
    engine().remove(2);
    // One call each for add, apply and remove; beginEdit tells the view nothing.
    EXPECT_EQ(calls(),
              (QStringList{"clist.addexpanded", QStringLiteral("clist.editMIDIExp(%1)").arg(cue1), "clist.delexpanded"}));
}

// ---- edit mode -------------------------------------------------------------------

TEST_F(SerialEngineTest, ApplyRewritesTheEditedEventAndEndsEditing) {
    add(ascii(QStringLiteral("A")));
    add(ascii(QStringLiteral("B")));
    engine().beginEdit(2);
    // Apply takes raw hex as Add does: "ff0" is stored as FF 00, the lone last digit becoming a
    // pair.
    engine().apply(hex(QStringLiteral("ff0"), 1, true));
    EXPECT_FALSE(engine().editing());
    const SerialEventGroup& g = group(cue1);
    EXPECT_EQ(g.data[2], QStringLiteral("FF 00"));
    EXPECT_FALSE(g.isAscii[2]);
    EXPECT_TRUE(g.sendCR[2]);
    EXPECT_EQ(g.port[2], 1);
    EXPECT_EQ(toWindows1252(g.hexData[2]), QByteArray::fromHex("FF00"));
    EXPECT_EQ(g.data[1], QStringLiteral("A"));
}

TEST_F(SerialEngineTest, AnEditEndsWhenItsCueIsNoLongerSelectedOrItsEventGoes) {
    add(ascii(QStringLiteral("A")));
    add(ascii(QStringLiteral("B")));
    select(cue2);
    add(ascii(QStringLiteral("OTHER")));
    // Another cue selected: Apply writes nowhere.
    select(cue1);
    engine().beginEdit(1);
    select(cue2);
    // The engine takes note of the new selection here, and this is where the edit ends.
    engine().updateSerial();
    EXPECT_FALSE(engine().editing());
    engine().apply(ascii(QStringLiteral("WRONG")));
    EXPECT_EQ(texts(cue2), QStringList{"OTHER"});
    EXPECT_EQ(texts(cue1), (QStringList{"A", "B"}));
    // An event before the edited one goes: the edit follows its event.
    select(cue1);
    engine().updateSerial();
    engine().beginEdit(2);
    engine().remove(1);
    EXPECT_TRUE(engine().editing());
    // Removing event 1 moves event 2 down to 1, and the edit index moves with it.
    EXPECT_EQ(engine().editIndex(), 1);
    // The edited event itself goes: the edit ends.
    engine().remove(1);
    EXPECT_FALSE(engine().editing());
}

// ---- deletion from the expanded cue list ---------------------------------------------

// The event goes by its number in the cue, from the show itself: the cue
// list's rows are not read (a list that is not there, or rows that say
// otherwise, change nothing).
TEST_F(SerialEngineTest, DeleteQEventRemovesTheCuesEventOfThatNumber) {
    for (const char* t : {"1", "2", "3"}) add(ascii(QString::fromLatin1(t)));
    // With cue2 selected, a deletion that went by the selection would take x.
    select(cue2);
    add(ascii(QStringLiteral("x")));
    FakeClist& list = fakes.use<Iclist>();
    fakes.use<IExpandedView>();
    list.rows = {QStringLiteral("Header"), QStringLiteral("-SER odd name"), QStringLiteral("-MIDI: Note On")};
    list.numbers = {-1, -1, 0};
    struct Case {
        int number;
        QStringList left;
    };
    // The cases build on each other: 1 2 3 loses its second event, then 1 3 loses its first.
    const Case cases[] = {{2, {"1", "3"}}, {1, {"3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        int16_t cue = cue1;
        engine().deleteQEvent(c.number, cue);
        EXPECT_EQ(texts(cue1), c.left);
    }
    // The expandedView setting is not switched on here, yet each deletion tells the view.
    EXPECT_EQ(calls(), (QStringList{"clist.delexpanded", "clist.delexpanded"}));
    EXPECT_EQ(texts(cue2), QStringList{"x"});
}

// ---- the show file's checks ------------------------------------------------------------

TEST_F(SerialEngineTest, TheLinkCheckRefusesSerialIndexesOutsideTheirRanges) {
    add(ascii(QStringLiteral("A")));
    // The show has to pass before it is spoiled, or the refusals below would prove nothing.
    EXPECT_NO_THROW(checkShowLinks(show()));
    struct Case {
        const char* what;
        std::function<void(Show&)> spoil;
    };
    // The cases step just past a limit: slots run from 0 to 3 and port indexes from 0 to 7, and
    // the pool here holds groups 0 and 1, so a link to 2 is one past its end. The arrays of a
    // group must also have equal lengths.
    const Case cases[] = {
        {"a slot above 3", [](Show& s) { s.serialEvents[1].port[1] = 4; }},
        {"a negative slot", [](Show& s) { s.serialEvents[1].port[1] = -1; }},
        {"arrays out of step", [](Show& s) { s.serialEvents[1].hexData.pop_back(); }},
        {"a group outside the pool", [](Show& s) { s.cueList[1].serialEvent = 2; }},
        {"a port number above 8", [](Show& s) { s.commPorts[1].portIndex = 8; }},
        {"a negative port number", [](Show& s) { s.commPorts[3].portIndex = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Spoiling a copy keeps one case's damage out of the next.
        Show s = show();
        c.spoil(s);
        EXPECT_THROW(checkShowLinks(s), std::exception);
    }
}

}  // namespace
}  // namespace zel::test
