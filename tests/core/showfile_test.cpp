/*
 * Tests the show file format from both ends: shows built in memory are encoded and compared with
 * literal bytes, and files, whole or altered, are loaded and compared with the show they came
 * from. The fixture show from richShow() feeds most cases. encode() turns a show into bytes and
 * reports where each block starts; tests patch values at those offsets, write the result into a
 * temporary folder and load it. A load that fails must show exactly one message box and leave the
 * show in memory as it was. A load that works must equal expectedAfterLoad(), which allows for the
 * few fields a file does not restore.
 */
#include "core/binarycodec.h"
#include "core/fileoperations.h"
#include "core/showformat.h"
#include "core/hextest.h"
#include "support/zeltest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <random>

using namespace zel;
using zel::fileOperations::loadShowFile;
using zel::fileOperations::saveShowFile;

namespace {


// When given, blocks receives the byte offset at which each block starts. The list counts from 0
// and the blocks from 1, so block n starts at blocks[n - 1].
QByteArray encode(const Show& s, std::vector<std::size_t>* blocks = nullptr) {
    return encodeShowFile(s, makeShowHeader(s), blocks);
}

// Overwrites two bytes in place, low byte first, without changing the length: 1272 is 0x04F8 and
// becomes F8 04, and -1 becomes FF FF.
void setInteger(QByteArray& bytes, std::size_t at, int16_t v) {
    bytes[static_cast<qsizetype>(at)] = static_cast<char>(v & 0xFF);
    bytes[static_cast<qsizetype>(at + 1)] = static_cast<char>((v >> 8) & 0xFF);
}
// The four-byte form, also low byte first: -5 becomes FB FF FF FF.
void setLong(QByteArray& bytes, std::size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[static_cast<qsizetype>(at) + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Fills a reserved field with values 7 apart, wrapping at 256, so pattern<4>(3) is 3, 10, 17, 24.
// Different seeds for neighbouring fields let a comparison catch two that were swapped or shifted.
template <std::size_t N>
Reserved<N> pattern(uint8_t seed) {
    Reserved<N> r{};
    for (std::size_t i = 0; i < N; ++i) r[i] = static_cast<uint8_t>(seed + i * 7);
    return r;
}

// A show that uses every block and every kind of record, with reserved
// bytes, texts outside ASCII, never-dimensioned nested arrays, a deleted cue
// and freed slots on every stack.
Show richShow() {
    Show s;
    s.playersShown = 12;
    s.listFontSize = 14.0f;

    // On a fresh show these takes return slots 1 to 4, which is why the code below can use those
    // numbers directly.
    for (int i = 0; i < 4; ++i) takeCueSlot(s);
    for (int i = 1; i <= 3; ++i) {
        CueRecord& c = s.cueList[i];
        c.cueNumber = QStringLiteral("%1.00").arg(i);
        c.description = QString::fromUtf8("Cue %1 \u2013 \u201cCaf\u00e9\u201d \u20ac").arg(i);
        // The links run 1 -> 2 -> 3 -> end marker forwards and 3 -> 2 -> 1 -> header backwards.
        c.prevCue = static_cast<int16_t>(i - 1);
        c.nextCue = i == 3 ? kEndOfChain : static_cast<int16_t>(i + 1);
        c.listRow = static_cast<int16_t>(i);
        c.act = i == 3 ? "Act 2" : "Act 1";
    }
    // Joins the header to the chain. Left at its default end marker, the running order would be
    // empty and the three cues unreachable.
    s.cueList[0].nextCue = 1;
    CueRecord& c1 = s.cueList[1];
    c1.linkTo = 3, c1.linkTime = 2.5f, c1.notes = "Stand by\r\nfly 12", c1.page = "p. 4";
    c1.trigType = 3, c1.mtcHours = 1, c1.mtcMins = 2, c1.mtcSecs = 3, c1.mtcFrames = 24;
    c1.trigPC = 5, c1.trigNote = 60, c1.jumpOver = true, c1.dataOnly = true, c1.colour = 255;
    c1.reserved1 = pattern<8>(1), c1.reserved2 = "r2", c1.reserved3 = "r3", c1.reserved4 = pattern<4>(9);
    c1.reserved5 = "r5", c1.reserved6 = -7;
    // A deleted slot keeps its stale links; nobody follows them.
    s.cueList[4].cueNumber = kDeletedCueNumber;
    // Cue 4 carries the deleted mark and also goes on the free stack; the link faults further down
    // turn it back into a live cue by changing its number alone.
    s.cueList[4].nextCue = kDeletedNextCue;
    freeSlot(s.freeCues, 4);

    // MIDI Command: cue 1 has 1 -> 2, cue 2 has 3; event 4 was freed.
    for (int i = 0; i < 4; ++i) takeMidiEventSlot(s);
    // Element 0 is a dummy so that the index of an action equals the slot that gets it.
    const char* actions[] = {"", "Note On", "Control Change", "Program Change", "Pitch Bend"};
    for (int i = 1; i <= 4; ++i) {
        MidiEvent& e = s.midiEvents[i];
        e.channel = static_cast<int16_t>(i), e.action = actions[i], e.val1 = static_cast<int16_t>(10 * i);
        e.val2 = 127, e.next = kEndOfChain, e.port = i % 2 ? 255 : 0, e.comment = QStringLiteral("m%1").arg(i);
    }
    s.midiEvents[1].next = 2;
    // A cue stores just the head of its chain; event 2 is reached through event 1.
    c1.midiEvent = 1;
    s.cueList[2].midiEvent = 3;
    // The deleted cue still points at the freed event 4. This is accepted because the links of a
    // deleted cue are not checked.
    s.cueList[4].midiEvent = 4;
    freeSlot(s.freeMidiEvents, 4);

    takeMediaEventSlot(s);
    takeMediaEventSlot(s);
    s.mediaEvents[1] = MediaEvent{"intro.mpg", "/media/intro.mpg", 61234.5, true, true};
    c1.mediaEvent = 1;
    // Media slots 1 and 2 were taken; 1 is used by cue 1 and 2 is free, so the pool ends at 2.
    freeSlot(s.freeMediaEvents, 2);

    // Adds rows 1 to 3, giving four rows with the placeholder. Row 3 is freed below, and rows 1
    // and 2 belong to cues 1 and 2.
    for (int i = 0; i < 3; ++i) takeWavRow(s);
    WavEvent& w = s.wavEvents.edit(5, 1);
    w.title = "thunder.wav", w.path = "/sound/thunder.wav", w.lengthSecs = 12, w.lengthMins = 1, w.loop = true;
    // The negative pan checks that the sign survives the two-byte form.
    w.pan = -100, w.action = 2, w.level = 40, w.fadeTime = 3.5f, w.output = 1, w.autoFollow = true;
    w.reserved1 = pattern<4>(3), w.startPoint = 4410, w.reserved2 = pattern<10>(5), w.reserved3 = pattern<10>(6);
    w.endPoint = 123456, w.reserved4 = pattern<20>(7), w.reserved5 = "r", w.matrix = 3;
    w.reserved6 = pattern<132>(8), w.multiSync = true;
    // Player 16 is the last one in a row, so a reader that stops one player early loses this
    // title.
    s.wavEvents.edit(16, 2).title = "last player";
    c1.wavRow = 1;
    s.cueList[2].wavRow = 2;
    freeSlot(s.freeWavRows, 3);

    // Show control: cue 2 has 1 -> 2; 3 was freed.
    for (int i = 0; i < 3; ++i) takeMscEventSlot(s);
    for (int i = 1; i <= 3; ++i) {
        MscEvent& m = s.mscEvents[i];
        m.category = 1, m.command = 2, m.device = 3, m.control1 = 4, m.control2 = 5, m.val1 = 6, m.val2 = 7;
        m.macro = 8, m.port = 255, m.hexString = "F0 7F", m.qNumber = "12", m.qList = "1", m.qPath = "2";
        m.hours = "01", m.mins = "02", m.secs = "03", m.frames = "04", m.subFrames = "05";
        // The event type takes the values 0, 1 and 2 across the three events.
        m.next = kEndOfChain, m.eventType = static_cast<int16_t>(i - 1);
        m.message = fromWindows1252(hex("f07f7f02011001f7"));  // bytes above 0x7F survive
    }
    s.mscEvents[1].next = 2;
    s.cueList[2].mscEvent = 1;
    freeSlot(s.freeMscEvents, 3);

    s.hotButtons(2, 3).caption = "Blackout";
    s.hotButtons(2, 3).cue = "3";
    s.hotButtons(2, 3).shortcut = "B";
    s.hotButtons(2, 3).bold = true;
    // Button 20 lies outside the twenty that get a default caption, but the file holds the full 6
    // by 21 grid, so its contents must survive as well.
    s.hotButtons(5, 20).reserved1 = "unused button";
    s.hotPages[2] = "Scene 2";
    s.hotLayout.colOffset1 = 1560, s.hotLayout.rowOffset4 = 3840;

    s.clockTriggers.push_back({"19:30:00", "GO", "193000"});
    s.clockTriggers.push_back({"22:00:00", "STOP", "220000"});
    s.midiTrigMap[5].pcCue = 1;
    // 129 is the last of the 130 entries in the trigger map, set to catch a loop that ends early.
    s.midiTrigMap[129].noteCue = 3;
    s.midiOutA = 1, s.midiOutB = 2, s.midiInDevice = 3, s.listenChannel = 16;
    s.midiChannelNames[0] = "Keys";
    s.midiChannelNames[31] = "Drums B";
    s.midiChannelFlags[15] = ChannelFlags{true, false, false, true};

    s.bussTable.push_back({"{0000-1111}", "Speakers", 1, "Buss 1", false});
    s.bussTable.push_back({"VPP", "Virtual", 1, "Buss 2", true});

    WorkspaceLayout& l = s.workspaceLayout;
    l.clistShown = true, l.clistLeft = 15, l.clistWidth = 9000, l.commentsHeight = 1234.5f;
    l.reserved1 = pattern<4>(2), l.reserved3 = pattern<6>(4), l.machineControlTop = -300;

    // The first value is the slot in seqData that holds this sequence's events. The entry becomes
    // the whole chain once the head below points at it: 0 -> 1 -> end marker.
    s.seqDirectory.push_back({1, 120, 60000, "/seq/a.zms", "Seq A", 2048, "01/02/2003", kEndOfChain});
    s.seqDirectory[0].next = 1;
    s.seqData.push_back({"Seq A", {SeqEvent{0, 0, 1, 500, 1, 2, 60, 100, "hit", 9, 1500, 0x90, 60, 100, "x"},
                                   SeqEvent{0, 0, 2, 0, 1, 1, 60, 0, "", 0, 2000, 0x80, 60, 0, ""}}});
    s.seqData.push_back({"never dimensioned", {}});
    // Gives row 1. It stays in use, because the free stack of these rows is not restored by a
    // load.
    takeSeqRow(s);
    s.cueSeqPlayers(2, 1) = SeqAssignment{1, 1, 2, pattern<8>(11)};
    s.cueList[3].seqRow = 1;

    s.keyzoneNamesA(1, 60) = "Middle C";
    s.keyzoneNamesB(16, 127) = "Top";

    // The vectors run in parallel: index 0 is the text "PLAY" sent with a carriage return, index 1
    // the hexadecimal text "01 02 FF" sent without one. hexData holds what each turns into, so the
    // second is three raw bytes.
    SerialEventGroup g;
    g.port = {1, 2};
    g.data = {"PLAY", "01 02 FF"};
    g.isAscii = {true, false};
    g.sendCR = {true, false};
    g.reserved1 = {"", "r"};
    g.hexData = {"PLAY", fromWindows1252(hex("0102ff"))};
    s.serialEvents.push_back(g);
    // A group with one event whose data is the empty marker; no cue refers to it.
    SerialEventGroup freeGroup{{0}, {"#ZEL_EMPTY#"}, {false}, {false}, {""}, {""}};
    s.serialEvents.push_back(freeGroup);
    s.cueList[3].serialEvent = 1;

    s.commPorts[1].enabled = true, s.commPorts[1].name = "Lights", s.commPorts[1].baud = 19200;
    s.commPorts[1].isOpen = 1;  // a number: written back as 1, never as -1
    s.playerNames[3] = "Thunder";

    // The second value is the cue. Negative values are legal down to -3, and -4 is among the
    // faults that are refused; the entry after this one names the real cue 3.
    s.trigList1.push_back({"GO", -3, false, 0, 0, false, false, 0});
    s.trigList1.push_back({"Blackout", 3, true, 1, 3, true, true, 5});
    s.trigList4.push_back({"Loop", -1, false, 0, 0, false, false, 0});

    Snapshot snap;
    snap.cue = 2, snap.linkTime = 1500, snap.taken = "01/02/2003 19:30", snap.description = "Preset";
    // Player 0 is included, which makes 17. The next snapshot has no players at all, so the file
    // holds both a filled and a never-dimensioned array.
    snap.players.resize(17);
    PlayerSnapshot& p = snap.players[5];
    p.title = "thunder.wav", p.dataSize = 100000, p.state = 2, p.positionBytes = 4410, p.level = 12.5f;
    p.reserved1 = pattern<128>(1), p.reserved2 = pattern<66>(2), p.reserved3 = pattern<256>(3);
    p.reserved4 = pattern<256>(4), p.levelStep = 0.25, p.positionText = "00:01";
    s.snapshots.push_back(snap);
    s.snapshots.push_back(Snapshot{3, 0, "", "no players", {}});
    return s;
}

// What a reader whose show was `before` holds after reading `written`.
Show expectedAfterLoad(const Show& written, const Show& before) {
    Show s = written;
    // The busses of the file land in newBussTable, and the table in use keeps what it had before
    // the load.
    s.newBussTable = written.bussTable;
    s.bussTable = before.bussTable;
    // This stack has no block in the file, so a load sets it to empty instead of keeping the
    // entries of the previous show.
    s.freeSeqRows = std::vector<int16_t>(1, 0);
    return s;
}

// Gives each test its own temporary folder, which is deleted with the fixture, and helpers to
// write files, read them back and check the message boxes that the prompter recorded.
class ShowFileTest : public zel::test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }
    QString folder() const { return folder_.path(); }
    QString path(const QString& name = "show.zel") const { return QDir(folder()).filePath(name); }
    // The file is closed when the function returns, so a load right afterwards sees all the bytes.
    // A failed assertion here leaves just this helper, not the calling test.
    void writeFile(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A file that cannot be opened yields empty bytes, so comparing with a real file's contents
    // fails instead of stopping the test.
    QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Expects exactly one box since the last clear and then clears the record. Without the clear,
    // the next pass of a loop would count this box again.
    void expectOneBox(const QString& title, const QString& text, MsgIcon icon) {
        auto boxes = prompter().boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, title);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].icon, icon);
        EXPECT_EQ(boxes[0].buttons, MsgButtons::OK);
        prompter().clear();
    }

