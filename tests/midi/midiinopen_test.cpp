// Opening the input from the show's setting, and the Settings window it
// opens when the device the setting names is missing.

#include "midi/midiin.h"
#include "midi/midiout.h"
#include "midi/portnotices.h"
#include "midiintest.h"
#include "serverwaittest.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

namespace zel {
namespace {

using test::Dispatcher;

TEST_F(Dispatcher, OpeningTheInputFollowsTheSettingAndKeepsItWhenTheDeviceIsMissing) {
    midi::MidiInPort& in = midi().input();
    struct Case {
        const char* what;
        int16_t setting;
        bool refuse;
        std::string device;  // empty: closed
        int boxes;
    };
    const Case cases[] = {
        {"no input", 0, false, "", 0},
        {"the first device", 1, false, "Keys", 0},
        {"d is the last device", 2, false, "Desk", 0},
        {"d + 1 is missing", 3, false, "", 1},
        // Listed, it is not there yet: no box, tried on.
        {"a refused open", 1, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter().clear();
        midi().refuseInput(c.refuse);
        in.setActiveSensingFilter(false);
        show().midiInDevice = c.setting;
        const int listed = midi().listings();
        win<Imidiin>().MIDIINOpen();
        // A device missing or refused is told once its server has answered for the settle.
        for (auto ms = std::chrono::milliseconds{}; ms <= midiwait::kSettle; ms += midiwait::kRetryEvery) {
            time().advance(static_cast<int>(midiwait::kRetryEvery.count()));
            QCoreApplication::processEvents();
        }
        // No input needs no listing (with JACK a listing opens a client).
        EXPECT_EQ(midi().listings() > listed, c.setting != 0);
        EXPECT_EQ(in.deviceName(), c.device);
        EXPECT_EQ(in.state(), c.device.empty() ? midi::MidiInPort::Closed : midi::MidiInPort::Receiving);
        if (!c.device.empty()) {
            EXPECT_TRUE(in.activeSensingFilter());
        }
        EXPECT_EQ(show().midiInDevice, c.setting) << "the show keeps its setting";
        ASSERT_EQ(static_cast<int>(prompter().boxes().size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(prompter().boxes()[0].text, midiin::kInputBoxText);
        }
        EXPECT_EQ(registry().windowShown(WindowId::Settings), c.setting == 3);
        registry().setWindowShown(WindowId::Settings, false);
    }
}

// A negative setting (a damaged or hand-made show) names no device: the
// input stays closed as at none, the log and the box say so, with no
// Settings window (nothing is missing), and the show keeps what it holds.
TEST_F(Dispatcher, ANegativeInputSettingIsTakenAsNoneAndSaidSo) {
    midi::MidiInPort& in = midi().input();
    for (const int16_t setting : {int16_t{-1}, int16_t{-5}, int16_t{-32768}}) {
        SCOPED_TRACE(setting);
        prompter().clear();
        log().clear();
        show().midiInDevice = setting;
        win<Imidiin>().MIDIINOpen();
        for (auto ms = std::chrono::milliseconds{}; ms <= midiwait::kSettle; ms += midiwait::kRetryEvery) {
            time().advance(static_cast<int>(midiwait::kRetryEvery.count()));
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(in.state(), midi::MidiInPort::Closed);
        EXPECT_EQ(show().midiInDevice, setting);
        ASSERT_EQ(prompter().boxes().size(), 1u);
        EXPECT_EQ(prompter().boxes()[0].text, midiin::kInputBoxText);
        EXPECT_FALSE(registry().windowShown(WindowId::Settings));
        const QString said = QStringLiteral("MIDI In: the show's setting %1 names no device").arg(setting);
        const auto lines = log().lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogRecord& r) {
            return r.level == LogLevel::Warning && r.text.contains(said);
        }));
    }
}

// The input waits for its server and its device as the output ports do;
// its box, and the Settings window, come only for a device the answering
// server lacks for a while, and once; the input opens whenever it comes.
TEST_F(Dispatcher, TheInputWaitsForAServerThatHasNotAnsweredAndOpensWhenItDoes) {
    midi::MidiInPort& in = midi().input();
    const auto openOn = [&](int16_t device) {
        show().midiInDevice = device;
        win<Imidiin>().MIDIINOpen();
    };
    const auto inputBoxes = [&] {
        int n = 0;
        for (const PromptRecord& r : prompter().boxes()) n += r.text == midiin::kInputBoxText;
        return n;
    };
    test::ServerWaitRig rig{midi(),
                            time(),
                            prompter(),
                            [&] {
                                midi().setInputs({"Keys", "Desk"});
                            },
                            [&] { openOn(2); },
                            [&] { openOn(0); },
                            [&] { return in.deviceName() == "Desk" && in.state() == midi::MidiInPort::Receiving; },
                            inputBoxes};
    for (const test::ServerWaitCase& c : test::sweptServerWaitCases()) {
        midi().setInputs({});
        const test::ServerWaitResult r = test::runServerWaitCase(c, rig);
        // The Settings window follows the box only for a device still missing.
        EXPECT_EQ(registry().windowShown(WindowId::Settings), r.boxed && !r.boxWithdrawn) << c.what;
        registry().setWindowShown(WindowId::Settings, false);
    }
}

// Port A's device and the input's both missing: a box for each, the
// input's only once port A's is answered, never one on the other however
// long the first stands.
TEST_F(Dispatcher, TheOutputsAndTheInputsBoxesComeOneAfterTheOther) {
    // The input the fixture opened is closed first: its device is missing
    // at this opening, not lost while it was open.
    show().midiInDevice = 0;
    win<Imidiin>().MIDIINOpen();
    midi().setDevices({});
    midi().setInputs({});
    prompter().clear();
    test::holdBoxesOpen(prompter(), time(), 3000);
    show().midiOutA = 2;
    show().midiInDevice = 1;
    win<Imidiout>().OpenMIDI();
    win<Imidiin>().MIDIINOpen();
    for (int ms = 0; ms < 8000; ms += 250) {
        time().advance(250);
        QCoreApplication::processEvents();
    }
    prompter().whileOpen = nullptr;
    QStringList texts;
    for (const PromptRecord& r : prompter().boxes()) texts << r.text;
    EXPECT_EQ(texts, (QStringList{midiout::kPortsBoxText, midiin::kInputBoxText}));
    registry().setWindowShown(WindowId::Settings, false);
    win<Imidiout>().closeMIDI();
}

// The input opens on the device the operator chose by name, wherever and
// whenever its server lists it: never on the device that stands at its
// position for a while.
TEST_F(Dispatcher, TheInputOpensOnTheDeviceOfItsNameWhateverOrderItsDevicesComeIn) {
    midi::MidiInPort& in = midi().input();
    show().midiInDevice = 2;
    midiportnames::choose(midiportnames::Port::In, 2, {"Keys", "Desk"}, 1);
    for (int keysAt = 0; keysAt <= 4000; keysAt += 1000)
        for (int deskAt = 0; deskAt <= 4000; deskAt += 500)
            for (const bool deskFirst : {false, true}) {
                SCOPED_TRACE(testing::Message() << "Keys at " << keysAt << ", Desk at " << deskAt
                                                << (deskFirst ? ", listed first" : ""));
                std::vector<std::string> listed;
                const auto arrive = [&](int t) {
                    if (t == keysAt) listed.insert(listed.end(), "Keys");
                    if (t == deskAt) listed.insert(deskFirst ? listed.begin() : listed.end(), "Desk");
                    midi().setInputs(listed);
                };
                show().midiInDevice = 0;
                win<Imidiin>().MIDIINOpen();
                show().midiInDevice = 2;
                prompter().clear();
                arrive(0);
                win<Imidiin>().MIDIINOpen();
                for (int t = 250; t <= 6000; t += 250) {
                    arrive(t);
                    time().advance(250);
                    QCoreApplication::processEvents();
                    ASSERT_THAT(in.deviceName(), testing::AnyOf("", "Desk")) << "at " << t;
                }
                EXPECT_EQ(in.deviceName(), "Desk");
                // Nothing said of a position; nothing left standing once it is linked.
                for (const PromptRecord& r : prompter().notices())
                    EXPECT_FALSE(r.text.startsWith(QStringLiteral("No device has been chosen by name")));
                EXPECT_TRUE(prompter().standingNotices().empty());
                registry().setWindowShown(WindowId::Settings, false);
            }
}

// A port whose chosen device is missing at the opening goes nowhere, and
// says so for as long as it does: after its one box, its notice stands
// (each port its own) until its device comes and it is linked, and a port
// opened by its position says so only while it is open.
TEST_F(Dispatcher, APortThatGoesNowhereSaysSoForAsLongAsItDoes) {
    using midiportnames::Port;
    const auto standing = [&](const QString& shown) {
        for (const PromptRecord& r : prompter().standingNotices())
            if (r.text.startsWith(shown + QStringLiteral(" goes nowhere"))) return true;
        return false;
    };
    const auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 250) {
            time().advance(250);
            QCoreApplication::processEvents();
        }
    };
    show().midiOutA = 2;
    show().midiOutB = 3;
    show().midiInDevice = 1;
    midiportnames::choose(Port::OutA, 2, {"Lights", "Sound"}, 0);
    midiportnames::choose(Port::OutB, 3, {"Lights", "Sound"}, 1);
    midiportnames::choose(Port::In, 1, {"Keys"}, 0);
    // The input the fixture opened is closed first: its device is missing
    // at this opening, not lost while it was open.
    show().midiInDevice = 0;
    win<Imidiin>().MIDIINOpen();
    show().midiInDevice = 1;
    midi().setDevices({"Sound"});
    midi().setInputs({});
    prompter().clear();
    win<Imidiout>().OpenMIDI();
    win<Imidiin>().MIDIINOpen();
    run(static_cast<int>(midiwait::kSettle.count()) + 1000);
    EXPECT_EQ(prompter().boxes().size(), 2u) << "a box for A and one for the input";
    // Long after the boxes were answered, each missing port still says so.
    run(20000);
    EXPECT_TRUE(standing(QStringLiteral("MIDI Out A")));
    EXPECT_FALSE(standing(QStringLiteral("MIDI Out B"))) << "linked to its device";
    EXPECT_TRUE(standing(QStringLiteral("MIDI In")));
    // Opened again (the settings applied), a port still missing still says so.
    win<Imidiout>().OpenMIDI();
    EXPECT_TRUE(standing(QStringLiteral("MIDI Out A")));
    midi().setDevices({"Sound", "Lights"});
    run(2000);
    EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
    EXPECT_FALSE(standing(QStringLiteral("MIDI Out A")));
    EXPECT_TRUE(standing(QStringLiteral("MIDI In")));
    midi().setInputs({"Keys"});
    run(2000);
    EXPECT_EQ(midi().input().deviceName(), "Keys");
    EXPECT_FALSE(standing(QStringLiteral("MIDI In")));
    registry().setWindowShown(WindowId::Settings, false);

