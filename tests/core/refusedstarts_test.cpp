// The one notice that names what a server that stood still held back and
// the program did not play or send late.
#include "core/refusedstarts.h"
#include "core/show.h"
#include "support/zeltest.h"

#include <QCoreApplication>

using namespace zel;
using zel::test::ZelTest;

namespace {

using RefusedStarts = ZelTest;

// Whoever reports, sound or MIDI, one notice stands and names them all, each
// once, in the order reported, a sound that found no device apart from one
// its server held back; the wave players' own wording stays as it was where
// only sounds are named. Once the operator has seen it, the next report
// starts a new list.
TEST_F(RefusedStarts, OneNoticeNamesEveryRefusedStartOfEveryOwner) {
    const QString sounds2 = QStringLiteral(
        "Cue 1.00, the line-up tone: their sounds could not start in time: the sound server ran no cycles for 2 s. They "
        "were not played late; their players are stopped.");
    struct Case {
        const char* what;
        std::vector<std::pair<char, QString>> reports;  // (what: 's' sound, 'd' sound without a device, 'l' sound whose device went, 'm' MIDI; name)
        QString text;
    };
    const Case cases[] = {
        {"one sound",
         {{'s', "Cue 1.00"}},
         "Cue 1.00: its sound could not start in time: the sound server ran no cycles for 2 s. It was not played late; "
         "its player is stopped."},
        {"two sounds in one turn, one of them twice",
         {{'s', "the line-up tone"}, {'s', "Cue 1.00"}, {'s', "the line-up tone"}},
         "the line-up tone, Cue 1.00: their sounds could not start in time: the sound server ran no cycles for 2 s. "
         "They were not played late; their players are stopped."},
        {"one MIDI cue",
         {{'m', "Cue 3.00"}},
         "Cue 3.00: its MIDI message could not be sent in time: the MIDI server ran no cycles for 2 s. It was not sent "
         "late."},
        {"sounds and MIDI cues",
         {{'m', "Cue 3.00"}, {'s', "Cue 1.00"}, {'m', "Cue 4.00"}, {'s', "the line-up tone"}},
         sounds2 + " Cue 3.00, Cue 4.00: their MIDI messages could not be sent in time: the MIDI server ran no cycles "
                   "for 2 s. They were not sent late."},
        {"ten sounds: six named, the rest counted",
         {{'s', "Cue 1.00"}, {'s', "Cue 2.00"}, {'s', "Cue 3.00"}, {'s', "Cue 4.00"}, {'s', "Cue 5.00"},
          {'s', "Cue 6.00"}, {'s', "Cue 7.00"}, {'s', "Cue 8.00"}, {'s', "Cue 9.00"}, {'s', "Cue 10.00"}},
         "Cue 1.00, Cue 2.00, Cue 3.00, Cue 4.00, Cue 5.00, Cue 6.00 and 4 more: their sounds could not start in time: "
         "the sound server ran no cycles for 2 s. They were not played late; their players are stopped."},
        {"one sound without a device",
         {{'d', "Cue 5.00"}},
         "Cue 5.00: its sound could not start: there was no sound device to play it on (the sound server did not "
         "answer, or had no output). It was not played; its player is stopped."},
        {"sounds held back, sounds without a device and MIDI",
         {{'d', "Cue 5.00"}, {'s', "Cue 1.00"}, {'m', "Cue 3.00"}, {'d', "Cue 6.00"}},
         "Cue 1.00: its sound could not start in time: the sound server ran no cycles for 2 s. It was not played late; "
         "its player is stopped. Cue 5.00, Cue 6.00: their sounds could not start: there was no sound device to play "
         "them on (the sound server did not answer, or had no output). They were not played; their players are "
         "stopped. Cue 3.00: its MIDI message could not be sent in time: the MIDI server ran no cycles for 2 s. It "
         "was not sent late."},
        {"one sound whose device went",
         {{'l', "the CD player (track 03)"}},
         "the CD player (track 03): its sound stopped: its sound device went while it played (the sound server "
         "stopped or dropped the program). It is not played on later; its player is stopped."},
        {"sounds whose device went beside sounds without one",
         {{'l', "Cue 2.00"}, {'d', "Cue 5.00"}, {'l', "Cue 9.00"}},
         "Cue 5.00: its sound could not start: there was no sound device to play it on (the sound server did not "
         "answer, or had no output). It was not played; its player is stopped. Cue 2.00, Cue 9.00: their sounds "
         "stopped: their sound device went while they played (the sound server stopped or dropped the program). They "
         "are not played on later; their players are stopped."},
    };
    const QString key = QString::fromLatin1(refusedStarts::kNoticeKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [what, name] : c.reports) {
            if (what == 'm') refusedStarts::midiDropped(name);
            else if (what == 'd') refusedStarts::soundWithoutDevice(name);
            else if (what == 'l') refusedStarts::soundLost(name);
            else refusedStarts::soundRefused(name);
            // Some reports come in one turn of the event loop, some in turns of their own.
            if (name.startsWith(u'C')) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const auto notices = prompter().standingNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].title, "Sound and MIDI");
        EXPECT_EQ(notices[0].text, c.text);
        prompter().noticeSeen(key);
    }
    EXPECT_EQ(prompter().notices().size(), std::size(cases));
}

TEST_F(RefusedStarts, ACueIsNamedByItsNumberAndDescription) {
    Show& s = show();
    const int16_t a = takeCueSlot(s), b = takeCueSlot(s);
    cueAt(s, a).cueNumber = "7.50";
    cueAt(s, a).description = "Thunder";
    cueAt(s, b).cueNumber = "8";
    EXPECT_EQ(refusedStarts::cueName(a), "Cue 7.50 (\"Thunder\")");
    EXPECT_EQ(refusedStarts::cueName(b), "Cue 8");
}

}  // namespace
