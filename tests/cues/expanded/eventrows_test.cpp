// The event rows of a cue as the show data gives them: kinds in order, texts,
// colours, link cells and keys.
#include "cues/expanded/eventrows.h"
#include "cues/expanded/eventbuilder.h"
#include "core/binarycodec.h"
#include "midi/mididefinitions.h"

#include <gtest/gtest.h>

#include <set>

using namespace zel;
using namespace zel::expanded;
using zel::test::appendCue;
using zel::test::cue;

namespace {

// The part of an EventRow the tests compare. The defaulted operator== lets whole vectors be
// compared, so a missing or misplaced row fails too; kind and number are left out and need their
// own checks.
struct Seen {
    QString text;
    QRgb colour;
    QString link;
    QString key;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Seen. The mask leaves out the alpha byte.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.text.toStdString() << " #" << std::hex << (s.colour & 0xFFFFFF) << " [" << s.link.toStdString() << "] "
        << s.key.toStdString();
}

std::vector<Seen> seen(const std::vector<EventRow>& rows) {
    std::vector<Seen> out;
    for (const EventRow& r : rows) out.push_back({r.text, r.colour, r.link, r.key});
    return out;
}

// GoogleTest constructs a new fixture for each test, so s starts as a fresh Show and slots taken
// by one test do not reach another.
class EventRowsTest : public ::testing::Test {
protected:
    Show s;
    QString k(EventKind kind, int n, int16_t c) { return eventKey(kind, n, c); }
    WavEvent& wave(int16_t c, int player) { return test::wave(s, c, player); }
    MidiEvent& midi(int16_t c, const QString& action, int val1, uint8_t port = 255, const QString& comment = {}) {
        return test::midi(s, c, action, val1, port, comment);
    }
    MscEvent& msc(int16_t c, int type, int command, int device) { return test::msc(s, c, type, command, device); }
};

TEST_F(EventRowsTest, EveryKindInItsOrderWithItsTextColourAndKey) {
    const int16_t c = appendCue(s, "1.00");
    CueRecord& r = cue(s, c);
    r.trigType = 1, r.trigNote = 60;
    r.mediaEvent = takeMediaEventSlot(s);
    s.mediaEvents[static_cast<std::size_t>(r.mediaEvent)].title = "Storm";
    // Output 0 of player 3 shows the name in entry 1, one above the output number. Output 4 of
    // player 5 would need entry 5, past these two, and its buss name comes out blank.
    s.bussTable.resize(2);
    s.bussTable[1].bussName = "Main";
    // Added out of order: the rows go by player.
    WavEvent& p10 = wave(c, 10);
    // The action picks the text: 1 gives {STOP}, 2 {FADE}, 3 {PAUSE} and 4 {RESUME}, while 0 plays
    // and shows the title. Player 10 also proves that the order is numeric, since as text it would
    // sort before 2.
    p10.action = 4;
    WavEvent& p3 = wave(c, 3);
    p3.title = "intro", p3.level = 12, p3.output = 0, p3.autoFollow = true;
    wave(c, 2).action = 1;  // a Stop without a file
    wave(c, 4).action = 0;  // a Play without a file: no row
    WavEvent& p1 = wave(c, 1);
    p1.action = 2, p1.level = 100, p1.fadeTime = 2.5f;
    WavEvent& p9 = wave(c, 9);
    p9.action = 3, p9.title = "bed";
    WavEvent& p5 = wave(c, 5);
    p5.title = "crash", p5.level = 0, p5.output = 4;  // a buss the show does not have
    // The builder puts MIDI events on channel 2 with port 255, whose description comes from entry
    // 3 of the A table, one above the channel number. The flags sit at index 2 itself; cleared,
    // they show the note as 60 and not by name.
    s.channelNamesA[3] = "Synth";
    s.midiChannelFlags[2] = ChannelFlags{};
    midi(c, "Note On", 60);
    msc(c, 0, 1, 1).qNumber = "12";
    const int16_t seqRow = r.seqRow = takeSeqRow(s);
    s.cueSeqPlayers(2, seqRow).action = 1;
    // serialEvent opens a new group with a placeholder at index 0, so the two events land at 1 and
    // 2. Those indexes are the numbers in their keys, whereas MIDI and show-control numbers start
    // at 0.
    test::serialEvent(s, c, 0);
    test::serialEvent(s, c, 1);
    s.commPorts[0].name = "Comm 1";
    s.commPorts[1].name = "Lights";

    const std::vector<Seen> want = {
        {"Trig: Note ON [60]", kTriggerColour, "", "TRIG|" + QString::number(c)},
        {"-MP: Storm", kMediaColour, "", "MP|" + QString::number(c)},
        {"-WAV1: {FADE} 2.5s [-100.0dB]", kWaveColour, "", k(EventKind::Wave, 1, c)},
        {"-WAV2: {STOP}", kWaveColour, "", k(EventKind::Wave, 2, c)},
        {"-WAV3: intro [Main, -6.0dB]", kWaveColour, "AUTO", k(EventKind::Wave, 3, c)},
        {"-WAV5: crash [, 0.0dB]", kWaveColour, "", k(EventKind::Wave, 5, c)},
        {"-WAV9: {PAUSE}", kWaveColour, "", k(EventKind::Wave, 9, c)},
        {"-WAV10: {RESUME}", kWaveColour, "", k(EventKind::Wave, 10, c)},
        {"-MID: Note On 60 Synth", kMidiColour, "", k(EventKind::Midi, 0, c)},
        {"-MSC: GO 12 [01]", kShowControlColour, "", k(EventKind::ShowControl, 0, c)},
        {"-SEQ2: STOP", kSequenceColour, "", k(EventKind::Sequence, 2, c)},
        {"-SER: Comm 1", kSerialColour, "", k(EventKind::Serial, 1, c)},
        {"-SER: Lights", kSerialColour, "", k(EventKind::Serial, 2, c)},
    };
    const std::vector<EventRow> rows = eventRows(s, c, {});
    EXPECT_EQ(seen(rows), want);
    std::vector<int> numbers;
    for (const EventRow& e : rows) numbers.push_back(e.number);
    // Wave and sequence rows carry the player, serial rows the index in their group, MIDI and
    // show-control rows the place in the chain; trigger and media rows have 0.
    EXPECT_EQ(numbers, (std::vector<int>{0, 0, 1, 2, 3, 5, 9, 10, 0, 0, 2, 1, 2}));

    // Jump Over: wave, MIDI, show-control, sequence and serial rows turn
    // light blue; trigger and media keep theirs. Without a sound device
    // only the wave rows do.
    for (auto [jump, device] : {std::pair{true, true}, {false, false}}) {
        r.jumpOver = jump;
        RowContext ctx;
        ctx.dsAvailable = device;
        for (const EventRow& e : eventRows(s, c, ctx)) {
            const bool light = e.kind == EventKind::Wave || (jump && e.kind != EventKind::Trigger && e.kind != EventKind::Media);
            QRgb own = 0;
            for (const Seen& w : want)
                if (w.key == e.key) own = w.colour;
            EXPECT_EQ(e.colour, light ? kJumpOverColour : own) << e.text.toStdString() << " jump " << jump;
        }
    }
}

TEST_F(EventRowsTest, TriggerAndWaveTextsFollowTheirSettings) {
    const int16_t c = appendCue(s, "1.00");
    struct Case {
        int trigType, note, pc, pc0;
        QString text;
    };
    CueRecord& r = cue(s, c);
    r.mtcHours = 1, r.mtcMins = 2, r.mtcSecs = 3, r.mtcFrames = 4;
    // With cuePC0 at 1 the stored program 4 shows as 5, at 0 as 4. This runs against the pc0 flags
    // of the MIDI channels, where a set flag shows the stored number and a cleared one adds 1.
    for (const Case& t : {Case{2, 0, 4, 1, "Trig: MIDI PC [5]"}, Case{2, 0, 4, 0, "Trig: MIDI PC [4]"},
                          Case{3, 0, 0, 0, "Trig: MTC [01:02:03:04]"}, Case{1, 7, 0, 0, "Trig: Note ON [7]"}}) {
        r.trigType = static_cast<int16_t>(t.trigType), r.trigNote = static_cast<int16_t>(t.note);
        r.trigPC = static_cast<int16_t>(t.pc);
        RowContext ctx;
        ctx.cuePC0 = t.pc0;
        const auto rows = eventRows(s, c, ctx);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, t.text);
    }
    r.trigType = 0;
    EXPECT_TRUE(eventRows(s, c, {}).empty());

