// The settings rules: the device lists, the load, the buss list's edits, the
// handlers that act at once and OK's four stages.

#include "settingsformtest.h"

#include "core/commandtable.h"
#include "core/midiportnames.h"
#include "core/registrycontrols.h"
#include "platform/registry.h"
#include "support/qstringprint.h"

#include <QFile>

namespace zel::test {
namespace {

using namespace settingsdlg;

TEST_F(SettingsFormTest, MidiListsKeepOneEntryPerDeviceNumber) {
    struct Case {
        std::vector<std::string> outputs, inputs;
        QStringList outList, inList;
    };
    const Case cases[] = {
        {{"Synth", "Lights"}, {"Keys"},
         {kNoSelectedDevice, QStringLiteral("Default MIDI Output"), QStringLiteral("Synth"), QStringLiteral("Lights")},
         {kNoSelectedDevice, QStringLiteral("Keys")}},
        {{}, {}, {kNoSelectedDevice, kUnknownDevice}, {kNoSelectedDevice}},
        // A device that cannot be named keeps its place.
        {{"", "Lights"}, {"", "Keys"},
         {kNoSelectedDevice, QStringLiteral("Default MIDI Output"), kUnknownDevice, QStringLiteral("Lights")},
         {kNoSelectedDevice, kUnknownDevice, QStringLiteral("Keys")}},
    };
    for (const Case& c : cases) {
        midiSystem().setDevices(c.outputs);
        midiSystem().setInputs(c.inputs);
        EXPECT_EQ(midiOutputList(midiSystem()), c.outList);
        EXPECT_EQ(midiInputList(midiSystem()), c.inList);
    }
}

TEST_F(SettingsFormTest, LoadPutsStoredValuesInAndMendsOnlyOptimize) {
    unloadForm();
    show().midiOutA = 2;
    show().midiOutB = 3;
    show().listenChannel = 16;
    settings().optimize = 5;
    settings().goDebounce = 0;
    settings().pcTrig3 = 7;
    settings().systemPC0 = 0;
    form = loadForm();
    EXPECT_TRUE(settingsOpen());
    EXPECT_EQ(form.outA.value(form.portA), QStringLiteral("Synth"));
    EXPECT_EQ(form.outB.value(form.portB), QStringLiteral("Lights"));
    EXPECT_EQ(form.listen, 16);
    EXPECT_EQ(form.optimize, 1);
    EXPECT_EQ(form.debounceTime, QStringLiteral("200"));
    EXPECT_EQ(form.pcTrig[2], 7);
    EXPECT_TRUE(form.systemPC);
    EXPECT_EQ(labels(form.inUse, &BussRow::device), (QStringList{"Desk Left", "Desk Right"}));
    EXPECT_EQ(labels(form.inUse, &BussRow::description), (QStringList{"Buss 1", "Buss 2"}));
    unloadForm();
    // Closing without OK keeps the mended rate, and nothing else changed.
    EXPECT_FALSE(settingsOpen());
    EXPECT_EQ(settings().optimize, 1);
    EXPECT_EQ(settings().goDebounce, 0);
}

TEST_F(SettingsFormTest, AnEmptyBussTableShowsThePlaceholderRow) {
    for (std::vector<BussEntry> table : {std::vector<BussEntry>(1), std::vector<BussEntry>(2)}) {
        const BussRows rows = showdsdevices(table);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], placeholderRow());
        EXPECT_EQ(rows[0].winIndex, QStringLiteral("0"));
    }
}

TEST_F(SettingsFormTest, AvailableListEndsWithTheVirtualPort) {
    EXPECT_EQ(labels(BussRows{}, &BussRow::label), QStringList{});
    QStringList devices, numbers;
    for (const AvailRow& a : form.avail) devices << a.label + a.device, numbers << a.winEnum;
    EXPECT_EQ(devices, (QStringList{"1.Desk Left", "2.Desk Right", "3.Booth", "4.{Virtual Programming Port}"}));
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "0"}));
    EXPECT_TRUE(form.avail.back().isVirtual());
}