    // No name known here: opened by position, it says so while it is open.
    midiportnames::choose(Port::OutA, 2, {}, -1);
    win<Imidiout>().OpenMIDI();
    const auto byPosition = [&] {
        for (const PromptRecord& r : prompter().standingNotices())
            if (r.text.startsWith(QStringLiteral("No device has been chosen by name for MIDI Out A"))) return true;
        return false;
    };
    EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Sound");
    EXPECT_TRUE(byPosition());
    show().midiOutA = 0;
    win<Imidiout>().OpenMIDI();
    EXPECT_FALSE(midi().port(midi::PortId::A).isOpen());
    EXPECT_FALSE(byPosition()) << "its port is closed";
    win<Imidiout>().closeMIDI();
}

// What stands for port A now: the texts of the standing notices that name it.
QStringList saidOfPortA(const TestPrompter& prompter) {
    QStringList said;
    for (const PromptRecord& r : prompter.standingNotices())
        if (r.text.contains(QStringLiteral("MIDI Out A"))) said << r.text;
    return said;
}

// A port goes nowhere for any of three causes, one after another: its
// device missing at the opening, lost mid-show, still missing when the
// ports are opened again meanwhile. All along it has one notice, in the
// same words, standing without a break; it goes each time the port is
// linked.
TEST_F(Dispatcher, APortThatGoesNowhereHasOneNoticeWhateverTheCause) {
    const QStringList goesNowhere{portnotices::text(QStringLiteral("MIDI Out A"), QStringLiteral("Lights"))};
    const auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 250) {
            time().advance(250);
            QCoreApplication::processEvents();
            EXPECT_EQ(saidOfPortA(prompter()), goesNowhere) << "at " << t << " ms";
        }
    };
    const auto linkWhenBack = [&] {
        midi().setDevices({"Lights"});
        for (int t = 0; t < 2000; t += 250) {
            time().advance(250);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
        EXPECT_TRUE(saidOfPortA(prompter()).isEmpty());
    };
    show().midiOutA = 2;
    midiportnames::choose(midiportnames::Port::OutA, 2, {"Lights"}, 0);
    midi().setDevices({});
    win<Imidiout>().OpenMIDI();
    const int settle = static_cast<int>(midiwait::kSettle.count());
    for (int t = 0; t <= settle; t += 250) {
        time().advance(250);
        QCoreApplication::processEvents();
    }
    {
        SCOPED_TRACE("missing at the opening");
        run(1000);
        linkWhenBack();
    }
    // The device goes, and the ports' watch looks.
    const auto lose = [&] {
        midi().setDevices({});
        time().advance(midiin::kPeerWatchMs);
        QCoreApplication::processEvents();
    };
    {
        SCOPED_TRACE("lost mid-show");
        lose();
        run(1000);
        linkWhenBack();
    }
    {
        SCOPED_TRACE("lost, then the ports opened again while it is still missing");
        lose();
        EXPECT_EQ(saidOfPortA(prompter()), goesNowhere);
        win<Imidiout>().OpenMIDI();
        EXPECT_EQ(saidOfPortA(prompter()), goesNowhere);
        run(settle + 2000);
        linkWhenBack();
    }
    registry().setWindowShown(WindowId::Settings, false);
    win<Imidiout>().closeMIDI();
}

