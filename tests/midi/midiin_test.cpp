// The input dispatcher: which consumer each message reaches, in which order,
// under which settings.

#include "core/processvalues.h"
#include "core/settings.h"
#include "midi/midiin.h"
#include "midi/portnotices.h"
#include "platform/jackserver.h"
#include "midiintest.h"

#include <gmock/gmock.h>

namespace zel {
namespace {

using midi::PortId;
using test::Bytes;
using test::MidiInTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using test::Dispatcher;

TEST_F(Dispatcher, ListenChannelAndOmniDecideWhatFiresAndWhatMovesAFader) {
    settings().noteTrig1 = 61;  // note 60: GO
    settings().pcTrig1 = 61;    // program 60: GO
    registry().setWindowShown(WindowId::DSMixer, true);
    const QString go = "clist.cueadvance", fader = "DSMixer.midiFader(60,100)";
    struct Case {
        int listen, status;
        QString reaction;  // empty: nothing
    };
    const Case cases[] = {
        {1, 0x90, go},  {1, 0x91, ""},    {1, 0xB0, fader}, {1, 0xB1, ""}, {1, 0xC0, go}, {1, 0xC1, ""},
        {16, 0x9F, go}, {16, 0x90, ""},   {16, 0xCF, go},   {16, 0xBF, fader},
        {0, 0x90, go},  {0, 0x9F, go},    {0, 0xA0, ""},    {0, 0xC0, go}, {0, 0xCF, go}, {0, 0xD0, ""},
        {0, 0xB0, fader}, {0, 0xBF, fader}, {0, 0xE0, ""},  {0, 0x80, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "listen " << c.listen << " status " << c.status);
        show().listenChannel = static_cast<int16_t>(c.listen);
        calls().clear();
        send({{static_cast<std::uint8_t>(c.status), 60, 100}});
        EXPECT_EQ(calls(), c.reaction.isEmpty() ? QStringList{} : QStringList{c.reaction});
    }
    registry().setWindowShown(WindowId::DSMixer, false);
    calls().clear();
    send({{0xB0, 60, 100}});
    EXPECT_THAT(calls(), IsEmpty()) << "no fader while the mixer is not shown";
}

TEST_F(Dispatcher, SystemTriggersTakeTheFirstMatchingRowInTheirOrder) {
    struct Case {
        const char* what;
        std::array<int16_t, 8> rows;  // settings of rows 1..8
        bool note;
        int value;
        QStringList reaction;
    };
    const Case cases[] = {
        {"GO", {61, 0, 0, 0, 0, 0, 0, 0}, true, 60, {"clist.cueadvance"}},
        {"a setting 0 matches nothing", {0, 0, 0, 0, 0, 0, 0, 0}, true, 0, {}},
        {"GO before Stop", {61, 61, 0, 0, 0, 0, 0, 0}, true, 60, {"clist.cueadvance"}},
        {"Back before Stop", {0, 5, 5, 0, 0, 0, 0, 0}, true, 4, {"clist.cueback"}},
        {"Next Act before Stop", {0, 5, 0, 5, 0, 0, 0, 0}, true, 4, {"clist.nextAct"}},
        {"Stop is Escape on the list", {0, 1, 0, 0, 0, 0, 0, 0}, false, 0, {"clist.pressStop"}},
        {"trigger list 1", {0, 0, 0, 0, 9, 0, 0, 0}, false, 8, {"extTrig.fireTrigger(1)"}},
        {"trigger list 4", {0, 0, 0, 0, 0, 0, 0, 128}, true, 127, {"extTrig.fireTrigger(4)"}},
        {"Stop before the lists", {0, 3, 0, 0, 3, 3, 0, 0}, false, 2, {"clist.pressStop"}},
        {"no row for this value", {61, 0, 0, 0, 0, 0, 0, 0}, true, 61, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistrySettings& s = settings();
        std::array<int16_t*, 8> notes{&s.noteTrig1, &s.noteTrig2, &s.noteTrig3, &s.noteTrig4,
                                      &s.noteTrig5, &s.noteTrig6, &s.noteTrig7, &s.noteTrig8};
        std::array<int16_t*, 8> programs{&s.pcTrig1, &s.pcTrig2, &s.pcTrig3, &s.pcTrig4,
                                         &s.pcTrig5, &s.pcTrig6, &s.pcTrig7, &s.pcTrig8};
        for (std::size_t r = 0; r < 8; ++r) {
            *notes[r] = c.note ? c.rows[r] : 0;
            *programs[r] = c.note ? 0 : c.rows[r];
        }
        calls().clear();
        // The same value as the other kind fires nothing.
        send({c.note ? Bytes{0xC0, static_cast<std::uint8_t>(c.value)}
                     : Bytes{0x90, static_cast<std::uint8_t>(c.value), 64}});
        EXPECT_THAT(calls(), IsEmpty());
        send({c.note ? Bytes{0x90, static_cast<std::uint8_t>(c.value), 64}
                     : Bytes{0xC0, static_cast<std::uint8_t>(c.value)}});
        EXPECT_EQ(calls(), c.reaction);
    }
}

TEST_F(Dispatcher, ACueTriggerIsAGoOrDataOnlyAfterTheSystemTrigger) {
    settings().noteTrig1 = 61;
    show().midiTrigMap[60].noteCue = 5;
    show().midiTrigMap[7].pcCue = 6;
    cueAt(5).dataOnly = true;
    send({{0x90, 60, 100}});
    EXPECT_THAT(calls(), ElementsAre("clist.cueadvance", "clist.fireCue(5,dataOnly)"));
    calls().clear();
    send({{0xC3, 7}});
    EXPECT_THAT(calls(), ElementsAre("clist.fireCue(6,trigger)"));
}

// The input posts what its triggers fire: a box the GO opens is shown, once
// the input has returned.
TEST_F(Dispatcher, ATriggersGoRunsOnceTheInputHasReturnedAndShowsItsBox) {
    auto go = std::make_shared<test::GoWithABox>();
    reg().setComponent(WindowId::clist, [go] { return go; });
    settings().noteTrig1 = 61;  // note 60: GO
    show().midiTrigMap[7].pcCue = 6;
    send({{0x90, 60, 100}, {0xC0, 7}});
    EXPECT_EQ(prompter().boxes().size(), 2u);
    EXPECT_FALSE(go->insideAHandler);
    EXPECT_EQ(go->fired, 6);
}

TEST_F(Dispatcher, KeyReleasesAndDisabledTriggersFireNothingWhileEverythingElseGoesOn) {
    openPortA();
    fakes.use<ImidiMonitor>();
    win<Imidiin>().openMonitor();
    settings().midiThru = 2;
    settings().noteTrig1 = 61;
    settings().pcTrig1 = 61;
    show().midiTrigMap[60].noteCue = 5;
    registry().setWindowShown(WindowId::DSMixer, true);
    // A key released as Note On velocity 0: shown and echoed as it came.
    send({{0x90, 60, 0}}, 7);
    EXPECT_THAT(calls(), ElementsAre("midiMonitor.receiveInput(144,60,0,,7)"));
    processValues().triggersDisabled = true;
    calls().clear();
    send({{0x90, 60, 100}, {0xC0, 60}, {0xB0, 7, 99}, {0xF1, 0x21}}, 8);
    EXPECT_THAT(calls(), ElementsAre("midiMonitor.receiveInput(144,60,100,,8)", "midiMonitor.receiveInput(192,60,0,,8)",
                                     "DSMixer.midiFader(7,99)", "midiMonitor.receiveInput(176,7,99,,8)",
                                     "timecode.qframe(33)", "midiMonitor.receiveInput(241,33,0,,8)"));
    EXPECT_THAT(midi().sent(PortId::A), ElementsAre(Bytes{0x90, 60, 0}, Bytes{0x90, 60, 100}, Bytes{0xC0, 60},
                                                    Bytes{0xB0, 7, 99}, Bytes{0xF1, 0x21}));
}

TEST_F(Dispatcher, RecordingTakesEveryMessageAndEchoesOnlyInItsThruMode) {
    openPortA();
    fakes.use<ImidiMonitor>();
    win<Imidiin>().openMonitor();
    settings().noteTrig1 = 61;
    const Bytes sysex{0xF0, 0x7D, 1, 2, 3, 0xF7};
    struct Case {
        bool recording;
        int thru;
        bool echoed;
    };
    const Case cases[] = {{true, 0, false}, {true, 1, true}, {true, 2, false},
                          {false, 0, false}, {false, 1, false}, {false, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "recording " << c.recording << " thru " << c.thru);
        seq->recording = c.recording;
        settings().midiThru = static_cast<int16_t>(c.thru);
        midi().clear();
        calls().clear();
        send({{0x90, 60, 0}, {0x90, 60, 100}, sysex}, 42);
        if (c.recording) {
            EXPECT_THAT(calls(), ElementsAre("SeqEdit.recIncoming(144,60,0,42)", "SeqEdit.recIncoming(144,60,100,42)",
                                             "SeqEdit.recIncoming(240,0,0,42)"));
        } else {
            // The GO was posted: it runs once the input has returned.
            EXPECT_THAT(calls(), ElementsAre("midiMonitor.receiveInput(144,60,0,,42)",
                                             "midiMonitor.receiveInput(144,60,100,,42)",
                                             "midiMonitor.receiveInput(240,0,0,F0 7D 01 02 03 F7,42)",
                                             "clist.cueadvance"));
        }
        // The whole SysEx is echoed, not a bare F0.
        const std::vector<Bytes> echo{{0x90, 60, 0}, {0x90, 60, 100}, sysex};
        EXPECT_EQ(midi().sent(PortId::A), c.echoed ? echo : std::vector<Bytes>{});
    }
}

TEST_F(Dispatcher, SysExTextAndFullFramesAndBadInputChangeNothingElse) {
    EXPECT_EQ(midiin::sysexText(Bytes{0xF0, 0x7F, 0x10, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7}),
              "F0 7F 10 01 01 61 02 03 04 F7");
    struct Case {
        QString text;
        std::optional<std::array<QString, 4>> fields;
    };
    const Case cases[] = {
        {"F0 7F 10 01 01 61 02 03 04 F7", std::array<QString, 4>{"61", "02", "03", "04"}},
        {"F0 7F 7F 01 01 21 00 00 00 F7", std::array<QString, 4>{"21", "00", "00", "00"}},
        {"F0 7F 7F 06 01 F7", std::nullopt},
        {"F0 7F 7F 01 02 21 00 00 00 F7", std::nullopt},
        {"F0 7E 7F 01 01 21 00 00 00 F7", std::nullopt},
        {"F0 7F 7F 01 01 21 00 00 0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(midiin::fullFrameFields(c.text), c.fields) << c.text.toStdString();

    openPortA();
    settings().midiThru = 2;
    send({{0xF0, 0x7F, 0x10, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7},
          {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61},  // truncated
          {0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7},
          {0x90, 60},  // a short message cut short
          {0xF1},
          {0x3C, 0x40}});  // a stray data byte
    EXPECT_THAT(calls(), ElementsAre("timecode.fframe(61,02,03,04)"));
    EXPECT_THAT(midi().sent(PortId::A), ElementsAre(Bytes{0xF0, 0x7F, 0x10, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7},
                                                    Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}));
}

// A monitor that lets pending events run while it shows the first message,
// as a window that repaints does, while two more notes arrive, and among
// them a second arrival notification.
class MonitorThatWaits : public test::FakeMidiMonitor {
public:
    MonitorThatWaits(QStringList& log, midi::FakeMidiSystem& midi) : FakeMidiMonitor(log), midi_(midi) {}
    void receiveInput(int32_t nMsg, int32_t data1, int32_t data2, const QString& sysBuffer,
                      const QString& timestamp) override {
        if (!waited_) {
            waited_ = true;
            midi_.inject({0x90, 2, 100}, 2);
            midi_.inject({0x90, 3, 100}, 3);
            QCoreApplication::processEvents();
            win<Imidiin>().MIDIInput1_MessagesArrived();
        }
        FakeMidiMonitor::receiveInput(nMsg, data1, data2, sysBuffer, timestamp);
    }

private:
    midi::FakeMidiSystem& midi_;
    bool waited_ = false;
};

// The cue each GO went to.
class GoTargets : public test::SilentClist {
public:
    std::vector<int16_t> targets;
    void fireCue(int16_t cue, FireHow how) override {
        EXPECT_EQ(how, FireHow::trigger);
        targets.push_back(cue);
    }
};

TEST_F(Dispatcher, AConsumerThatLetsEventsRunSeesEachMessageOnceInOrder) {
    auto go = std::make_shared<GoTargets>();
    reg().setComponent(WindowId::clist, [go] { return go; });
    auto monitor = std::make_shared<MonitorThatWaits>(calls(), midi());
    reg().setComponent(WindowId::midiMonitor, [monitor] { return monitor; });
    win<Imidiin>().openMonitor();
    for (int n = 1; n <= 3; ++n) show().midiTrigMap[static_cast<std::size_t>(n)].noteCue = static_cast<int16_t>(n);
    send({{0x90, 1, 100}}, 1);
    // The first message's later steps run once the nested ones are done.
    EXPECT_THAT(calls(), ElementsAre("midiMonitor.receiveInput(144,2,100,,2)", "midiMonitor.receiveInput(144,3,100,,3)",
                                     "midiMonitor.receiveInput(144,1,100,,1)"));
    EXPECT_THAT(go->targets, ElementsAre(1, 2, 3));
}

// Devices pulled out mid-show and plugged in again: each port that lost
// its device says it goes nowhere, in the one notice a port whose device is
// missing has (posted, never from inside the watch's tick; no box, which
// would take the show's keys), each port links again by itself once its
// device is back, the notices go, and triggers fire again.
TEST_F(Dispatcher, ADeviceThatGoesGetsOneNoticeAndTriggersFireAgainOnceItIsBack) {
    settings().noteTrig1 = 61;
    openPortA();
    midi().setDevices({});
    midi().setInputs({"Desk"});
    time().advance(midiin::kPeerWatchMs);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(prompter().notices().size(), 2u);
    EXPECT_EQ(prompter().notices()[0].title, portnotices::kTitle);
    EXPECT_EQ(prompter().notices()[0].text, portnotices::text("MIDI Out A", "Synth"));
    EXPECT_EQ(prompter().notices()[1].text, portnotices::text("MIDI In", "Keys"));
    for (const char* port : {"MIDI Out A", "MIDI In"})
        EXPECT_TRUE(platform().prompter().noticeStanding(portnotices::key(port))) << port;
    EXPECT_TRUE(prompter().boxes().empty());
    time().advance(5 * midiin::kPeerWatchMs);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(prompter().notices().size(), 2u) << "one notice for one loss";
    EXPECT_FALSE(midi().inject({0x90, 60, 100}, 1000));

    midi().setDevices({"Synth"});
    midi().setInputs({"Keys", "Desk"});
    time().advance(midiin::kPeerWatchMs);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(prompter().notices().size(), 2u);
    EXPECT_TRUE(prompter().standingNotices().empty()) << "both are back";
    EXPECT_EQ(midi().input().deviceName(), "Keys");
    EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Synth");
    calls().clear();
    send({{0x90, 60, 100}});
    EXPECT_EQ(calls(), QStringList{"clist.cueadvance"});
    int lines = 0;
    for (const auto& r : log().lines()) lines += r.text.contains("has gone") || r.text.contains("is back") ? 1 : 0;
    EXPECT_EQ(lines, 4) << "each port: once gone, once back";
}

// One device whose ports go one by one and come back (a JACK client with
// the ports both outputs and the input were linked to): each port says it
// goes nowhere while it does, in a notice of its own, and only that; one
// that comes back takes its own down; one the operator has seen stays down
// while its port stays lost, and goes up again when it is lost again.
TEST_F(Dispatcher, ADevicesPortsThatGoAndComeEachSayTheyGoNowhere) {
    const std::vector<std::string> outputs{"Synth:in 1", "Synth:in 2"}, inputs{"Synth:out", "Desk"};
    midi().setDevices(outputs);
    midi().setInputs(inputs);
    show().midiInDevice = 1;
    midiportnames::choose(midiportnames::Port::In, 1, inputs, 0);
    win<Imidiin>().MIDIINOpen();
    for (PortId id : {PortId::A, PortId::B}) {
        midi().port(id).selectDevice(id == PortId::A ? 0 : 1);
        midi().port(id).open();
    }
    const QString a = "MIDI Out A", b = "MIDI Out B", in = "MIDI In";
    struct Step {
        const char* what;
        std::vector<std::string> outputs, inputs;
        QStringList gone;   // the ports whose notices stand
        QString seen;       // the operator dismisses this port's notice after this step
        std::size_t putUp;  // notices put up so far
    };
    const Step steps[] = {
        {"port A's goes", {"Synth:in 2"}, inputs, {a}, "", 1},
        {"the input's goes", {"Synth:in 2"}, {"Desk"}, {a, in}, a, 2},
        {"port B's goes: A's seen notice stays down", {}, {"Desk"}, {b, in}, "", 3},
        {"port A's is back", {"Synth:in 1"}, {"Desk"}, {b, in}, "", 3},
        {"the input's is back", {"Synth:in 1"}, inputs, {b}, "", 3},
        {"the input's goes again: up again", {"Synth:in 1"}, {"Desk"}, {b, in}, "", 4},
        {"all are back", outputs, inputs, {}, "", 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        midi().setDevices(step.outputs);
        midi().setInputs(step.inputs);
        time().advance(midiin::kPeerWatchMs);
        QCoreApplication::sendPostedEvents();
        QStringList standing, expected;
        for (const PromptRecord& r : prompter().standingNotices()) standing << r.text;
        // Each names the device its port waits for.
        for (const QString& port : step.gone)
            expected << portnotices::text(port, port == a ? "Synth:in 1" : port == b ? "Synth:in 2" : "Synth:out");
        standing.sort();
        expected.sort();
        EXPECT_EQ(standing, expected);
        EXPECT_EQ(prompter().notices().size(), step.putUp);
        if (!step.seen.isEmpty()) platform().prompter().noticeSeen(portnotices::key(step.seen));
    }
    EXPECT_TRUE(prompter().boxes().empty());
}

// A call into JACK that waits past the threshold (libjack stuck in this
// process, or a server that answers no one): the operator is told, while it
// lasts, that the server has not answered the program and that restarting
// frees its JACK sound and MIDI if it does not answer again; the log says
// the program may be holding the server up. Once the call returns the
// notice goes and the log says the server answers again. A later one is
// told again.
TEST_F(Dispatcher, AJackCallThatWaitsPastTheThresholdPutsTheNoticeUpUntilItReturns) {
    // The program's watch, running with or without a port open.
    platform().watchJackServers();
    const auto lines = [&](const char* text) {
        int n = 0;
        for (const auto& r : log().lines()) n += r.text.contains(text) ? 1 : 0;
        return n;
    };
    for (int hang = 1; hang <= 2; ++hang) {
        {
            const jack::ServerCall call("closing the MIDI client", std::chrono::steady_clock::now() - jack::kHeldUpAfter);
            for (int tick = 0; tick < 5; ++tick) {
                time().advance(midiin::kPeerWatchMs);
                QCoreApplication::sendPostedEvents();
            }
            ASSERT_EQ(prompter().notices().size(), static_cast<std::size_t>(hang));
            ASSERT_EQ(prompter().standingNotices().size(), 1u);
            EXPECT_TRUE(prompter().boxes().empty()) << "a notice, never a box that takes the show's keys";
            EXPECT_EQ(prompter().standingNotices()[0].title, "Sound and MIDI") << "it speaks of sound and MIDI";
            const QString text = prompter().standingNotices()[0].text;
            EXPECT_TRUE(text.startsWith("The JACK server has not answered this program for ")) << text.toStdString();
            EXPECT_TRUE(
                text.contains("If it does not answer again, restarting the program frees its JACK sound and MIDI"))
                << text.toStdString();
            EXPECT_EQ(lines("may be holding the server up"), hang);
        }
        // The call returned.
        time().advance(midiin::kPeerWatchMs);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(prompter().standingNotices().empty());
        EXPECT_EQ(prompter().notices().size(), static_cast<std::size_t>(hang));
        EXPECT_EQ(lines("the server answers this program again"), hang);
    }
    // A call that has waited less is a server that merely stalls.
    const jack::ServerCall recent("opening the MIDI client");
    time().advance(midiin::kPeerWatchMs);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(prompter().notices().size(), 2u);
    EXPECT_TRUE(prompter().standingNotices().empty());
}

}  // namespace
}  // namespace zel