TEST_F(SettingsFormTest, AddTakesEachDeviceOnceAndThePortAnyNumberOfTimes) {
    BussRows rows{placeholderRow()};
    EXPECT_TRUE(addDevice(rows, form.avail, avail("Desk Right")));
    EXPECT_FALSE(addDevice(rows, form.avail, avail("Desk Right")));
    EXPECT_TRUE(addDevice(rows, form.avail, avail(kVirtualPort)));
    EXPECT_TRUE(addDevice(rows, form.avail, avail(kVirtualPort)));
    EXPECT_EQ(labels(rows, &BussRow::label), (QStringList{"1.", "2.", "3."}));
    EXPECT_EQ(labels(rows, &BussRow::device), (QStringList{"Desk Right", kVirtualPort, kVirtualPort}));
    EXPECT_EQ(labels(rows, &BussRow::description), (QStringList{"Buss 1", "Buss 2", "Buss 3"}));
    EXPECT_EQ(labels(rows, &BussRow::winIndex), (QStringList{"2", "0", "0"}));
    EXPECT_FALSE(addDevice(rows, form.avail, -1));
}

TEST_F(SettingsFormTest, AVirtualRowsBussNumberDoesNotBlockADevice) {
    // A virtual port that came from the table carries the buss it plays on.
    BussRows rows{{"1.", "Desk Left", "Buss 1", "1", "desk_left"}, {"2.", kVirtualPort, "Prog", "2", kVirtualGuid}};
    EXPECT_TRUE(addDevice(rows, form.avail, avail("Desk Right")));
    EXPECT_EQ(labels(rows, &BussRow::device), (QStringList{"Desk Left", kVirtualPort, "Desk Right"}));
}

TEST_F(SettingsFormTest, RemoveRenumbersDefaultNamesAndAsksForTheLastRow) {
    struct Case {
        BussRows rows;
        int remove;
        QStringList names;
    };
    BussRows twelve;
    for (int k = 1; k <= 12; ++k)
        twelve.push_back({QString::number(k) + u'.', "D", QStringLiteral("Buss %1").arg(k), QString::number(k), "g"});
    QStringList elevenNames;
    for (int k = 1; k <= 11; ++k) elevenNames << QStringLiteral("Buss %1").arg(k);
    const Case cases[] = {
        {rowsNamed({"Buss 1", "Buss 2", "Stage L", "Buss 4"}), 1, {"Buss 1", "Stage L", "Buss 3"}},
        {twelve, 1, elevenNames},
    };
    for (const Case& c : cases) {
        BussRows rows = c.rows;
        EXPECT_TRUE(removeDevice(rows, c.remove, [] { return true; }));
        EXPECT_EQ(labels(rows, &BussRow::description), c.names);
        EXPECT_EQ(rows.back().label, QString::number(rows.size()) + u'.');
    }
    for (const bool yes : {false, true}) {
        BussRows rows = rowsNamed({"Buss 1"});
        int asked = 0;
        EXPECT_EQ(removeDevice(rows, 0, [&] { return ++asked, yes; }), yes);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(rows.front().isPlaceholder(), yes);
        EXPECT_EQ(rows.size(), 1u);
    }
    BussRows only{placeholderRow()};
    EXPECT_FALSE(removeDevice(only, 0, [] { return true; }));
    EXPECT_FALSE(removeDevice(only, -1, [] { return true; }));
}

TEST_F(SettingsFormTest, UpAndDownSwapRowsAndDefaultNamesFollow) {
    BussRows rows{{"1.", "A", "Buss 1", "1", "a"}, {"2.", "B", "FOH", "2", "b"}};
    EXPECT_EQ(moveDevice(rows, 0, +1), 1);
    EXPECT_EQ(labels(rows, &BussRow::device), (QStringList{"B", "A"}));
    EXPECT_EQ(labels(rows, &BussRow::description), (QStringList{"FOH", "Buss 2"}));
    EXPECT_EQ(labels(rows, &BussRow::label), (QStringList{"1.", "2."}));
    const BussRows before = rows;
    EXPECT_EQ(moveDevice(rows, 0, -1), 0);
    EXPECT_EQ(moveDevice(rows, 1, +1), 1);
    EXPECT_EQ(rows, before);
}