private:
    QTemporaryDir folder_;
};

// ---- The empty show's bytes -----------------------------------------------

TEST(ShowFileBytesTest, EmptyShowIsWrittenByteForByte) {
    std::vector<std::size_t> blocks;
    const QByteArray b = encode(Show{}, &blocks);
    ASSERT_EQ(blocks.size(), 31u);

    // Block 1 and the 16-byte header: 1272, "2.4" and five blanks, 2, 1272, 8 players, 10 points.
    EXPECT_EQ(b.left(18), hex("f804" "322e342020202020" "0200" "f804" "0800" "0a00"));
    // Block 3 follows the two bytes of block 1 and the 16 of the header.
    EXPECT_EQ(blocks[2], 18u);

    // Block 3: upper bound 0, then the header cue "0.00", "...", next cue 999, all else zero.
    QByteArray headerCue = hex("0000" "0400") + "0.00" + hex("0300") + "...";
    headerCue += hex("0000" "00000000" "e703" "0000" "0000");  // linkTo, linkTime, nextCue, prevCue, listRow
    // The text built so far includes the two bytes of the upper bound, hence the 2 in the sum: the
    // padding brings it to 85 bytes in all.
    headerCue += QByteArray(83 - headerCue.size() + 2, '\0');
    EXPECT_EQ(b.mid(18, 85), headerCue);
    // The record is 60 fixed bytes, 8 * 2 bytes of string lengths and 4 + 3 characters, together
    // 83.
    EXPECT_EQ(blocks[3], 18u + 2 + 83);  // 60 bytes and 8 strings, 6 of them empty

    // Stacks: upper bound 0 and the unused element 0.
    for (int block : {4, 6, 8, 10, 12}) EXPECT_EQ(b.mid(blocks[block - 1], 4), hex("00000000")) << block;

    // Block 7: the media placeholder titled "x"; block 9: 17 empty wave events of 214 bytes.
    EXPECT_EQ(b.mid(blocks[6], 5), hex("0000" "0100") + "x");
    // An upper bound of two bytes and one record per player: 2 + 3638 bytes.
    EXPECT_EQ(blocks[9] - blocks[8], 2u + 17 * 214);

    // The tagged counts: type 3, then a Long upper bound.
    EXPECT_EQ(b.mid(blocks[10], 6), hex("0300" "00000000"));
    EXPECT_EQ(b.mid(blocks[15], 6), hex("0300" "00000000"));
    EXPECT_EQ(blocks[11] - blocks[10], 6u + 41);  // one empty show control event

    // Block 13: button 0 of page 0 (empty), then of page 1 ("Unassigned", grey, 8 pt, "MS Sans Serif").
    QByteArray emptyButton = hex("0000" "00000000" "00000000" "0000" "0000" "0000" "0000" "0000" "0000" "0000");
    // The colour is stored low byte first: 14737632 is 0xE0E0E0 and gives E0 E0 E0 00. Strings
    // carry a two-byte length, 0A 00 for the ten letters of "Unassigned".
    QByteArray filledButton = hex("0a00") + "Unassigned" + hex("e0e0e000" "08000000" "0d00") + "MS Sans Serif" +
                              hex("0000" "0000" "0000" "0000" "0000" "0000");
    // The page runs faster than the button: button 0 of page 1 comes right behind button 0 of page
    // 0.
    EXPECT_EQ(b.mid(blocks[12], emptyButton.size() + filledButton.size()), emptyButton + filledButton);
    // The 26 default buttons are the 21 of page 0 and button 20 of the five other pages. Each
    // takes 24 bytes; a filled one takes 23 more for its two strings.
    EXPECT_EQ(blocks[13] - blocks[12], 26u * 24 + 100u * 47);
    EXPECT_EQ(b.mid(blocks[14], 22), hex("cf03" "2706" "9015" "d818") + QByteArray(14, '\0'));  // 975, 1575, 5520, 6360

    // Each entry is two Integers, four bytes.
    EXPECT_EQ(blocks[17] - blocks[16], 130u * 4);
    EXPECT_EQ(b.mid(blocks[18], 11), hex("0900") + "Channel 1");
    // A true flag is written as -1, so it appears as FF FF and not as 01 00.
    EXPECT_EQ(b.mid(blocks[19], 8), hex("0000" "0000" "ffff" "ffff"));  // channel 1's flags
    EXPECT_EQ(blocks[21] - blocks[20], 2u + 10);                          // buss 0 placeholder
    EXPECT_EQ(blocks[22] - blocks[21], 194u);
    // After the upper bound come the data slot -1 as a Long, zeros, and the next link 999, which
    // is E7 03.
    EXPECT_EQ(b.mid(blocks[22], 26), hex("0000" "ffffffff" "00000000" "00000000" "0000" "0000" "00000000" "0000" "e703"));
    EXPECT_EQ(blocks[24] - blocks[23], 2u + 5 * 14);
    // The zero behind the name is the dimension count of the events array: one that was never
    // dimensioned takes two bytes and has no bounds.
    EXPECT_EQ(b.mid(blocks[24], 20), hex("0000" "0e00") + "#EMPTY_HEADER#" + hex("0000"));
    // Two tables of 17 * 128 = 2176 empty names, at two length bytes each.
    EXPECT_EQ(blocks[26] - blocks[25], 2u * 2176 * 2);
    EXPECT_EQ(b.mid(blocks[26], 14), hex("0000" "0000" "0000" "0000" "0000" "0000" "0000"));  // 6 empty arrays
    EXPECT_EQ(b.mid(blocks[27], 12), hex("0000" "0000" "0600") + "Comm 1" + QByteArray());
    EXPECT_EQ(b.mid(blocks[28], 6), hex("0400") + "WAV1");
    // The four lists stand one after another, each an upper bound of two bytes and a 16-byte
    // placeholder entry.
    for (int list = 0; list < 4; ++list)
        EXPECT_EQ(b.mid(blocks[29] + list * 18u, 4), hex("0000" "0000")) << list;

    // Block 31: one snapshot with 17 empty players behind its descriptor, and nothing after it.
    EXPECT_EQ(b.mid(blocks[30], 22), hex("0000" "0000" "00000000" "0000" "0000" "0100" "11000000" "00000000"));
    // The 22 bytes are the upper bound, ten bytes of snapshot fields and a ten-byte descriptor:
    // one dimension, 17 elements, lower bound 0. The 17 players of 784 bytes follow, and the file
    // must end there.
    EXPECT_EQ(static_cast<std::size_t>(b.size()), blocks[30] + 22 + 17 * 784);
}

