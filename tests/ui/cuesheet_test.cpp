// The cue sheet: its lines for every kind of event, its number forms, the
// text file and the printed layout of one show, the walk over a damaged
// running order, and the main window's Printer and Text File commands.
#include "core/lifecycle.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/textfile.h"
#include "cues/operatortest.h"
#include "fakes/midicontrol.h"
#include "platform/printing/printsink.h"
#include "support/pdftext.h"
#include "ui/cuesheet.h"
#include "ui/oplog.h"
#include "ui/oplogview.h"
#include "ui/zel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

using namespace zel;
using zel::test::OperatorTest;
using zel::test::pdfText;

namespace {

// A fixed time for the context and for the expected last line, so that the output compared does
// not depend on the clock.
const QDateTime kNow(QDate(2026, 3, 14), QTime(21, 5, 9));

// A cue in the show, with its pieces added by the helpers below.
struct ShowMaker {
    // Held by reference: the helpers write straight into the caller's show, which must outlive the
    // maker.
    Show& s;
    int16_t cue(const QString& number, const QString& description) {
        return test::appendCue(s, number, description);
    }
    CueRecord& at(int16_t slot) { return test::cue(s, slot); }
    // Puts the event in its slot at the end of the cue's chain.
    template <class T>
    static void chain(std::vector<T>& pool, int16_t& head, int16_t slot, T e) {
        // The event is a copy, and whatever link it carried is overwritten, because it becomes the
        // last of the chain.
        e.next = kEndOfChain;
        pool[static_cast<std::size_t>(slot)] = e;
        // The pointer stands on the link to be changed, first the cue's head and then each event's
        // next field, so an empty chain needs no case of its own. Both 0 and kEndOfChain end the
        // walk. With the head at 0, slot 1 goes into the head; slot 2 then passes to event 1,
        // finds kEndOfChain there and replaces it.
        int16_t* link = &head;
        while (*link != 0 && *link != kEndOfChain) link = &pool[static_cast<std::size_t>(*link)].next;
        *link = slot;
    }
    void midi(int16_t q, const MidiEvent& e) {
        // The slot is taken before chain() receives references to the pool and the cue's head, so
        // none of them is held while the show hands out a slot.
        const int16_t slot = takeMidiEventSlot(s);
        chain(s.midiEvents, at(q).midiEvent, slot, e);
    }
    void msc(int16_t q, const MscEvent& e) {
        const int16_t slot = takeMscEventSlot(s);
        chain(s.mscEvents, at(q).mscEvent, slot, e);
    }
    WavEvent& wave(int16_t slot, int player) {
        // Row 0 means the cue has no wave row yet. The first call takes one and later calls reuse
        // it, so all players of a cue share a row, and the returned event can be edited in place.
        if (at(slot).wavRow == 0) at(slot).wavRow = takeWavRow(s);
        return s.wavEvents.edit(player, at(slot).wavRow);
    }
    SeqAssignment& seq(int16_t slot, int player) {
        // Works like the wave rows: one row for each cue, taken at first use, with a column for
        // each player.
        if (at(slot).seqRow == 0) at(slot).seqRow = takeSeqRow(s);
        return s.cueSeqPlayers(player, at(slot).seqRow);
    }
    void media(int16_t slot, const QString& title) {
        // A cue holds a single media slot instead of a chain, so a second call would replace the
        // first title on the cue.
        const int16_t m = takeMediaEventSlot(s);
        s.mediaEvents[static_cast<std::size_t>(m)].title = title;
        at(slot).mediaEvent = m;
    }
    int16_t sequence(const QString& title) {
        SeqDirEntry e;
        e.title = title;
        s.seqDirectory.push_back(e);
        // The index of the entry just added, which is what an assignment stores in its sequence
        // field.
        return static_cast<int16_t>(s.seqDirectory.size() - 1);
    }
};

// The channel counts from 0 and is printed from 1, so channel 0 reads "Channel 1". A comment, when
// given, is printed in place of the description built from the values.
MidiEvent midiEvent(const char* action, int channel, int v1, int v2, bool portA, const QString& comment = {}) {
    MidiEvent e;
    e.action = QString::fromLatin1(action);
    e.channel = static_cast<int16_t>(channel);
    e.val1 = static_cast<int16_t>(v1);
    e.val2 = static_cast<int16_t>(v2);
    // The port is stored as a number: 255 for port A, and 0 for the other one here.
    e.port = portA ? 255 : 0;
    e.comment = comment;
    return e;
}

// The type selects the kind of line: 0 gives MSC, 1 MMC and 2 SYSEX.
MscEvent mscEvent(int type, int command, int device, const QString& q = {}, int bytes = 0) {
    MscEvent e;
    e.eventType = static_cast<int16_t>(type);
    e.command = static_cast<int16_t>(command);
    e.device = static_cast<int16_t>(device);
    e.qNumber = q;
    // Only the length matters to the sheet, which prints the number of bytes, so the message is
    // one character repeated. With the default of 0 it is empty.
    e.message = QString(bytes, QChar(0xF0));
    return e;
}

cuesheet::Context context() {
    cuesheet::Context c;
    c.showPath = QStringLiteral("/shows/Tempest.zel");
    c.cuePC0 = 0;
    // The names are indexed by the channel counted from 0, so a program change on channel 3 prints
    // "List 4".
    for (int n = 1; n <= 16; ++n) c.channelRows << QStringLiteral("List %1").arg(n);
    c.now = kNow;
    return c;
}

// Every case builds one cue in a fresh show and compares the complete list of lines, so a surplus
// line or a wrong order fails as well as a missing one.
TEST(CueSheetTest, EveryKindOfLine) {
    struct Case {
        const char* name;
        std::function<void(ShowMaker&, int16_t)> build;
        QStringList want;
        int cuePC0 = 0;
    };
    // Cases that leave out the last field run with cuePC0 at 0. The one that sets it to 1 has a
    // stored program 0 printed as 1.
    const Case cases[] = {
        {"note trigger", [](ShowMaker& m, int16_t q) { m.at(q).trigType = 1, m.at(q).trigNote = 64; },
         {"Trig: Note ON [64]"}},
        {"program trigger with cuePC0", [](ShowMaker& m, int16_t q) { m.at(q).trigType = 2, m.at(q).trigPC = 0; },
         {"Trig: MIDI PC [1]"}, 1},
        {"timecode trigger",
         [](ShowMaker& m, int16_t q) {
             CueRecord& c = m.at(q);
             c.trigType = 3, c.mtcHours = 1, c.mtcMins = 2, c.mtcSecs = 3, c.mtcFrames = 4;
         },
         {"Trig: MTC [01:02:03:04]"}},
        {"media", [](ShowMaker& m, int16_t q) { m.media(q, "Thunder"); }, {"MP: Thunder"}},
        {"waves, by player",
         [](ShowMaker& m, int16_t q) {
             // Action 1 prints STOP, 2 FADE with its time, 3 PAUSE and 4 RESUME. Players the case
             // never touches get no line, and the lines come out by player number up to 16.
             m.wave(q, 1).action = 2, m.wave(q, 1).fadeTime = 5;
             m.wave(q, 2).action = 0;  // no file, Play: no line
             m.wave(q, 3).action = 1;
             m.wave(q, 4).title = "rain.wav";
             m.wave(q, 5).action = 3;
             m.wave(q, 6).action = 4;
             m.wave(q, 16).action = 2, m.wave(q, 16).fadeTime = 120;
         },
         {"WAV1: FADE 05.0s", "WAV3: STOP", "WAV4: rain.wav", "WAV5: PAUSE", "WAV6: RESUME", "WAV16: FADE 120.0s"}},
        {"MIDI, in chain order",
         [](ShowMaker& m, int16_t q) {
             // The same note three times, printed three ways: by its comment, by its name C3, and
             // as the bare number 60.
             m.midi(q, midiEvent("Note On", 0, 60, 100, true, "Thunder sheet"));
             m.midi(q, midiEvent("Note On", 0, 60, 100, true));
             // Switches note names off for channel 0 on port B alone. The lines are made after the
             // whole case is built, yet the port A notes on this channel keep their names: 60 is
             // C3, 61 C#3 and 62 D3.
             m.s.midiChannelFlags[0].notesB = false;
             m.midi(q, midiEvent("Note On", 0, 60, 100, false));
             m.midi(q, midiEvent("Note Off", 0, 61, 0, true));
             m.midi(q, midiEvent("Control Change", 1, 7, 90, false));
             m.midi(q, midiEvent("Pitch Bend", 2, 0, 64, true));
             m.midi(q, midiEvent("Channel Pressure", 2, 5, 6, true));
             m.midi(q, midiEvent("Key Pressure", 0, 62, 33, true));
         },
         {"MID: Thunder sheet", "MID: Note On C3 Vel: 100 Channel 1", "MID: Note On 60 Vel: 100 Channel 1",
          "MID: Note Off C#3 Channel 1", "MID: Control Change 7 90 Channel 2", "MID: Pitch Bend 0 64 Channel 3",
          "MID: Chn Pressure 5 6 Channel 3", "MID: Key Pressure D3 33 Channel 1"}},
        {"program changes name their channel from the MIDI Command window's list",
         [](ShowMaker& m, int16_t q) {
             // The numbering from 0 is set for port A only, so the same stored program 5 prints as
             // 6 for the first event and as 5 for the second.
             m.s.midiChannelFlags[3].pc0A = true;
             m.midi(q, midiEvent("Program Change", 3, 5, 0, false));
             m.midi(q, midiEvent("Program Change", 3, 5, 0, true));
         },
         {"MID: Prg Chg 6 List 4", "MID: Prg Chg 5 List 4"}},
        {"show control",
         [](ShowMaker& m, int16_t q) {
             // The device prints as two hexadecimal digits, 1 as 01 and 127 as 7F. An empty cue
             // number is left out together with its space.
             m.msc(q, mscEvent(0, 1, 1, "12"));
             m.msc(q, mscEvent(0, 1, 1));
             m.msc(q, mscEvent(1, 11, 127));
             m.msc(q, mscEvent(2, 0, 0, {}, 6));
         },
         {"MSC: GO 12 [01]", "MSC: GO [01]", "MMC: Locate [7F]", "SYSEX: 6 bytes"}},
        {"sequences",
         [](ShowMaker& m, int16_t q) {
             // Player 2 is stopped and prints STOP without a title, while actions 0 and 2 print
             // the sequence's title. Player 3 is not used and gives no line.
             const int16_t song = m.sequence("Storm loop");
             m.seq(q, 1).sequence = song, m.seq(q, 1).action = 0;
             m.seq(q, 2).action = 1;
             m.seq(q, 4).sequence = song, m.seq(q, 4).action = 2;
         },
         {"SEQ1: Storm loop", "SEQ2: STOP", "SEQ4: Storm loop"}},
    };
    for (const Case& c : cases) {
        Show s;
        ShowMaker m{s};
        const int16_t q = m.cue("1.00", "One");
        c.build(m, q);
        cuesheet::Context ctx = context();
        ctx.cuePC0 = c.cuePC0;
        EXPECT_EQ(cuesheet::cueLines(s, s.cueList[static_cast<std::size_t>(q)], ctx), c.want) << c.name;
    }
}

TEST(CueSheetTest, NumberForms) {
    // Link times drop trailing zeros, so 5 has no decimals and 2.5 has one, and they are not
    // padded in front.
    const std::pair<float, const char*> links[] = {{5, "5s"}, {2.5f, "2.5s"}, {0, "0s"}, {0.1f, "0.1s"},
                                                   {1234.5f, "1234.5s"}, {-1.25f, "-1.25s"}};
    for (const auto& [v, want] : links) EXPECT_EQ(cuesheet::linkTimeText(v), want) << v;
    // Fade times have one decimal and at least two digits before the point, the sign not counted.
    // Rounding comes before padding: 9.96 becomes 10.0, and 0.05 becomes 00.1.
    const std::pair<float, const char*> fades[] = {{5, "05.0"},  {12.5f, "12.5"}, {120, "120.0"},
                                                   {0, "00.0"},  {0.05f, "00.1"}, {9.96f, "10.0"},
                                                   {-3, "-03.0"}};
    for (const auto& [v, want] : fades) EXPECT_EQ(cuesheet::fadeTimeText(v), want) << v;

    // The link time takes the operator's decimal separator.
    const QLocale before;
    // The default locale belongs to the whole process, so it must be put back below or later tests
    // would print decimal commas. The checks in between do not stop the test, so the restoring
    // line is reached even when one fails.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(cuesheet::linkTimeText(2.5f), "2,5s");
    EXPECT_EQ(cuesheet::linkTimeText(12345), "12345s") << "no group separator";
    QLocale::setDefault(before);
}

// A small show with a link to a cue, a timed link to the next one, a cue
// marked Jump Over and one with a character outside ASCII.
void fillFixtureShow(Show& s) {
    ShowMaker m{s};
    // A new show already has slot 0, the cue listed as 0.00, so it only needs a description.
    s.cueList[0].description = "Top of show";
    const int16_t one = m.cue("1.00", "Overture");
    const int16_t two = m.cue("2.00", "Storm");
    const int16_t three = m.cue("3.00", "Caf\u00e9 scene");
    // Links are stored as slots. Cue 1.00 names its target, so a time of 0 is still printed, while
    // cue 2.00 has only a time and is shown as going to the next cue. Jump Over leaves no mark in
    // either expected output.
    m.at(one).linkTo = three;
    m.at(one).linkTime = 0;
    m.at(two).linkTime = 12.5f;
    m.at(two).jumpOver = true;
    m.wave(two, 1).action = 2, m.wave(two, 1).fadeTime = 5;
    m.midi(two, midiEvent("Note On", 0, 60, 100, true));
    m.at(three).trigType = 1, m.at(three).trigNote = 64;
}

TEST(CueSheetTest, TheTextFileOfAShowByteForByte) {
    Show s;
    fillFixtureShow(s);
    QTemporaryDir dir;
    const QString path = dir.filePath("cuelist");
    // In this encoding the accented letter is the single byte E9, which the expected text spells
    // out. The file is read back without text translation, so the line ends are compared too.
    ASSERT_TRUE(writeWindows1252File(path, cuesheet::text(s, context())));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The rules are 68 and 77 characters long. The last line comes from the same function and time
    // as the sheet's own, so its wording is not pinned down here.
    const QByteArray want = "Zel Show Control: Cuelist View for /shows/Tempest.zel\r\n" + QByteArray(68, '=') +
                            "\r\n"
                            "\r\n"
                            "0.00\tTop of show\r\n"
                            "1.00\tOverture\r\n"
                            "\tLink to: 3.00\t0s\r\n"
                            "2.00\tStorm\r\n"
                            "\tNext\t12.5s\r\n"
                            "\tWAV1: FADE 05.0s\r\n"
                            "\tMID: Note On C3 Vel: 100 Channel 1\r\n"
                            "3.00\tCaf\xe9 scene\r\n"
                            "\tTrig: Note ON [64]\r\n"
                            "\r\n" +
                            QByteArray(77, '_') + "\r\n" + generatedLine(kNow).toLatin1() + "\r\n";
    EXPECT_EQ(f.readAll(), want);
}

TEST(CueSheetTest, ThePrintedLayout) {
    Show s;
    fillFixtureShow(s);
    RecordingPrintSink sink;
    cuesheet::print(sink, s, context());
    EXPECT_TRUE(sink.ended);
    // One entry for each printed line, with its pieces joined by tabs. Unlike the text file, a
    // link sits on the cue's own line without "Link to:", and the closing rule is 60 characters
    // long.
    const std::vector<QString> want = {"",
                                       "Zel Show Control: Cuelist View for /shows/Tempest.zel",
                                       "",
                                       "0.00\tTop of show",
                                       "1.00\tOverture\t3.00\t0s",
                                       "2.00\tStorm\tNext\t12.5s",
                                       "WAV1: FADE 05.0s",
                                       "MID: Note On C3 Vel: 100 Channel 1",
                                       "3.00\tCaf\u00e9 scene",
                                       "Trig: Note ON [64]",
                                       "",
                                       QString(60, '_'),
                                       generatedLine(kNow)};
    EXPECT_EQ(sink.texts(), want);
    const auto& heading = sink.lines[1][0];
    EXPECT_TRUE(heading.bold && heading.underline && heading.points == 10);
    // The cue line: bold pieces at their columns; event lines plain, indented.
    std::vector<int> xs;
    for (const auto& piece : sink.lines[4]) {
        xs.push_back(piece.x);
        EXPECT_TRUE(piece.bold && !piece.underline) << piece.text.toStdString();
    }
    EXPECT_EQ(xs, (std::vector<int>{0, 1000, 6500, 7500}));
    EXPECT_EQ(sink.lines[6][0].x, 1000);
    EXPECT_FALSE(sink.lines[6][0].bold);
    // The last two lines, the rule and the time of making, are in smaller type than the heading.
    EXPECT_EQ(sink.lines[11][0].points, 8);
    EXPECT_EQ(sink.lines[12][0].points, 8);
}

// A heading too wide for the page wraps its path after folder separators
// (a folder wider than a line is cut at the edge), every line within the
// page, bold and underlined, and the file name whole on the last line.
TEST(CueSheetTest, ALongShowPathWrapsInsideThePageAndKeepsTheFileName) {
    // These are 35 characters, which leaves 25 of the 60 for the path on the first line.
    // "/home/stage/Productions/" takes 24 and stays, and the next folder starts a new line.
    const QString heading = "Zel Show Control: Cuelist View for ";
    // Ten characters wider than a line: 60 fill a line of their own, and the other 10 go on the
    // next line with the file name.
    const QString longFolder = QString(70, 'f');
    struct Case {
        const char* name;
        QString path;
        QStringList lines;
    };
    // The page holds 60 characters of the heading's font.
    const Case cases[] = {
        {"fits", "/shows/Tempest.zel", {heading + "/shows/Tempest.zel"}},
        {"wraps at folders",
         "/home/stage/Productions/Spring season 2027/The Tempest/Technical/Sound/Tempest final sound.zel",
         {heading + "/home/stage/Productions/", "Spring season 2027/The Tempest/Technical/Sound/",
          "Tempest final sound.zel"}},
        {"a folder wider than the page",
         "/home/" + longFolder + "/Tempest.zel",
         {heading + "/home/", longFolder.left(60), longFolder.mid(60) + "/Tempest.zel"}},
        {"Windows separators", "C:\\Shows\\Spring season\\Tempest\\Tempest final revised.zel",
         {heading + "C:\\Shows\\Spring season\\", "Tempest\\Tempest final revised.zel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show s;
        RecordingPrintSink sink;
        sink.pageWidth = 60 * 100;  // 10 points: 100 twips a character
        cuesheet::Context ctx = context();
        ctx.showPath = c.path;
        cuesheet::print(sink, s, ctx);
        const auto n = static_cast<std::size_t>(c.lines.size());
        // The blank line above, the n heading lines and the blank line below take n + 2 entries.
        // Asking for more means the cues follow, and it keeps the indexes used below within range.
        ASSERT_GT(sink.lines.size(), n + 2);
        QStringList printed;
        for (std::size_t i = 1; i <= n; ++i) {
            ASSERT_EQ(sink.lines[i].size(), 1u);
            const auto& piece = sink.lines[i][0];
            EXPECT_TRUE(piece.bold && piece.underline);
            EXPECT_LE(piece.text.size(), 60) << piece.text.toStdString();
            printed << piece.text;
        }
        EXPECT_EQ(printed, c.lines);
        EXPECT_TRUE(sink.lines[n + 1].empty());  // then the blank line before the cues
    }
}

TEST(CueSheetTest, TheWalkListsTheRunningOrderAndStopsWhereItBreaks) {
    struct Case {
        const char* name;
        std::function<void(Show&)> damage;
        QStringList numbers;
    };
    // A link back to a cue already listed ends the walk, so no cue appears twice. A next slot
    // outside the list ends it after the last good cue, so 3.00 is lost, and an empty show still
    // lists slot 0.
    const Case cases[] = {
        {"empty show", [](Show& s) { s = Show(); }, {"0.00"}},
        {"whole", [](Show&) {}, {"0.00", "1.00", "2.00", "3.00"}},
        {"loops back", [](Show& s) { s.cueList[3].nextCue = 1; }, {"0.00", "1.00", "2.00", "3.00"}},
        {"next outside the list", [](Show& s) { s.cueList[2].nextCue = 40; }, {"0.00", "1.00", "2.00"}},
    };
    for (const Case& c : cases) {
        Show s;
        ShowMaker m{s};
        for (int i = 1; i <= 3; ++i) m.cue(QString("%1.00").arg(i), "x");
        // Done after the cues are linked, since the damage overwrites links made while they were
        // appended.
        c.damage(s);
        QStringList numbers;
        for (const cuesheet::CueEntry& e : cuesheet::walk(s, context())) numbers << e.number;
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }
    // A link target outside the list is a failure of the listing.
    Show s;
    ShowMaker m{s};
    m.at(m.cue("1.00", "x")).linkTo = 77;
    // A broken running order only shortens the list, but a missing link target throws. The text
    // file command turns such a failure into its error box, as a test further down shows.
    EXPECT_THROW(cuesheet::walk(s, context()), std::out_of_range);
}

// Runs the real menu and toolbar commands on a loaded show of two cues, with a temporary folder
// for all output.
class CueSheetCommandTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        load(2);
        // Only the path is set and no file is written, so the folder is still empty when a test
        // starts.
        show().showPath = dir.filePath("Tempest.zel");
        // Gives the fake MIDI control the same channel names the sheet tests use.
        fakes.of<IMIDIControl>().rows = context().channelRows;
        main()->setShowMenus();
    }
    Zel* main() { return reg().main<Zel>(); }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // The marker keeps a missing file from being taken for an empty one in a comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A new folder for each test, deleted with its contents when the fixture goes.
    QTemporaryDir dir;
};

TEST_F(CueSheetCommandTest, PrintingToAPdfAndAFailureMidway) {
    const QString pdf = dir.filePath("sheet.pdf");
    // The program's own printer writes a PDF file instead, so the whole print command runs without
    // a device and its result can be read back.
    programPrinter().setOutputFormat(QPrinter::PdfFormat);
    programPrinter().setOutputFileName(pdf);
    show().cueList[2].linkTime = 2.5f;

    // The answer stands for the print dialog being cancelled. The dialog is still recorded, which
    // the checks on the last record rely on.
    prompter().printAnswers = {false};
    main()->action(Cmd::mnuPrint)->trigger();
    EXPECT_FALSE(QFile::exists(pdf)) << "cancelled: nothing printed";
    ASSERT_FALSE(prompter().records.empty());
    EXPECT_EQ(prompter().records.back().kind, "print");
    EXPECT_EQ(prompter().records.back().title, "Print Zel Cuelist");
    EXPECT_TRUE(prompter().boxes().empty());

    prompter().printAnswers = {true};
    // The toolbar button this time, where the cancelled run used the menu item, so both ways in
    // are covered.
    main()->action(Cmd::tbPrintCueSheet)->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString printed = pdfText(pdf);
    for (const QString& want : {QString("Zel Show Control: Cuelist View for ") + show().showPath,
                                QString("Cue 1"), QString("Next"), QString("2.5s"),
                                QString("Generated by Quorrin Zel Show Control on")})
        EXPECT_TRUE(printed.contains(want)) << want.toStdString() << "\n" << printed.toStdString();
    EXPECT_TRUE(prompter().boxes().empty());

    // A printer that fails midway: the job is dropped, then the box.
    RecordingPrintSink failing;
    // The sink gives up partway through the listing, when some lines have already been printed.
    failing.failAfter = 5;
    // Called while the box is open, which is the one moment that shows the order: the job has to
    // be dropped before the operator is told.
    prompter().whileOpen = [&](const PromptRecord&) { EXPECT_TRUE(failing.aborted) << "aborted before the box"; };
    main()->printCueSheet(failing);
    // The callback refers to the local sink, so it must not stay behind once the test has ended.
    prompter().whileOpen = nullptr;
    EXPECT_FALSE(failing.ended);
    EXPECT_TRUE(failing.aborted);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text,
              "There has been an error trying to print cuelist. Try to select a different print destination!");
    EXPECT_EQ(prompter().boxes()[0].title, "Print Cuelist");
    EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Critical);
}