TEST_F(SettingsFormTest, ActingAtOnceHandlersStoreAndApply) {
    optionClicked(Option::gridcheck, true);
    optionClicked(Option::loadshow, false);
    EXPECT_TRUE(settings().optionsCueGrid);
    EXPECT_FALSE(settings().optionsLoadStartup);
    EXPECT_TRUE(calls().contains("clist.applySettings"));
}

TEST_F(SettingsFormTest, FontsRoundHalvesToEvenAndCancelChangesNothing) {
    RegistrySettings& s = settings();
    prompter().fontAnswers.push_back(std::nullopt);
    chooseFont(FontTarget::cuelist);
    EXPECT_EQ(s.cuelistfont, QStringLiteral("Tahoma"));
    EXPECT_EQ(s.cuelistsize, 14);
    struct Case {
        double points;
        int stored;
    };
    for (const Case c : {Case{10.5, 10}, Case{11.5, 12}, Case{9.4, 9}}) {
        QFont f(QStringLiteral("Courier"));
        f.setPointSizeF(c.points);
        f.setBold(true);
        prompter().fontAnswers.push_back(f);
        chooseFont(FontTarget::message);
        EXPECT_EQ(s.messagesize, c.stored) << c.points;
        EXPECT_EQ(s.messagefont, QStringLiteral("Courier"));
        EXPECT_TRUE(s.messagebold);
        EXPECT_FALSE(s.messageitalic);
    }
}

TEST_F(SettingsFormTest, ColoursStoreRedLowAndBlackAsWhite) {
    RegistrySettings& s = settings();
    prompter().colourAnswers = {QColor(Qt::black), QColor(255, 0, 0), std::nullopt};
    chooseColour(ColourTarget::cuelist);
    EXPECT_EQ(s.cuelistBackground, 0xFFFFFF);
    chooseColour(ColourTarget::notes);
    EXPECT_EQ(s.notesBackground, 0x0000FF);
    chooseColour(ColourTarget::notes);
    EXPECT_EQ(s.notesBackground, 0x0000FF);
    EXPECT_EQ(prompter().records.front().title, QStringLiteral("Cuelist Background Colour"));
}