    // Player names are indexed from 0, so entry 4 belongs to player 5. The name is used only with
    // useWaveNames set; the fade check below gets WAV5 back.
    s.playerNames[4] = "Drums";
    WavEvent& e = wave(c, 5);
    e.title = "kit", e.level = 80;
    RowContext names;
    names.useWaveNames = true;
    EXPECT_EQ(eventRows(s, c, names).at(0).text, "-Drums: kit [, -41.0dB]");
    e.action = 2, e.fadeTime = 5;
    EXPECT_EQ(eventRows(s, c, {}).at(0).text, "-WAV5: {FADE} 5s [-41.0dB]");
}

TEST_F(EventRowsTest, MidiRowsByActionChannelFlagsAndComment) {
    const int16_t c = appendCue(s, "1.00");
    s.channelNamesA[3] = "Keys";
    s.channelNamesB[3] = "Desk";
    struct Case {
        QString action;
        int val1;
        uint8_t port;
        bool notes, pc0;
        // refresh is the text expected with RowContext::refresh set; empty means the same text as
        // build. Only Channel Pressure differs, with Chn Pres against Chn Pr.
        QString build, refresh;
    };
    const QString c3 = MIDIDefinitions::noteName(60);
    // An empty note name would make the expected texts below meaningless, so the test stops here.
    ASSERT_FALSE(c3.isEmpty());
    const Case cases[] = {
        {"Note On", 60, 255, true, false, "-MID: Note On " + c3 + " Keys", ""},
        {"Note On", 60, 255, false, false, "-MID: Note On 60 Keys", ""},
        {"Note Off", 60, 0, true, false, "-MID: Note Off " + c3 + " Desk", ""},
        {"Key Pressure", 61, 255, false, false, "-MID: Key Pr 61 Keys", ""},
        {"Control Change", 7, 255, false, false, "-MID: Cnt Chg 7 Keys", ""},
        {"Pitch Bend", 0, 0, false, false, "-MID: Pitch Desk", ""},
        {"Channel Pressure", 3, 255, false, false, "-MID: Chn Pr Keys", "-MID: Chn Pres Keys"},
        {"Program Change", 5, 255, false, true, "-MID: Prg Chg 5 Keys", ""},
        {"Program Change", 5, 255, false, false, "-MID: Prg Chg 6 Keys", ""},
        {"Program Change", 5, 0, false, true, "-MID: Prg Chg 5 Desk", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.build.toStdString());
        // Dropping the chain head makes midi() start a new chain, so at(0) below is this case's
        // event and not the first case's.
        cue(s, c).midiEvent = 0;
        midi(c, t.action, t.val1, t.port);
        ChannelFlags& f = s.midiChannelFlags[2];
        // The reset also clears what the case before left on the other port. Then only the port in
        // use gets the case's flags: a nonzero port reads the A set, port 0 the B set.
        f = ChannelFlags{};
        (t.port != 0 ? f.notesA : f.notesB) = t.notes;
        (t.port != 0 ? f.pc0A : f.pc0B) = t.pc0;
        EXPECT_EQ(eventRows(s, c, {}).at(0).text, t.build);
        RowContext refresh;
        refresh.refresh = true;
        EXPECT_EQ(eventRows(s, c, refresh).at(0).text, t.refresh.isEmpty() ? t.build : t.refresh);
    }

    // A comment wins over the action; an action without a text keeps the
    // text of the row before (none for the first); a channel without a
    // description shows an empty one; ordinals count from 0.
    cue(s, c).midiEvent = 0;
    midi(c, "Sysex?", 1);
    midi(c, "Note On", 60, 255, "Horn cue");
    midi(c, "Sysex?", 1);
    midi(c, "Pitch Bend", 0).channel = 20;  // no channel of the tables
    const auto rows = eventRows(s, c, {});
    std::vector<Seen> want = {{"", kMidiColour, "", k(EventKind::Midi, 0, c)},
                              {"-MID: Horn cue", kMidiColour, "", k(EventKind::Midi, 1, c)},
                              {"-MID: Horn cue", kMidiColour, "", k(EventKind::Midi, 2, c)},
                              {"-MID: Pitch ", kMidiColour, "", k(EventKind::Midi, 3, c)}};
    EXPECT_EQ(seen(rows), want);
}