// On paper, a show kept deep in folders: the heading wraps inside the page
// and the file name is printed whole.
TEST_F(CueSheetCommandTest, ALongShowPathStaysOnThePrintedPage) {
    const QString pdf = dir.filePath("sheet.pdf");
    programPrinter().setOutputFormat(QPrinter::PdfFormat);
    programPrinter().setOutputFileName(pdf);
    const QString folder = "/home/stage/Productions/Spring season 2027/The Tempest/Technical rehearsals/Sound/";
    show().showPath = folder + "Tempest final sound.zel";
    prompter().printAnswers = {true};
    main()->action(Cmd::mnuPrint)->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_TRUE(prompter().boxes().empty());

    // Every word of the page, where it lies.
    QProcess boxes;
    // With -bbox the tool lists every word with its coordinates, and "-" sends that to standard
    // output. It must be installed where the test runs, or the wait below fails.
    boxes.start("pdftotext", {"-bbox", pdf, "-"});
    ASSERT_TRUE(boxes.waitForFinished(10000));
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    // The patterns contain a bracket followed by a quote, which would end a plain raw string,
    // hence the "re" delimiter.
    const QRegularExpression page(R"re(<page width="([\d.]+)")re");
    const QRegularExpressionMatch pm = page.match(html);
    ASSERT_TRUE(pm.hasMatch()) << html.toStdString();
    const double pageWidth = pm.captured(1).toDouble();
    const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    QStringList words;
    for (const QRegularExpressionMatch& m : word.globalMatch(html)) {
        words << m.captured(3);
        // The second capture is the word's right edge, in the same units as the page width. A
        // heading that did not wrap would run past it.
        EXPECT_LE(m.captured(2).toDouble(), pageWidth) << m.captured(3).toStdString();
    }
    // In compatibility form: the font's ligatures read as their letters.
    const QString printed = words.join(' ').normalized(QString::NormalizationForm_KC);
    // The words are joined by single spaces, so the name is found only if its three words were
    // printed whole and in order.
    EXPECT_TRUE(printed.contains("Tempest final sound.zel")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("rehearsals/Sound/")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Cuelist View for /home/stage/")) << printed.toStdString();
}

// The sheet is made from the show, not from the list on screen: the
// expanded view the operator had is still there once it is printed.
TEST_F(CueSheetCommandTest, PrintingKeepsTheExpandedView) {
    programPrinter().setOutputFormat(QPrinter::PdfFormat);
    programPrinter().setOutputFileName(dir.filePath("sheet.pdf"));
    main()->show();
    reg().showWindow(WindowId::clist);
    bool toggle = true;
    list->changeQView(toggle);
    // Asserted before printing, because the checks after it mean something only if the view really
    // was expanded.
    ASSERT_TRUE(settings().expandedView);
    prompter().printAnswers = {true};
    main()->action(Cmd::mnuPrint)->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath("sheet.pdf")));
    // The setting, the window title and the menu tick are checked separately, as each could be
    // changed without the others.
    EXPECT_TRUE(settings().expandedView);
    EXPECT_EQ(list->windowTitle(), "Cuelist (Expanded)");
    EXPECT_TRUE(main()->action(Cmd::mnuQExpand)->isChecked());
}