// Pins the order of the wave records on file: all players of row 0, then all of row 1. Two takes
// give an upper bound of 2 and 3 * 17 = 51 records.
TEST(ShowFileBytesTest, WaveBlockOfThreeRowsHolds51RecordsRowByRow) {
    Show s;
    takeWavRow(s), takeWavRow(s);
    s.wavEvents.edit(16, 0).title = "A";
    s.wavEvents.edit(0, 1).title = "B";
    std::vector<std::size_t> blocks;
    const QByteArray b = encode(s, &blocks);
    // The last 2 stands for the two one-letter titles, which lengthen their records by one byte
    // each.
    EXPECT_EQ(blocks[9] - blocks[8], 2u + 51 * 214 + 2);
    EXPECT_EQ(b.mid(blocks[8], 2), hex("0200"));
    // Player 16 of row 0 is the 17th record; player 0 of row 1 follows it.
    const std::size_t player16row0 = blocks[8] + 2 + 16 * 214;
    EXPECT_EQ(b.mid(player16row0, 3), hex("0100") + "A");
    // The step is 215 and not 214, because the record before it holds the letter "A".
    EXPECT_EQ(b.mid(player16row0 + 215, 3), hex("0100") + "B");
}

// Halves go to the even neighbour: 10.5 becomes 10, while 11.5 becomes 12. Rounding halves up
// would give 11 for the first.
TEST(ShowFileBytesTest, HeaderRoundsTheListFontSizeToAWholeNumber) {
    struct Case {
        float size;
        int16_t written;
    } cases[] = {{10.0f, 10}, {12.4f, 12}, {12.6f, 13}, {10.5f, 10}, {11.5f, 12}};
    for (const Case& c : cases) {
        Show s;
        s.listFontSize = c.size;
        EXPECT_EQ(makeShowHeader(s).listFontSize, c.written) << c.size;
    }
}

