// What the events of a fired cue put on the output ports.
#include "midicontroltest.h"
#include "platform/midi/fakemidi.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <algorithm>

using namespace zel;
using namespace zel::test;

namespace {

using MidiSendTest = MidiControlTest;

struct SendCase {
    const char* what;
    MidiEvent event;
    bool sendCC;
    int mixerPC;
    QStringList expected;
};

TEST_F(MidiSendTest, EachEventSendsItsMessageWithTheBankSelectWhereDue) {
    const SendCase cases[] = {
        {"note off drops the velocity", midiEvent("Note Off", 0, 60, 99), false, 16, {"MIDISendNow(128,60,0,A)"}},
        {"note on, port B", midiEvent("Note On", 2, 60, 100, 0), false, 16, {"MIDISendNow(146,60,100,B)"}},
        {"key pressure", midiEvent("Key Pressure", 15, 61, 40), false, 16, {"MIDISendNow(175,61,40,A)"}},
        {"control change, any port byte but 0 is A", midiEvent("Control Change", 1, 7, 90, 1), false, 16,
         {"MIDISendNow(177,7,90,A)"}},
        {"channel pressure sends val2", midiEvent("Channel Pressure", 3, 20, 30), false, 16,
         {"MIDISendNow(211,20,30,A)"}},
        {"pitch bend", midiEvent("Pitch Bend", 4, 0, 64), false, 16, {"MIDISendNow(228,0,64,A)"}},
        {"program change below 128", programChange(0, 5), false, 16, {"MIDISendNow(192,5,0,A)"}},
        {"mixer channel: bank 0 first", programChange(0, 5), true, 1,
         {"MIDISendNow(176,0,0,A)", "MIDISendNow(192,5,0,A)"}},
        {"another channel: no bank select", programChange(1, 5), true, 1, {"MIDISendNow(193,5,0,A)"}},
        {"sendCC off: no bank select", programChange(0, 200), false, 1, {"MIDISendNow(192,72,0,A)"}},
        {"mixer channel on the other port than mixerPort", programChange(0, 5, 0), true, 1,
         {"MIDISendNow(176,0,0,B)", "MIDISendNow(192,5,0,B)"}},
        {"127", programChange(0, 127), true, 1, {"MIDISendNow(176,0,0,A)", "MIDISendNow(192,127,0,A)"}},
        {"128", programChange(0, 128), true, 1, {"MIDISendNow(176,0,1,A)", "MIDISendNow(192,0,0,A)"}},
        {"253", programChange(0, 253), true, 1, {"MIDISendNow(176,0,1,A)", "MIDISendNow(192,125,0,A)"}},
        {"255", programChange(0, 255), true, 1, {"MIDISendNow(176,0,2,A)", "MIDISendNow(192,0,0,A)"}},
        {"380", programChange(0, 380), true, 1, {"MIDISendNow(176,0,2,A)", "MIDISendNow(192,125,0,A)"}},
        {"761", programChange(0, 761), true, 1, {"MIDISendNow(176,0,5,A)", "MIDISendNow(192,125,0,A)"}},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.what);
        settings().sendCC = c.sendCC;
        settings().mixerPC = static_cast<int16_t>(c.mixerPC);
        calls().clear();
        fire(cueWith("1.00", {c.event}));
        EXPECT_EQ(sends(), c.expected);
    }
}

// The multiples of 127 from 254 on split into a bank and program -1, no
// data byte: nothing at all goes out for them, on the mixer channel or not.
TEST_F(MidiSendTest, ProgramValuesWithoutAProgramSendNothing) {
    settings().sendCC = true;
    settings().mixerPC = 1;
    for (int value : {254, 381, 508, 635, 762}) {
        SCOPED_TRACE(value);
        calls().clear();
        fire(cueWith("1.00", {programChange(0, value), programChange(1, value), programChange(0, value + 1)}));
        EXPECT_EQ(sends(), (QStringList{QString("MIDISendNow(176,0,%1,A)").arg((value + 1) / 127),
                                        QString("MIDISendNow(192,0,0,A)")}));
    }
}