TEST_F(SettingsFormTest, RefusedPortChoicesChangeNothing) {
    struct Case {
        std::vector<std::string> outputs;
        int a, b;
        QString box;  // empty: accepted
    };
    const QString same = QStringLiteral("Output Ports Must Map to Separate Devices!");
    const QString invalid = QStringLiteral("The specified MIDI configuration is invalid. Please choose alternative ports.");
    const Case cases[] = {
        {{"Synth", "Lights"}, 1, 1, same},
        {{"Synth", "Lights"}, 3, 3, same},
        {{"", "Lights"}, 2, 3, invalid},
        {{}, 1, 0, invalid},
        {{"Synth", "Lights"}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        midiSystem().setDevices(c.outputs);
        unloadForm();
        form = loadForm();
        prompter().clear();
        calls().clear();
        form.portA = c.a;
        form.portB = c.b;
        const OkResult r = applyOk(form);
        if (c.box.isEmpty()) {
            EXPECT_EQ(r, OkResult::Closed);
            EXPECT_TRUE(prompter().boxes().empty());
            EXPECT_TRUE(calls().contains("midiout.OpenMIDI"));
            continue;
        }
        EXPECT_EQ(r, OkResult::Refused) << c.a << " " << c.b;
        EXPECT_EQ(boxTexts(), QStringList{c.box});
        EXPECT_EQ(prompter().lastBox()->title, QStringLiteral("MIDI Ports"));
        EXPECT_EQ(show().midiOutA, 0);
        EXPECT_FALSE(calls().contains("midiout.OpenMIDI"));
        EXPECT_TRUE(settingsOpen());
        EXPECT_FALSE(iniWritten());
    }
}

// A setting no device can stand for (a negative one, Out B at Out A's
// device, from a damaged or hand-made show) opens its port at none, and the
// settings show it so; OK with the ports left as shown writes none, with no
// box and the other port as it was.
TEST_F(SettingsFormTest, APortWhoseSettingNoDeviceCanStandForShowsNoneAndOkWritesNone) {
    midiSystem().setDevices({"Synth", "Lights"});
    midiSystem().setInputs({"Keys"});
    const struct Case {
        const char* what;
        int16_t a, b, in;
        int shownA, shownB, shownIn;
        int16_t afterA, afterB, afterIn;
    } cases[] = {
        {"B at A's device", 3, 3, 1, 3, 0, 1, 3, 0, 1},
        {"both on the mapper", 1, 1, 0, 1, 0, 0, 1, 0, 0},
        {"A and the input negative", -5, 2, -2, 0, 2, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show().midiOutA = c.a;
        show().midiOutB = c.b;
        show().midiInDevice = c.in;
        unloadForm();
        form = loadForm();
        EXPECT_EQ(form.portA, c.shownA);
        EXPECT_EQ(form.portB, c.shownB);
        EXPECT_EQ(form.midiIn, c.shownIn);
        prompter().clear();
        ASSERT_EQ(applyOk(form), OkResult::Closed);
        EXPECT_TRUE(prompter().boxes().empty());
        EXPECT_EQ(show().midiOutA, c.afterA);
        EXPECT_EQ(show().midiOutB, c.afterB);
        EXPECT_EQ(show().midiInDevice, c.afterIn);
    }
}

// The settings show the device each port really has: the one it is open
// on, else the one chosen for it by name, wherever the list has it now (a
// port waiting for its device shows none). OK keeps a waiting port as it
// was, keeps an output's setting where its device has moved in the list,
// and takes each port's device by its name.
TEST_F(SettingsFormTest, ThePortsShowTheDevicesTheyReallyHaveAndOkKeepsTheirNames) {
    using midiportnames::Port;
    show().showPath = QStringLiteral("/shows/tonight.zel");
    show().midiOutA = 2;
    show().midiOutB = 3;
    show().midiInDevice = 1;
    midiportnames::choose(Port::OutA, 2, {"Lights", "Drums"}, 0);
    midiportnames::choose(Port::OutB, 3, {"Lights", "Drums"}, 1);
    // Tonight the devices are listed in another order, B's is not there, and
    // the input opened by its position on another machine's show.
    midiSystem().setDevices({"Sound", "Lights"});
    midiSystem().setInputs({"Desk", "Keys"});
    midiSystem().input().openOn("Keys");
    unloadForm();
    form = loadForm();
    EXPECT_EQ(form.outA.value(form.portA), QStringLiteral("Lights"));
    EXPECT_EQ(form.portB, -1);
    EXPECT_EQ(form.in.value(form.midiIn), QStringLiteral("Keys"));
    ASSERT_EQ(applyOk(form), OkResult::Closed);
    EXPECT_EQ(show().midiOutA, 2) << "moved in the list, not by the operator";
    EXPECT_EQ(show().midiOutB, 3) << "left waiting for its device";
    EXPECT_EQ(show().midiInDevice, 2);
    EXPECT_EQ(midiportnames::chosen(Port::OutA, 2)->name, "Lights");
    EXPECT_EQ(midiportnames::chosen(Port::OutB, 3)->name, "Drums");
    EXPECT_EQ(midiportnames::chosen(Port::In, 2)->name, "Keys");
}

// The outputs as the list has them tonight, each port open on its device
// or not (a device gone mid-show leaves its port waiting for it), with names
// known here or not: the settings show each port's real device or none,
// OK without a change writes each output's setting as it was, and OK never
// writes both outputs at one position.
TEST_F(SettingsFormTest, TheOutputsShowTheirRealDevicesAndOkNeverPutsBothAtOnePosition) {
    using midiportnames::Port;
    struct Case {
        const char* what;
        bool named;                          // the devices' names are known here (A at 2, B at 3)
        std::vector<std::string> listed;     // the outputs listed now
        std::string openA, openB;            // the device each port is open on; empty: closed
        QString shownA, shownB;              // empty: none shown
        int changeB;                         // the operator's choice for B; -1 none
        int16_t a, b;                        // the settings after OK; -1: refused
    };
    const QString none;
    const Case cases[] = {
        {"A waits for its named device, B's is listed first", true, {"devB"}, "", "devB", none, "devB", -1, 2, 3},
        {"A's device gone mid-show, no names", false, {"devB"}, "devA", "devB", none, "devB", -1, 2, 3},
        {"B's device gone mid-show, no names", false, {"devA"}, "devA", "devB", "devA", none, -1, 2, 3},
        {"both listed in another order, named", true, {"devB", "devA"}, "devA", "devB", "devA", "devB", -1, 2, 3},
        {"both listed in another order, no names", false, {"devB", "devA"}, "devA", "devB", "devA", "devB", -1, 2, 3},
        {"B changed onto the waiting A's position", true, {"devC", "devB"}, "", "devB", none, "devB", 2, -1, -1},
        {"B changed onto the moved A's setting", true, {"devC", "devA", "devB"}, "devA", "devB", "devA", "devB", 2,
         3, 2},
        {"B changed to another device while A waits", true, {"devB", "devC"}, "", "devB", none, "devB", 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        midiportnames::reset();
        show().showPath = QStringLiteral("/shows/elsewhere-%1.zel").arg(&c - cases);
        show().midiOutA = 2;
        show().midiOutB = 3;
        show().midiInDevice = 0;
        if (c.named) {
            midiportnames::choose(Port::OutA, 2, {"devA", "devB"}, 0);
            midiportnames::choose(Port::OutB, 3, {"devA", "devB"}, 1);
        }
        midiSystem().setDevices({"devA", "devB", "devC"});
        for (const auto& [id, device] : {std::pair{midi::PortId::A, c.openA}, std::pair{midi::PortId::B, c.openB}}) {
            midi::MidiOutPort& port = midiSystem().port(id);
            if (port.isOpen()) port.close();
            if (!device.empty()) port.openOn(device);
        }
        midiSystem().setDevices(c.listed);
        // The program's look at its MIDI peers, as its timer makes it: a
        // port whose device went waits for it then, open on none.
        midiSystem().watchPeers();
        unloadForm();
        form = loadForm();
        EXPECT_EQ(form.outA.value(form.portA), c.shownA);
        EXPECT_EQ(form.outB.value(form.portB), c.shownB);
        prompter().clear();
        if (c.changeB >= 0) form.portB = c.changeB;
        const OkResult r = applyOk(form);
        if (c.a < 0) {
            EXPECT_EQ(r, OkResult::Refused);
            EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Output Ports Must Map to Separate Devices!")});
            EXPECT_EQ(show().midiOutA, 2);
            EXPECT_EQ(show().midiOutB, 3);
            continue;
        }
        ASSERT_EQ(r, OkResult::Closed);
        EXPECT_EQ(show().midiOutA, c.a);
        EXPECT_EQ(show().midiOutB, c.b);
        EXPECT_NE(show().midiOutA, show().midiOutB);
        if (c.named) EXPECT_EQ(midiportnames::chosen(Port::OutA, show().midiOutA)->name, "devA") << "A's choice changed";
    }
}

// The port box's text is the port only when the whole text is a number in
// the 16-bit range; otherwise OK fails at the start of its last stage with
// the standard error box, storing nothing of that stage and writing no
// registry key.
TEST_F(SettingsFormTest, APortTextThatIsNoWholeNumberFailsOkStoringNothingOfTheLastStage) {
    const struct {
        const char* typed;
        int port;  // -1: refused
    } rows[] = {{"6800", 6800}, {" 681 ", 681}, {"12.6", 13}, {"12.5", 12}, {"-5", -5}, {"12ab", -1},
                {"68O", -1},    {"", -1},       {"40000", -1}, {"0x10", -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(networkPortNumber(QString::fromLatin1(row.typed)).value_or(-1), row.port) << row.typed;
    }
    settings().netport = 680;
    const RegistrySettings before = settings();
    form.networkPort = QStringLiteral("12ab");
    form.filterCue = false;
    form.netmaster = !before.netmaster;
    form.cancelLink = !before.cancelGo;
    form.noteTrig[0] = 5;
    EXPECT_EQ(applyOk(form), OkResult::Failed);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_TRUE(prompter().lastBox()->text.contains("Part of Settings initialisation failed"));
    EXPECT_EQ(prompter().lastBox()->title, "Settings");
    EXPECT_EQ(settings().netport, 680);
    EXPECT_EQ(settings().netfiltercue, before.netfiltercue);
    EXPECT_EQ(settings().netmaster, before.netmaster);
    EXPECT_EQ(settings().cancelGo, before.cancelGo);
    EXPECT_EQ(settings().noteTrig1, before.noteTrig1);
    EXPECT_TRUE(settingsOpen());
    EXPECT_FALSE(iniWritten());
}

// The refusal comes with the busses: the MIDI ports, the serial ports and
// the audio options are applied by then, the busses and the registry not.
TEST_F(SettingsFormTest, OnlyVirtualPortsAreRefusedWhenTheBussesAreApplied) {
    form.inUse = {{"1.", kVirtualPort, "Prog", "0", kVirtualGuid}};
    form.portA = 2;
    form.optimize = 2;
    const std::vector<BussEntry> before = show().bussTable;
    EXPECT_EQ(applyOk(form), OkResult::Refused);
    EXPECT_EQ(boxTexts(), QStringList{"Cannot have only Virtual Programming Ports in Show. There must be at least one "
                                      "Physical Output to map to!"});
    EXPECT_EQ(prompter().lastBox()->title, "Zel DirectSound");
    EXPECT_EQ(show().midiOutA, 2);
    EXPECT_EQ(settings().optimize, 2);
    EXPECT_TRUE(calls().contains("midiout.OpenMIDI"));
    EXPECT_TRUE(calls().contains("midiin.MIDIINOpen"));
    EXPECT_EQ(show().bussTable, before);
    EXPECT_TRUE(settingsOpen());
    EXPECT_FALSE(iniWritten());
}

TEST_F(SettingsFormTest, OkAppliesBussesWithVirtualPortsOnTheFirstPhysicalRow) {
    form.inUse.clear();
    for (const char* d : {"{Virtual Programming Port}", "Booth", "{Virtual Programming Port}", "Desk Left"})
        ASSERT_TRUE(addDevice(form.inUse, form.avail, avail(QString::fromLatin1(d))));
    form.inUse[1].description = QStringLiteral("Stage");
    form.portA = 2;
    form.portB = 3;
    form.midiIn = 1;
    form.optimize = 2;
    form.softwareSync = false;
    form.fadeshowprog = false;
    ASSERT_EQ(applyOk(form), OkResult::Closed);
    const std::vector<BussEntry>& t = show().bussTable;
    ASSERT_EQ(t.size(), 6u);
    EXPECT_TRUE(t[1].isVirtual);
    EXPECT_EQ(t[1].deviceIndex, 2);
    EXPECT_EQ(t[3].deviceIndex, 2);
    EXPECT_EQ(t[2].bussName, QStringLiteral("Stage"));
    EXPECT_EQ(t[2].deviceName, QStringLiteral("Booth"));
    EXPECT_EQ(t[4].deviceIndex, 1);
    EXPECT_EQ(t, show().newBussTable);
    EXPECT_EQ(show().midiOutA, 2);
    EXPECT_EQ(show().midiOutB, 3);
    EXPECT_EQ(show().midiInDevice, 1);
    EXPECT_EQ(settings().optimize, 2);
    EXPECT_FALSE(settings().softwareSync);
    EXPECT_FALSE(settings().dsUseProgress);
    EXPECT_TRUE(ZelDSound::dsAvailable());
    // The ports reopen after the values are in, then the players follow.
    const QStringList c = calls();
    EXPECT_LT(c.indexOf("midiout.OpenMIDI"), c.indexOf("midiin.MIDIINOpen"));
    EXPECT_TRUE(c.contains("clist.applySettings"));
    EXPECT_FALSE(settingsOpen());
    EXPECT_TRUE(iniWritten());
}

TEST_F(SettingsFormTest, AFailedRebuildPutsTheEngineBackOnTheKeptTable) {
    offline().setCreateFails("booth", true);
    expectSkipped(1);  // the engine logs the device it could not open
    ASSERT_TRUE(addDevice(form.inUse, form.avail, avail("Booth")));
    const std::vector<BussEntry> before = show().bussTable;
    EXPECT_EQ(applyOk(form), OkResult::Refused);
    EXPECT_EQ(boxTexts(),
              QStringList{"Failure in DS Initialisation: Booth. Please review device capabilities and re-map."});
    EXPECT_EQ(show().bussTable, before);
    EXPECT_EQ(show().newBussTable, before);
    EXPECT_TRUE(ZelDSound::dsAvailable());
    EXPECT_EQ(ZelDSound::state().dsDevices.size(), before.size());
    // Stage 2 stays applied; the settings are not written.
    EXPECT_TRUE(calls().contains("midiout.OpenMIDI"));
    EXPECT_TRUE(settingsOpen());
    EXPECT_FALSE(iniWritten());
}

TEST_F(SettingsFormTest, RemovedBussesAskOnceToRemapToBussOne) {
    for (const MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::No}) {
        SCOPED_TRACE(toString(answer).toStdString());
        show().wavEvents = SparseGrid<WavEvent>(show().playerCount + 1, 3);
        show().wavEvents.edit(1, 0).output = 2;
        show().wavEvents.edit(16, 2).output = 2;
        show().wavEvents.edit(2, 1).output = 1;
        show().wavEvents.edit(3, 1).output = 0;
        // Three busses first: nothing lies beyond them.
        unloadForm();
        form = loadForm();
        ASSERT_TRUE(addDevice(form.inUse, form.avail, avail("Booth")));
        ASSERT_EQ(applyOk(form), OkResult::Closed);
        EXPECT_TRUE(prompter().boxes().empty());
        form = loadForm();
        ASSERT_TRUE(removeDevice(form.inUse, 2, [] { return true; }));
        prompter().msgAnswers = {answer};
        ASSERT_EQ(applyOk(form), OkResult::Closed);
        EXPECT_EQ(boxTexts(), QStringList{"Some cues have buss mapping referring to unavailable devices. Remap?"});
        const int16_t moved = answer == MsgAnswer::Yes ? 0 : 2;
        EXPECT_EQ(show().wavEvents(1, 0).output, moved);
        EXPECT_EQ(show().wavEvents(16, 2).output, moved);
        EXPECT_EQ(show().wavEvents(2, 1).output, 1);
        EXPECT_EQ(show().wavEvents(3, 1).output, 0);
        prompter().clear();
    }
}

TEST_F(SettingsFormTest, OnlyACuesNumberingChangeRelabelsTheCueEditor) {
    form.systemPC = true;
    ASSERT_EQ(applyOk(form), OkResult::Closed);
    EXPECT_EQ(settings().systemPC0, 0);
    EXPECT_FALSE(calls().contains("Edit.updatePC"));
    EXPECT_FALSE(calls().contains("clist.refreshCuelist"));
    form = loadForm();
    form.cuePC = true;
    ASSERT_EQ(applyOk(form), OkResult::Closed);
    EXPECT_EQ(settings().cuePC0, 0);
    EXPECT_TRUE(calls().contains("Edit.updatePC"));
    EXPECT_TRUE(calls().contains("clist.refreshCuelist"));
}

TEST_F(SettingsFormTest, OkStoresTriggersOptionsAndACheckedDebounce) {
    struct Case {
        QString text;
        int16_t stored;
    };
    for (const Case& c : {Case{"0", 200}, Case{"x5", 200}, Case{"999", 999}, Case{"42", 42}}) {
        form = loadForm();
        form.debounceTime = c.text;
        form.noteTrig[7] = 61;
        form.pcTrig[0] = 128;
        form.thru = 2;
        form.cancelLink = form.fireNextCue = form.showNext = form.showExpBold = true;
        form.cancelAuto = form.smoothStop = form.mixerCC = true;
        form.shiftodrag = false;
        ASSERT_EQ(applyOk(form), OkResult::Closed);
        const RegistrySettings& s = settings();
        EXPECT_EQ(s.goDebounce, c.stored) << c.text.toStdString();
        EXPECT_EQ(s.noteTrig8, 61);
        EXPECT_EQ(s.pcTrig1, 128);
        EXPECT_EQ(s.midiThru, 2);
        EXPECT_TRUE(s.cancelGo && s.fireNext && s.showNextCue && s.showBoldExpanded && s.cancelAuto &&
                    s.smoothStop && s.sendCC);
        EXPECT_FALSE(s.optionsHoldShift);
    }
    // What OK wrote is what the next start reads.
    const RegistrySettings written = settings();
    settings() = RegistrySettings{};
    registrycontrols::loadGeneralSettings();
    registrycontrols::loadAppearanceSettings();
    registrycontrols::loadNetworkSettings();
    EXPECT_EQ(settings(), written);
}

}  // namespace
}  // namespace zel::test