// ---- Round trip -------------------------------------------------------------

// A serial port's open state is the number 1 or 0, not a flag: a file that
// holds 1 is written back with 1.
TEST_F(ShowFileTest, SerialPortOpenStateKeepsItsStoredOne) {
    // The two shows differ in this one number, so the first differing byte marks where it is
    // stored, without the test knowing the layout.
    Show closed, open;
    open.commPorts[2].isOpen = 1;
    const QByteArray a = encode(closed), b = encode(open);
    ASSERT_EQ(a.size(), b.size());
    qsizetype at = 0;
    while (at < a.size() && a[at] == b[at]) ++at;
    // Both bytes are checked, because a flag would have been written as FF FF.
    EXPECT_EQ(b.mid(at, 2), hex("0100"));
    // Everything behind the number must be equal, so the change touched nothing else.
    EXPECT_EQ(a.mid(at + 2), b.mid(at + 2));

    writeFile(path(), b);
    Show loaded;
    ASSERT_TRUE(loadShowFile(path(), loaded));
    ASSERT_TRUE(saveShowFile(path("again.zel"), loaded));
    EXPECT_EQ(readFile(path("again.zel")), b);
}


TEST_F(ShowFileTest, RichShowRoundTripsToIdenticalArraysAndBytes) {
    const Show written = richShow();
    // Checks the fixture first: if richShow() itself had a bad link, the refused load below would
    // point at the wrong place.
    ASSERT_NO_THROW(checkShowLinks(written));
    ASSERT_TRUE(saveShowFile(path(), written));
    EXPECT_EQ(fileOperations::showFileVersion(), 1272);
    const QByteArray first = readFile(path());
    // Saving adds nothing to the encoder's output, which lets other tests write encoded bytes
    // directly and treat them as a saved file.
    EXPECT_EQ(first, encode(written));

    Show loaded;
    // The show before the load is needed for its bus table, which the load must not touch.
    const Show before = loaded;
    ASSERT_TRUE(loadShowFile(path(), loaded));
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(fileOperations::showFileVersion(), 1272);
    EXPECT_EQ(fileOperations::showHeader(), makeShowHeader(written));

    const Show expected = expectedAfterLoad(written, before);
    // The single parts are compared before the whole show, so a failure names the part that
    // differs.
    EXPECT_EQ(loaded.cueList, expected.cueList);
    EXPECT_EQ(loaded.wavEvents, expected.wavEvents);
    // Of the 17 by 4 wave events on file only the two that are not empty take room.
    EXPECT_EQ(loaded.wavEvents.storedCount(), 2u);
    EXPECT_EQ(loaded.mscEvents, expected.mscEvents);
    EXPECT_EQ(loaded.serialEvents, expected.serialEvents);
    EXPECT_EQ(loaded.snapshots, expected.snapshots);
    EXPECT_EQ(loaded.newBussTable, written.bussTable);
    EXPECT_EQ(loaded.bussTable, before.bussTable);  // the sound engine's, not the file's
    EXPECT_TRUE(loaded == expected);

    // A never-dimensioned nested array stays never dimensioned.
    EXPECT_TRUE(loaded.seqData[2].events.empty());
    EXPECT_TRUE(loaded.snapshots[2].players.empty());
    EXPECT_EQ(loaded.cueList[1].description, QString::fromUtf8("Cue 1 \u2013 \u201cCaf\u00e9\u201d \u20ac"));

    // Once the sound engine has taken the file's busses, the show is written as it was read.
    Show again = loaded;
    again.bussTable = loaded.newBussTable;
    ASSERT_TRUE(saveShowFile(path("again.zel"), again));
    EXPECT_EQ(readFile(path("again.zel")), first);
}