TEST_F(CueSheetCommandTest, TheTextFileReplacesAChosenFileWithoutAskingButNeverTheShow) {
    const QString path = dir.filePath("cuelist.txt");
    // Clears the prompter first, so the boxes and records checked after a call belong to that
    // export alone. No call below passes answers, because a question would itself be a failure.
    auto exportTo = [&](const QString& chosen, std::deque<MsgAnswer> answers = {}) {
        prompter().clear();
        prompter().textAnswers = {chosen};
        prompter().msgAnswers = std::move(answers);
        main()->action(Cmd::mnuPrintText)->trigger();
    };

    // Cancelled: nothing written, nothing said.
    prompter().textAnswers = {std::nullopt};
    // The empty answer queued above is the file dialog being cancelled.
    main()->action(Cmd::mnuPrintText)->trigger();
    ASSERT_EQ(prompter().records.size(), 1u);
    EXPECT_EQ(prompter().records[0].title, "Save Cuelist As...");
    EXPECT_EQ(prompter().records[0].text, "Text Files (*.txt)");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A new file: no question.
    exportTo(path);
    EXPECT_TRUE(prompter().boxes().empty());
    // Kept for comparison with the sheet that later replaces the old file.
    const QByteArray sheet = read(path);
    EXPECT_TRUE(sheet.startsWith("Zel Show Control: Cuelist View for " + show().showPath.toLatin1() + "\r\n"));
    EXPECT_TRUE(sheet.contains("\r\n1.00\tCue 1\r\n"));

    // An existing file is replaced with no question, neither the program's
    // nor the file dialog's.
    write(path, "old sheet");
    exportTo(path);
    EXPECT_TRUE(prompter().boxes().empty());
    // The same sheet; only its last line, the time it was made to the
    // second, may have moved on between the two.
    const auto beforeTimeMade = [](const QByteArray& s) { return s.left(s.lastIndexOf("\r\n", s.size() - 3)); };
    // The sheet ends in a line break. The search starts three bytes before the end to pass over
    // it, and so finds the break in front of the last line, where the comparison is cut.
    const QByteArray again = read(path);
    EXPECT_EQ(beforeTimeMade(again), beforeTimeMade(sheet));
    EXPECT_TRUE(again.mid(beforeTimeMade(again).size()).startsWith("\r\nGenerated by ")) << again.toStdString();
    ASSERT_EQ(prompter().records.size(), 1u);
    // The file dialog must be told not to ask about overwriting, since its own question would not
    // show up among the program's boxes.
    EXPECT_FALSE(prompter().records[0].confirmOverwrite);

    // The open show and its backup are refused, whatever the spelling of the path.
    write(show().showPath, "SHOW");
    // Both files get contents that are easy to recognise, so the reads after the loop prove that
    // neither was touched.
    write(backupPathOf(show().showPath), "BACKUP");
    // The second path names the same file through "/./", so comparing the paths as plain text
    // would let it through.
    for (const QString& target : {show().showPath, dir.path() + "/./Tempest.zel", backupPathOf(show().showPath)}) {
        exportTo(target);
        ASSERT_EQ(prompter().boxes().size(), 1u) << target.toStdString();
        EXPECT_EQ(prompter().boxes()[0].text, "The cue sheet cannot replace the open show file.");
        EXPECT_EQ(prompter().boxes()[0].title, "Print Cuelist");
    }
    EXPECT_EQ(read(show().showPath), "SHOW");
    EXPECT_EQ(read(backupPathOf(show().showPath)), "BACKUP");

    // A listing that fails leaves the old file whole, then the box.
    write(path, "old sheet");
    // Slot 77 does not exist, so making the listing throws. The old sheet survives only if that
    // happens before the file is replaced.
    show().cueList[1].linkTo = 77;
    exportTo(path);
    EXPECT_EQ(read(path), "old sheet");
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text,
              "There has been an error trying to print cuelist. Try to select a different file location");
    EXPECT_EQ(prompter().boxes()[0].title, "Print Cuelist");
    EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Critical);
    // Taken back before the last export, which would otherwise fail because of the link and show a
    // box with the same title, hiding what the missing folder does.
    show().cueList[1].linkTo = 0;

    // A folder that is not there: the box, nothing written.
    exportTo(dir.filePath("gone/cuelist.txt"));
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, "Print Cuelist");
    // The missing folder is not created on the way, and no file appears in it.
    EXPECT_FALSE(QFile::exists(dir.filePath("gone/cuelist.txt")));
}

}  // namespace