// A port that goes nowhere, its device lost mid-show, set in the Settings
// to another device that is not there either: its one notice stands on,
// naming the device it waits for now, and goes once that one is linked.
TEST_F(Dispatcher, APortsNoticeNamesTheDeviceItWaitsForNow) {
    show().midiOutA = 2;
    midiportnames::choose(midiportnames::Port::OutA, 2, {"Lights"}, 0);
    midi().setDevices({"Lights"});
    win<Imidiout>().OpenMIDI();
    ASSERT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
    midi().setDevices({});
    time().advance(midiin::kPeerWatchMs);
    QCoreApplication::processEvents();
    ASSERT_EQ(saidOfPortA(prompter()), QStringList{portnotices::text("MIDI Out A", "Lights")});
    // The Settings' OK with Out A on "Sound", listed when it was chosen.
    show().midiOutA = 3;
    midiportnames::choose(midiportnames::Port::OutA, 3, {"Lights", "Sound"}, 1);
    win<Imidiout>().OpenMIDI();
    EXPECT_EQ(saidOfPortA(prompter()), QStringList{portnotices::text("MIDI Out A", "Sound")});
    midi().setDevices({"Sound"});
    for (int t = 0; t < 1500; t += 250) {
        time().advance(250);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Sound");
    EXPECT_TRUE(saidOfPortA(prompter()).isEmpty());
    registry().setWindowShown(WindowId::Settings, false);
    win<Imidiout>().closeMIDI();
}

// A port opened by its position whose device is lost says it goes nowhere,
// and only that, until the device is back; then again that it is on the
// device at its place. Closed, or set to no device, it says nothing more,
// lost or not.
TEST_F(Dispatcher, APortOpenedByPositionThatLosesItsDeviceSaysOneThingAtATime) {
    const QString byPosition = QStringLiteral(
        "No device has been chosen by name for MIDI Out A on this computer: it opened on \"Lights\", "
        "the device at its place in the list. If that is not its device, choose the right one in Settings.");
    const QStringList goesNowhere{portnotices::text(QStringLiteral("MIDI Out A"), QStringLiteral("Lights"))};
    const auto watch = [&](std::vector<std::string> devices) {
        midi().setDevices(std::move(devices));
        time().advance(midiin::kPeerWatchMs);
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"the ports closed", [] { win<Imidiout>().closeMIDI(); }},
        {"set to no device",
         [] {
             show().midiOutA = 0;
             win<Imidiout>().OpenMIDI();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show().midiOutA = 2;
        midiportnames::choose(midiportnames::Port::OutA, 2, {}, -1);
        midi().setDevices({"Lights"});
        win<Imidiout>().OpenMIDI();
        EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
        EXPECT_EQ(saidOfPortA(prompter()), QStringList{byPosition});
        watch({});
        EXPECT_EQ(saidOfPortA(prompter()), goesNowhere) << "lost";
        watch({"Lights"});
        EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
        EXPECT_EQ(saidOfPortA(prompter()), QStringList{byPosition}) << "back";
        watch({});
        EXPECT_EQ(saidOfPortA(prompter()), goesNowhere) << "lost again";
        c.close();
        watch({});
        EXPECT_FALSE(midi().port(midi::PortId::A).isOpen());
        EXPECT_TRUE(saidOfPortA(prompter()).isEmpty()) << "its port is closed";
    }
    win<Imidiout>().closeMIDI();
}

// No name known here, each port on the device at its position; a device
// goes, and the ports are opened again at the settings they have (the
// Settings' OK with the ports left as they were), at every moment against
// the ports' watch: a port whose device went waits for it, never takes the
// device now at its position, and links to its own once it is back.
TEST_F(Dispatcher, APortWhoseDeviceWentWaitsForItThroughAnOpeningAtItsSetting) {
    midi::MidiInPort& in = midi().input();
    const auto run = [&](int ms, const char* when) {
        for (int t = 0; t < ms; t += 100) {
            time().advance(100);
            QCoreApplication::processEvents();
            EXPECT_NE(midi().port(midi::PortId::A).deviceName(), "Sound") << when << ", at " << t << " ms";
            EXPECT_NE(in.deviceName(), "Pads") << when << ", at " << t << " ms";
        }
    };
    for (const int okAfter : {0, 100, 250, 400, 500, 600, 1000, 3000}) {
        SCOPED_TRACE(::testing::Message() << "opened again " << okAfter << " ms after the devices went");
        show().midiOutA = 2;
        show().midiOutB = 3;
        show().midiInDevice = 1;
        midiportnames::choose(midiportnames::Port::OutA, 2, {}, -1);
        midiportnames::choose(midiportnames::Port::OutB, 3, {}, -1);
        midiportnames::choose(midiportnames::Port::In, 1, {}, -1);
        midi().setDevices({"Lights", "Sound"});
        midi().setInputs({"Keys", "Pads"});
        win<Imidiout>().OpenMIDI();
        win<Imidiin>().MIDIINOpen();
        QCoreApplication::processEvents();
        ASSERT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
        ASSERT_EQ(midi().port(midi::PortId::B).deviceName(), "Sound");
        ASSERT_EQ(in.deviceName(), "Keys");
        midi().setDevices({"Sound"});
        midi().setInputs({"Pads"});
        run(okAfter, "before");
        win<Imidiout>().OpenMIDI();
        win<Imidiin>().MIDIINOpen();
        run(static_cast<int>(midiwait::kSettle.count()) + 1500, "after");
        EXPECT_EQ(midi().port(midi::PortId::B).deviceName(), "Sound");
        // Left as it was, a port lost mid-show is told by its notice alone.
        EXPECT_TRUE(prompter().boxes().empty());
        EXPECT_FALSE(registry().windowShown(WindowId::Settings));
        EXPECT_EQ(saidOfPortA(prompter()), QStringList{portnotices::text(QStringLiteral("MIDI Out A"), QStringLiteral("Lights"))});
        midi().setDevices({"Lights", "Sound"});
        midi().setInputs({"Keys", "Pads"});
        run(2000, "back");
        EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
        EXPECT_EQ(midi().port(midi::PortId::B).deviceName(), "Sound");
        EXPECT_EQ(in.deviceName(), "Keys");
        EXPECT_EQ(in.state(), midi::MidiInPort::Receiving);
        win<Imidiout>().closeMIDI();
        in.close();
        registry().setWindowShown(WindowId::Settings, false);
        prompter().clear();
    }
}

// Devices missing at the settle come while port A's box stands, their
// clients not running yet (each open refused): the box goes as soon as the
// devices are listed, no box comes for the input, whose device is listed
// by the time it could, nor its Settings; each port says it goes nowhere,
// naming its device, and links by itself once its device lets it.
TEST_F(Dispatcher, ABoxGoesOnceItsDeviceIsListedThoughItRefusesForAWhile) {
    show().midiInDevice = 0;
    win<Imidiin>().MIDIINOpen();
    midi().setDevices({});
    midi().setInputs({});
    bool refusing = true;
    midi().setOpenRefusal([&](midi::PortId, const std::string&) { return refusing; });
    midi().refuseInput(true);
    show().midiOutA = 2;
    show().midiInDevice = 1;
    midiportnames::choose(midiportnames::Port::OutA, 2, {"Lights"}, 0);
    midiportnames::choose(midiportnames::Port::In, 1, {"Keys"}, 0);
    prompter().clear();
    win<Imidiout>().OpenMIDI();
    win<Imidiin>().MIDIINOpen();
    const int told = static_cast<int>((midiwait::kWatchEvery + midiwait::kRetryEvery).count());
    int open = 0;
    prompter().whileOpen = [&](const PromptRecord&) {
        const std::size_t at = prompter().records.size() - 1;
        ++open;
        EXPECT_EQ(open, 1) << "a box stacked on another";
        midi().setDevices({"Lights"});
        midi().setInputs({"Keys"});
        int t = 0;
        for (; t < 10000 && !prompter().records.at(at).withdrawn; t += 250) {
            time().advance(250);
            QCoreApplication::processEvents();
        }
        EXPECT_LE(t, told) << "the box stood with its device listed";
        --open;
    };
    for (int t = 0; t < 8000; t += 250) {
        time().advance(250);
        QCoreApplication::processEvents();
    }
    prompter().whileOpen = nullptr;
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, midiout::kPortsBoxText);
    EXPECT_FALSE(registry().windowShown(WindowId::Settings)) << "Settings for a device that is there";
    QStringList standing;
    for (const PromptRecord& r : prompter().standingNotices()) standing << r.text;
    EXPECT_THAT(standing, testing::UnorderedElementsAre(portnotices::text("MIDI Out A", "Lights"),
                                                        portnotices::text("MIDI In", "Keys")));
    EXPECT_FALSE(midi().port(midi::PortId::A).isOpen());
    refusing = false;
    midi().refuseInput(false);
    for (int t = 0; t < told; t += 250) {
        time().advance(250);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(midi().port(midi::PortId::A).deviceName(), "Lights");
    EXPECT_EQ(midi().input().deviceName(), "Keys");
    EXPECT_EQ(midi().input().state(), midi::MidiInPort::Receiving);
    EXPECT_TRUE(prompter().standingNotices().empty());
    win<Imidiout>().closeMIDI();
}

}  // namespace
}  // namespace zel