TEST_F(MidiSendTest, ACueSendsItsEventsInChainOrderEachOnItsPortThenRefreshesTheList) {
    int refreshed = 0;
    QObject::connect(&engine(), &MIDIControlEngine::eventListChanged, [&] { ++refreshed; });
    const int16_t c = cueWith("1.00", {midiEvent("Note On", 0, 60, 100, 0), midiEvent("Control Change", 9, 7, 1),
                                       midiEvent("Note Off", 0, 60, 0, 0)});
    const int16_t silent = cueWith("2.00");
    fire(c);
    EXPECT_EQ(sends(), (QStringList{"MIDISendNow(144,60,100,B)", "MIDISendNow(185,7,1,A)", "MIDISendNow(128,60,0,B)"}));
    EXPECT_EQ(refreshed, 1);

    calls().clear();
    // Handed in while the first cue is still selected: only the handed cue counts.
    engine().CueMIDI(silent);
    EXPECT_TRUE(sends().isEmpty());
    EXPECT_EQ(refreshed, 2) << "a cue without events still refreshes the list";
}

// A failing event is passed over and logged; the others still go out.
TEST_F(MidiSendTest, AFailingEventNeverStopsTheRestOfTheCue) {
    const int16_t c = cueWith("1.00", {midiEvent("Note On", 0, 60, 100), midiEvent("Aftertouch", 0, 1, 2),
                                       midiEvent("Note On", 0, 62, 100)});
    expectSkipped(1);
    fire(c);
    EXPECT_EQ(sends(), (QStringList{"MIDISendNow(144,60,100,A)", "MIDISendNow(144,62,100,A)"}));

    // Ports that refuse every send: each event is tried and passed over.
    calls().clear();
    fakes.of<Imidiout>().failOn = {"MIDISendNow"};
    expectSkipped(1 + 3);
    fire(c);
    EXPECT_EQ(log().skips().size(), 4u);
}

TEST_F(MidiSendTest, BankSelectGoesOnTheChannelAndPortOfTheEvent) {
    const int16_t c = cueWith("1.00", {programChange(4, 3, 0)});
    engine().sendBankSelect(chain(c).front(), 2);
    EXPECT_EQ(sends(), QStringList{"MIDISendNow(180,0,2,B)"});
}

}  // namespace

namespace {

// A message the server dropped rather than send late (it stood still past
// the limit), as the backend reports it by its first bytes: the latest cue
// that sent those bytes is named in the log and in the one notice; a drop
// of a message no cue sent names nobody.
TEST_F(MidiSendTest, AMessageTheServerDroppedIsNamedByTheCueThatSentIt) {
    auto& backend = dynamic_cast<midi::FakeMidiSystem&>(platform().midi());
    const int16_t early = cueWith("1.00", {midiEvent("Note On", 0, 61, 101)});
    const int16_t storm = cueWith("2.00", {midiEvent("Control Change", 0, 7, 90), midiEvent("Note On", 0, 61, 101)});
    cueAt(show(), storm).description = QStringLiteral("Storm");
    fire(early);
    fire(storm);

    backend.dropLate(std::vector<std::uint8_t>{0x90, 0x3D, 0x66});  // not what any cue sent
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter().standingNotices().empty());

    backend.dropLate(std::vector<std::uint8_t>{0x90, 0x3D, 0x65});
    QCoreApplication::processEvents();
    const auto notices = prompter().standingNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "Sound and MIDI");
    EXPECT_EQ(notices[0].text, "Cue 2.00 (\"Storm\"): its MIDI message could not be sent in time: the MIDI server ran no "
                               "cycles for 2 s. It was not sent late.");
    const auto lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& l) {
        return l.level == LogLevel::Warning &&
               l.text.startsWith(QStringLiteral("Cue 2.00 (\"Storm\"): its MIDI message 90 3D 65 could not be sent"));
    }));
}

}  // namespace