TEST_F(EventRowsTest, ShowControlSequenceAndSerialTexts) {
    const int16_t c = appendCue(s, "1.00");
    msc(c, 0, 1, 1).qNumber = "12";
    msc(c, 0, 8, 127);                                // ALL_OFF, no cue number
    msc(c, 1, 1, 1);                                  // machine control Play
    // The sub-frames do not reach the row: 01, 02, 03, 04, 05 shows as {01:02:03:04}.
    MscEvent& locate = msc(c, 1, 11, 1);
    locate.hours = "01", locate.mins = "02", locate.secs = "03", locate.frames = "04", locate.subFrames = "05";
    // Six bytes that open with F0 and close with F7, so the row gives just the length. The next
    // message is as long but ends in F0, which adds the note that it is not sent.
    msc(c, 2, 0, 0).message = fromWindows1252(QByteArray::fromHex("F07D01027FF7"));
    msc(c, 2, 0, 0).message = QString(6, QChar(0xF0));  // no whole message: never sent
    msc(c, 7, 0, 0).message = "ab";                     // a type the editor does not know
    msc(c, 0, 99, 200);                               // command and device outside their lists
    const int16_t row = cue(s, c).seqRow = takeSeqRow(s);
    SeqDirEntry intro;
    intro.title = "Intro";
    s.seqDirectory.push_back(intro);
    const int16_t introSlot = static_cast<int16_t>(s.seqDirectory.size() - 1);
    s.cueSeqPlayers(1, row).action = 2;                                              // Loop, no sequence
    s.cueSeqPlayers(2, row).sequence = introSlot;                                    // Stop wins
    s.cueSeqPlayers(2, row).action = 1;
    s.cueSeqPlayers(3, row).sequence = introSlot;                                    // Play
    s.cueSeqPlayers(4, row).action = 0;                                              // Play, nothing: no row
    // The group holds only index 0, the place the builder fills with a placeholder, so the cue has
    // a serial group yet no serial row.
    SerialEventGroup empty;
    empty.data = {""};
    empty.port = {0};
    s.serialEvents.push_back(empty);
    cue(s, c).serialEvent = static_cast<int16_t>(s.serialEvents.size() - 1);

    QStringList texts;
    for (const EventRow& e : eventRows(s, c, {})) texts << e.text;
    EXPECT_EQ(texts, (QStringList{"-MSC: GO 12 [01]", "-MSC: ALL_OFF [7F]", "-MMC: Play [01]",
                                  "-MMC: Locate {01:02:03:04} [01]", "-SYSEX: 6 bytes",
                                  "-SYSEX: 6 bytes (not sent: not F0..F7)", "-SYSEX: 2 bytes (not sent: not F0..F7)",
                                  "-MSC:  []",
                                  "-SEQ1: ", "-SEQ2: STOP", "-SEQ3: Intro"}));
}