TEST_F(ShowFileTest, ReadingReplacesEveryArrayOfThePreviousShow) {
    Show target = richShow();
    // The file has no such stack, so without a reset row 1 of the old show would be handed out in
    // the new one, which has just row 0.
    target.freeSeqRows = {0, 1};  // a row of the previous show
    ASSERT_TRUE(saveShowFile(path(), Show{}));
    ASSERT_TRUE(loadShowFile(path(), target));
    // The expected bus table is that of the rich show, although the other contents come from an
    // empty one.
    EXPECT_TRUE(target == expectedAfterLoad(Show{}, richShow()));
}

TEST_F(ShowFileTest, HeaderSettingsAreCorrectedIntoRange) {
    // The limits are tested from both sides: 4 and 16 players and sizes 8 and 18 are kept, while
    // 3, 17, 7 and 19 are not. A value out of range falls back to the default 8 or 10 and not to
    // the nearest limit.
    struct Case {
        int16_t players, font;
        int16_t playersShown;
        float listFontSize;
    } cases[] = {{3, 7, 8, 10}, {17, 19, 8, 10}, {12, 8, 12, 8}, {4, 18, 4, 18}, {16, 13, 16, 13}, {5, 0, 5, 10}};
    const QByteArray good = encode(Show{});
    for (const Case& c : cases) {
        QByteArray b = good;
        // The player count sits at byte 14, after the version in block 1, eight bytes of text and
        // two Integers. The font size follows at byte 16.
        setInteger(b, 14, c.players);
        setInteger(b, 16, c.font);
        writeFile(path(), b);
        Show s;
        ASSERT_TRUE(loadShowFile(path(), s));
        EXPECT_EQ(s.playersShown, c.playersShown) << c.players;
        EXPECT_EQ(s.listFontSize, c.listFontSize) << c.font;
        EXPECT_EQ(fileOperations::showHeader().playersShown, c.players);  // the header as read
    }
}

// ---- Versions ----------------------------------------------------------------

TEST_F(ShowFileTest, VersionsThatAreNotReadGetTheirBoxAndChangeNothing) {
    const char* earlier = "Compatibility: Earlier Zel Show Control Files cannot be loaded into this version of Zel!";
    const char* later = "Compatibility: This file was created with a later version of Zel. Please upgrade this "
                        "version to read this file.";
    const char* invalid = "This is not a valid Zel Show Control File!";
    // Numbers between known versions, such as 1263 or 1271, count as no valid file, whereas one
    // above the current 1272 asks for an upgrade and 1260 or less is called earlier.
    struct Case {
        int16_t version;
        const char* text;
    } cases[] = {{1260, earlier}, {0, earlier},    {-1, earlier},   {1261, invalid}, {1263, invalid},
                 {1264, invalid}, {1266, invalid}, {1269, invalid}, {1271, invalid}, {1273, later}};
    const Show before = richShow();
    QByteArray b = encode(Show{});
    for (const Case& c : cases) {
        setInteger(b, 0, c.version);
        writeFile(path(), b);
        Show s = before;
        EXPECT_FALSE(loadShowFile(path(), s)) << c.version;
        expectOneBox("Open Show", c.text, MsgIcon::Critical);
        EXPECT_TRUE(s == before) << c.version;
        // A refused load also resets the remembered version to 0.
        EXPECT_EQ(fileOperations::showFileVersion(), 0);
    }
}

TEST_F(ShowFileTest, OlderVersionsLoadWithTheirDifferencesAndTheWarning) {
    const QString warning = "This show was created on an older version of Zel. Be aware that saving the show in "
                            "this version will prevent loading in the previous version!";
    const Show written = richShow();
    std::vector<std::size_t> blocks;
    const QByteArray full = encode(written, &blocks);
    // Cuts right before block 30, the first block these two versions do not have.
    const QByteArray upToBlock29 = full.left(static_cast<qsizetype>(blocks[29]));

    // 1262 and 1265 end after block 29 (bytes after it are ignored); their
    // trigger lists and snapshots are those of the empty show, never the
    // previous show's.
    for (int16_t version : {int16_t(1262), int16_t(1265)}) {
        for (const QByteArray& body : {upToBlock29, full}) {
            QByteArray b = body;
            setInteger(b, 0, version);
            writeFile(path(), b);
            // Starts from a show whose trigger lists and snapshots are filled, because an empty
            // one would hide entries left over from before the load.
            Show s = richShow();
            ASSERT_TRUE(loadShowFile(path(), s)) << version;
            expectOneBox("Backward Compatibility", warning, MsgIcon::Exclamation);
            Show expected = expectedAfterLoad(written, richShow());
            // The written show has trigger lists and snapshots that an older file does not supply,
            // so the expected show gets the empty ones instead.
            startup::resetTrigLists(expected);
            startup::resetSnapshots(expected);
            EXPECT_TRUE(s == expected) << version;
            for (int n = 1; n <= 4; ++n) EXPECT_EQ(s.trigList(n).size(), 1u);
            EXPECT_EQ(s.snapshots.size(), 1u);
            EXPECT_EQ(fileOperations::showFileVersion(), version);
        }
    }

    // 1270 has every block in the same layout.
    QByteArray b = full;
    setInteger(b, 0, 1270);
    writeFile(path(), b);
    Show s;
    ASSERT_TRUE(loadShowFile(path(), s));
    expectOneBox("Backward Compatibility", warning, MsgIcon::Exclamation);
    EXPECT_TRUE(s == expectedAfterLoad(written, Show{}));
    EXPECT_EQ(fileOperations::showFileVersion(), 1270);

    // The header's own version field is not compared with block 1.
    b = full;
    // Byte 12 is the second copy of the version, inside the header. With block 1 still at 1272 the
    // load goes through without a warning.
    setInteger(b, 12, 1);
    writeFile(path(), b);
    EXPECT_TRUE(loadShowFile(path(), s));
    EXPECT_TRUE(prompter().boxes().empty());
}

// ---- Failures ------------------------------------------------------------------

TEST_F(ShowFileTest, FileThatCannotBeReadIsRefusedAndNotCreated) {
    const Show before = richShow();
    const QString missing = path("missing.zel");
    const QString empty = path("empty.zel");
    const QString oneByte = path("one.zel");
    writeFile(empty, QByteArray());
    // One byte is too short for the two-byte version number.
    writeFile(oneByte, hex("d8"));
    for (const QString& p : {missing, empty, oneByte, folder()}) {
        Show s = before;
        EXPECT_FALSE(loadShowFile(p, s)) << p.toStdString();
        expectOneBox("File Error", "Could not open file " + p, MsgIcon::Critical);
        EXPECT_TRUE(s == before);
        EXPECT_EQ(fileOperations::showFileVersion(), 0);
    }
    // Opening for reading must not leave an empty file behind under a mistyped name.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // Nothing stays open: a good file right after loads.
    ASSERT_TRUE(saveShowFile(path(), Show{}));
    Show s = before;
    EXPECT_TRUE(loadShowFile(path(), s));
}

// Covers shows that cannot be encoded and targets that cannot be written. In either case the
// earlier file must keep its bytes, so nothing may be written over it before the new contents are
// complete.
TEST_F(ShowFileTest, FailedSaveShowsTheBoxAndLeavesTheOldFileWhole) {
    const QString target = path();
    ASSERT_TRUE(saveShowFile(target, richShow()));
    const QByteArray old = readFile(target);
    const QString saveFailed = "Save operation was unsuccesful";
    // The box names nothing: the log has one line with the path and why.
    const auto expectLogged = [&](const QString& p) {
        // Lines are picked by path, so other log entries do not disturb the count. The assertion
        // returns from the lambda alone; the test itself goes on.
        QStringList lines;
        for (const auto& line : log().lines())
            if (line.text.contains(QDir::toNativeSeparators(p))) lines << line.text;
        ASSERT_EQ(lines.size(), 1) << p.toStdString();
        // The pattern demands something other than a blank after the colon, so a line without a
        // reason fails.
        EXPECT_TRUE(QRegularExpression("^The show was not saved to .+: \\S").match(lines[0]).hasMatch())
            << lines[0].toStdString();
        log().clear();
    };
    log().clear();

    Show tooManyFreeCues = richShow();
    // The upper bound of this stack is written as an Integer, whose limit is 32767.
    tooManyFreeCues.freeCues.resize(32769);  // upper bound 32768
    Show textTooLong = richShow();
    // String lengths take two bytes, so 70000 characters exceed the largest possible value of
    // 65535.
    textTooLong.cueList[1].notes = QString(70000, 'n');
    for (const Show* s : {&tooManyFreeCues, &textTooLong}) {
        EXPECT_FALSE(saveShowFile(target, *s));
        expectOneBox("File Error", saveFailed, MsgIcon::Critical);
        expectLogged(target);
        EXPECT_EQ(readFile(target), old);
    }
    // A folder that does not exist, and a path that is a folder.
    EXPECT_FALSE(saveShowFile(path("no/such/folder/show.zel"), Show{}));
    expectOneBox("File Error", saveFailed, MsgIcon::Critical);
    expectLogged(path("no/such/folder/show.zel"));
    EXPECT_FALSE(saveShowFile(folder(), Show{}));
    expectOneBox("File Error", saveFailed, MsgIcon::Critical);
    expectLogged(folder());

    // No temporary file is left behind, and the next save works.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"show.zel"});
    EXPECT_TRUE(saveShowFile(target, Show{}));
    EXPECT_EQ(readFile(target), encode(Show{}));
}

// A save killed between writing its temporary file and the rename leaves
// that file beside the show. A later save or open of the show removes the
// ones older than the show, and says so; anything else stays: another
// show's, other names, and one newer than the show (a save in progress).
TEST_F(ShowFileTest, StaleTemporaryFilesOfTheShowGoAtTheNextSaveOrOpen) {
    const QString target = path();
    // The file must be open to have its time set. A negative age puts the time into the future.
    const auto setAge = [](const QString& p, int secondsAgo) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    };
    // The names to be removed are the show's file name, a dot and six characters. These miss it by
    // another show's name, by three or seven characters, by a leading letter, or, for Newer1, by
    // age alone.
    const QStringList kept{"other.zel.AbCdEf", "show.zel.tmp", "show.zel.AbCdEfG", "show.zel.Newer1", "xshow.zel.AbCdEf"};
    const std::pair<const char*, std::function<bool()>> uses[] = {
        {"save", [&] { return saveShowFile(target, richShow()); }},
        {"open", [&] { return loadShowFile(target); }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(saveShowFile(target, richShow()));
        // The show is one minute old and the stale files are ten, so they count as older even when
        // the show is merely opened.
        setAge(target, 60);
        for (const QString& stale : {QString("show.zel.QwErTy"), QString("show.zel.aB3dE9")}) {
            writeFile(path(stale), encode(richShow()));
            setAge(path(stale), 600);
        }
        for (const QString& other : kept) {
            writeFile(path(other), "x");
            setAge(path(other), other == "show.zel.Newer1" ? -60 : 600);  // newer even than a save now
        }
        // Drops the lines logged while the files were being set up, so the count below covers this
        // one use.
        log().clear();
        ASSERT_TRUE(use());
        QStringList left = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        QStringList expected = kept;
        expected << "show.zel";
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
        int removedLines = 0;
        for (const auto& line : log().lines())
            if (line.text.contains("stale temporary file") && line.text.contains("show.zel.")) ++removedLines;
        EXPECT_EQ(removedLines, 2);
        // Clears the leftovers so that the second pass starts with the same folder contents as the
        // first.
        for (const QString& other : kept) QFile::remove(path(other));
    }
}