TEST_F(EventRowsTest, KeysStayApartWhereTheirPartsWouldRunTogether) {
    std::set<QString> keys;
    // Without separators, Wave 1 of cue 12 and Wave 11 of cue 2 would both end in 112. The kinds
    // sharing cue 12 must differ by their prefix.
    for (auto [kind, n, c] : {std::tuple{EventKind::Wave, 1, 12}, {EventKind::Wave, 11, 2},
                              {EventKind::ShowControl, 11, 2}, {EventKind::ShowControl, 1, 12},
                              {EventKind::Serial, 1, 12}, {EventKind::Trigger, 0, 12}, {EventKind::Media, 0, 12}}) {
        const QString key = eventKey(kind, n, static_cast<int16_t>(c));
        // Cue rows in the list have keys starting with Q and temporary ones start with temp, so an
        // event key must not begin like either.
        EXPECT_FALSE(key.startsWith('Q') || key.startsWith("temp")) << key.toStdString();
        EXPECT_TRUE(keys.insert(key).second) << key.toStdString();
    }
    EXPECT_EQ(eventKey(EventKind::Wave, 1, 12), "DS|1|12");
    EXPECT_EQ(eventKey(EventKind::Trigger, 0, 12), "TRIG|12");
}

TEST_F(EventRowsTest, TheHeaderACueWithoutEventsAndABrokenChainGiveWhatTheyCan) {
    const int16_t c = appendCue(s, "1.00");
    // Index 0 is the header and 900 was never appended; both give an empty list, like a cue
    // without events.
    EXPECT_TRUE(eventRows(s, 0, {}).empty());
    EXPECT_TRUE(eventRows(s, c, {}).empty());
    EXPECT_TRUE(eventRows(s, 900, {}).empty());
    // A chain that runs in a circle ends; one that leaves its pool stops there.
    midi(c, "Pitch Bend", 0).next = cue(s, c).midiEvent;
    EXPECT_LE(eventRows(s, c, {}).size(), s.midiEvents.size());
    // Detaching the MIDI chain leaves the show-control event as the sole row, so the counts can be
    // exact: the walk ends after that event, and media index 4000 adds nothing.
    cue(s, c).midiEvent = 0;
    msc(c, 2, 0, 0).next = 31000;
    EXPECT_EQ(eventRows(s, c, {}).size(), 1u);
    cue(s, c).mediaEvent = 4000;
    EXPECT_EQ(eventRows(s, c, {}).size(), 1u);
}

}  // namespace