// These two arrays have a Long upper bound behind a type tag. The bound 39999 would not fit an
// Integer, which ends at 32767, and neither would 32999 for the clock triggers.
TEST_F(ShowFileTest, TaggedCountsAreWrittenWhateverTheirSize) {
    Show s;
    s.mscEvents.resize(40000);  // upper bound above an Integer's range
    s.clockTriggers.resize(33000);
    ASSERT_TRUE(saveShowFile(path(), s));
    Show loaded;
    ASSERT_TRUE(loadShowFile(path(), loaded));
    EXPECT_EQ(loaded.mscEvents.size(), 40000u);
    EXPECT_EQ(loaded.clockTriggers.size(), 33000u);
}

// ---- Damage ------------------------------------------------------------------

// A show with the links of `richShow` and one fault.
struct LinkFault {
    const char* name;
    std::function<void(Show&)> damage;
};

TEST_F(ShowFileTest, ShowWithALinkOutsideItsPoolOrAChainThatDoesNotEndIsRefused) {
    // The faults rely on the pool sizes of richShow(): cues and MIDI events end at slot 4, show
    // control events and wave rows at 3, media events at 2, sequence rows and directory entries at
    // 1. A number one higher is therefore the smallest that lies outside.
    const LinkFault faults[] = {
        {"running order cycle", [](Show& s) { s.cueList[3].nextCue = 1; }},
        {"running order back to the header", [](Show& s) { s.cueList[3].nextCue = 0; }},
        {"running order outside", [](Show& s) { s.cueList[2].nextCue = 5; }},
        {"link target outside", [](Show& s) { s.cueList[1].linkTo = 5; }},
        {"previous cue negative", [](Show& s) { s.cueList[2].prevCue = -1; }},
        {"MIDI chain cycle", [](Show& s) { s.midiEvents[2].next = 1; }},
        {"MIDI chain into the placeholder", [](Show& s) { s.midiEvents[2].next = 0; }},
        {"MIDI chain outside", [](Show& s) { s.cueList[1].midiEvent = 5; }},
        {"show control chain self loop", [](Show& s) { s.mscEvents[2].next = 2; }},
        {"show control chain outside", [](Show& s) { s.mscEvents[1].next = 4; }},
        {"chain of a cue out of the order", [](Show& s) { s.cueList[4].cueNumber = "4.00"; s.midiEvents[4].next = 4; }},
        {"media event outside", [](Show& s) { s.cueList[1].mediaEvent = 3; }},
        {"wave row outside", [](Show& s) { s.cueList[1].wavRow = 4; }},
        {"sequence row outside", [](Show& s) { s.cueList[3].seqRow = 2; }},
        {"serial group outside", [](Show& s) { s.cueList[3].serialEvent = -2; }},
        {"sequence directory cycle", [](Show& s) { s.seqDirectory[1].next = 1; }},
        {"sequence directory head to itself", [](Show& s) { s.seqDirectory[0].next = 0; }},
        {"sequence entry without its events", [](Show& s) { s.seqDirectory[1].dataSlot = 3; }},
        {"sequence entry freed on the chain", [](Show& s) { s.seqDirectory[1].dataSlot = 0; }},
        {"sequence assignment outside the library", [](Show& s) { s.cueSeqPlayers(2, 1).sequence = 2; }},
        {"sequence assignment negative", [](Show& s) { s.cueSeqPlayers(4, 0).sequence = -1; }},
        {"free cue outside", [](Show& s) { s.freeCues.push_back(5); }},
        {"free MIDI event outside", [](Show& s) { s.freeMidiEvents.push_back(-1); }},
        {"free media event outside", [](Show& s) { s.freeMediaEvents.push_back(3); }},
        {"free wave row outside", [](Show& s) { s.freeWavRows.push_back(4); }},
        {"free show control event outside", [](Show& s) { s.freeMscEvents.push_back(4); }},
        // A free slot the running order still uses: the next new record would overwrite it.
        {"free cue in the running order", [](Show& s) { s.freeCues.push_back(2); }},
        {"header cue free", [](Show& s) { s.freeCues.push_back(0); }},
        {"free MIDI event in a chain", [](Show& s) { s.freeMidiEvents.push_back(2); }},
        {"free media event in use", [](Show& s) { s.freeMediaEvents.push_back(1); }},
        {"free wave row in use", [](Show& s) { s.freeWavRows.push_back(2); }},
        {"free show control event in a chain", [](Show& s) { s.freeMscEvents.push_back(2); }},
        {"MIDI trigger outside", [](Show& s) { s.midiTrigMap[7].noteCue = 5; }},
        {"trigger list entry outside", [](Show& s) { s.trigList3.push_back({"x", -4, false, 0, 0, false, false, 0}); }},
        {"trigger list entry past the cue list", [](Show& s) { s.trigList1[2].cue = 5; }},
        {"trigger list entry on a free cue", [](Show& s) { s.trigList2.push_back({"x", 4, false, 0, 0, false, false, 0}); }},
        {"snapshot cue outside", [](Show& s) { s.snapshots[1].cue = 9; }},
    };
    const Show before = richShow();
    for (const LinkFault& f : faults) {
        Show damaged = richShow();
        f.damage(damaged);
        // The encoder writes bad links as they stand, so the refusal tested here comes from the
        // loading side.
        writeFile(path(), encode(damaged));
        Show s = before;
        EXPECT_FALSE(loadShowFile(path(), s)) << f.name;
        expectOneBox("File Error", "Could not open file " + path(), MsgIcon::Critical);
        EXPECT_TRUE(s == before) << f.name;
    }

    // What a genuine show can hold: stale chains in a deleted slot, the end
    // marker and freed slots on stacks, a head of 999 for a cue without events.
    Show fine = richShow();
    // Slot 77 does not exist, but event 4 is reached only from the deleted cue 4, so the link is
    // not followed.
    fine.midiEvents[4].next = 77;
    fine.cueList[4].mscEvent = 3;
    fine.cueList[2].midiEvent = kEndOfChain;
    // A 999 on a stack is harmless to a load, since taking a slot drops it.
    fine.freeCues.push_back(kEndOfChain);
    writeFile(path(), encode(fine));
    Show s;
    EXPECT_TRUE(loadShowFile(path(), s));
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(ShowFileTest, CountsThatTheFileCannotHoldAreRefusedWithoutAllocating) {
    // Each patch alters one count or descriptor of a valid file. The reader has to weigh a count
    // against the bytes that are left before it reserves room, or a bound of 0x7FFFFFFF would ask
    // for gigabytes.
    std::vector<std::size_t> blocks;
    const QByteArray good = encode(richShow(), &blocks);
    // The descriptor of the first snapshot's players in block 31.
    const std::size_t players = blocks[30] + 2 + 2 + 4 + 2 + 2;
    // The patches use two layouts. A tagged count is a two-byte tag followed by a Long; an array
    // descriptor is a two-byte number of dimensions, then a Long element count at +2 and a Long
    // lower bound at +6.
    struct Patch {
        const char* name;
        std::function<void(QByteArray&)> apply;
    } patches[] = {
        {"negative cue count", [&](QByteArray& b) { setInteger(b, blocks[2], -1); }},
        {"largest cue count", [&](QByteArray& b) { setInteger(b, blocks[2], 32767); }},
        {"largest wave row count", [&](QByteArray& b) { setInteger(b, blocks[8], 32767); }},
        {"tagged count without its tag", [&](QByteArray& b) { setInteger(b, blocks[10], 2); }},
        {"huge tagged count", [&](QByteArray& b) { setLong(b, blocks[10] + 2, 0x7FFFFFFF); }},
        {"negative tagged count", [&](QByteArray& b) { setLong(b, blocks[15] + 2, -5); }},
        {"string count beyond the blocks", [&](QByteArray& b) { setInteger(b, blocks[2] + 2, -1); }},
        {"nested array of two dimensions", [&](QByteArray& b) { setInteger(b, players, 2); }},
        {"nested array from 1", [&](QByteArray& b) { setLong(b, players + 6, 1); }},
        {"nested array of 0 elements", [&](QByteArray& b) { setLong(b, players + 2, 0); }},
        {"huge nested array", [&](QByteArray& b) { setLong(b, players + 2, 0x7FFFFFFF); }},
    };
    const Show before = richShow();
    for (const Patch& p : patches) {
        QByteArray b = good;
        p.apply(b);
        writeFile(path(), b);
        Show s = before;
        EXPECT_FALSE(loadShowFile(path(), s)) << p.name;
        expectOneBox("File Error", "Could not open file " + path(), MsgIcon::Critical);
        EXPECT_TRUE(s == before) << p.name;
    }
}

// Feeds many damaged versions of one file through loadDamaged(), which accepts either outcome but
// checks that it was clean, and counts both so that the tests can judge the mix.
class ShowFileDamageTest : public ShowFileTest {
protected:
    void SetUp() override {
        ShowFileTest::SetUp();
        original = encode(richShow(), &blocks);
        before = richShow();
        // The damaged files are made from the same rich show, so without this difference a
        // half-finished load could leave values equal to the ones already in memory and pass
        // unnoticed.
        before.cueList[1].description = "the show in memory";
        target = before;
    }

    // Loads `bytes`; the load is either complete or refused with a box and
    // leaves the show in memory as it was.
    void loadDamaged(const QByteArray& bytes, const std::string& what) {
        writeFile(path(), bytes);
        // A box from an earlier trial would otherwise pass for the one expected from this load.
        prompter().clear();
        if (loadShowFile(path(), target)) {
            ++loaded;
            EXPECT_NO_THROW(checkShowLinks(target)) << what;
            // Complete: what was read is written, read and written again
            // unchanged (compared as bytes: a damaged Single may be a NaN).
            const QByteArray written = encode(target);
            Show again = target;
            // Decodes into a copy of the show that was just loaded, which leaves target itself
            // free for the reset below.
            ShowFileResult r = decodeShowFile(written, again);
            EXPECT_EQ(r.status, ShowFileStatus::Ok) << what;
            // Decoding puts the busses into newBussTable, but encoding writes bussTable, so they
            // are moved over before the bytes are compared.
            again.bussTable = again.newBussTable;
            EXPECT_EQ(encode(again), written) << what;
            // Puts the known show back, because target is shared by all the trials of a test and
            // the refusal check compares it with before.
            target = before;
        } else {
            ++refused;
            const PromptRecord* box = prompter().lastBox();
            ASSERT_NE(box, nullptr) << what;
            // Damage to the version number leads to one of the "Open Show" boxes; other damage
            // gives the general message with the path.
            EXPECT_TRUE(box->text == "Could not open file " + path() || box->title == "Open Show") << what;
            EXPECT_TRUE(target == before) << what;
        }
    }

    QByteArray original;
    std::vector<std::size_t> blocks;
    Show before;
    // A refused load leaves it equal to before, so it needs a new copy only after a load that
    // succeeded.
    Show target;
    int loaded = 0;
    int refused = 0;
};

TEST_F(ShowFileDamageTest, FileCutShortIsRefused) {
    std::vector<std::size_t> cuts;
    // Cutting at a block's start and up to three bytes behind it splits counts, tags and Longs in
    // the middle, where a missing length check would show.
    for (std::size_t start : blocks)
        for (std::size_t c : {start, start + 1, start + 2, start + 3}) cuts.push_back(c);
    // A fixed seed makes the random cuts the same in each run, so a failure can be repeated from
    // its message.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> anywhere(0, static_cast<std::size_t>(original.size()) - 1);
    for (int i = 0; i < 150; ++i) cuts.push_back(anywhere(rng));
    // The file lacking just its last byte is the hardest case to notice.
    cuts.push_back(static_cast<std::size_t>(original.size()) - 1);

    for (std::size_t cut : cuts) loadDamaged(original.left(static_cast<qsizetype>(cut)), "cut at " + std::to_string(cut));
    EXPECT_EQ(loaded, 0);
    // The counter-check: the uncut bytes do load, so the refusals above were due to the cuts.
    loadDamaged(original, "whole file");
    EXPECT_EQ(loaded, 1);
}

TEST_F(ShowFileDamageTest, FlippedBytesLoadCompletelyOrAreRefused) {
    // Fixed as well, so the trial number in a failure message identifies the damaged bytes.
    std::mt19937 rng(1272);
    std::uniform_int_distribution<qsizetype> anywhere(0, original.size() - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> howMany(1, 4);
    for (int trial = 0; trial < 600; ++trial) {
        QByteArray b = original;
        // Half the flips land in the first 4 KB, where the counts and links are dense.
        for (int n = howMany(rng); n > 0; --n) {
            // Odd trials pick from the whole file, and even ones fold the position into the first
            // 4096 bytes.
            qsizetype at = trial % 2 ? anywhere(rng) : anywhere(rng) % 4096;
            // The new value is drawn from all 256, so it can equal the old one and leave the byte
            // unchanged.
            b[at] = static_cast<char>(anyByte(rng));
        }
        loadDamaged(b, "trial " + std::to_string(trial));
    }
    // Both outcomes occur: the set is not all harmless nor all fatal.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
