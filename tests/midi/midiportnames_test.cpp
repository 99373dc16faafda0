// Each output port opens on the device the operator chose by name, whatever
// order and moment the devices are listed in tonight: two interfaces
// registering one after the other, a bridge started later, two devices of
// one make, a device renamed, a show set up on another machine.

#include "core/midiportnames.h"
#include "core/showevents.h"
#include "midi/midiwire.h"
#include "platform/registry.h"
#include "platform/testprompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <algorithm>
#include <optional>
#include <random>

namespace zel::test {
namespace {

using midiportnames::Port;

// The list the operator chose from at the settings: A on the lighting desk
// (setting 2), B on the sound desk (setting 3).
const std::vector<std::string> kChosenFrom{"Lights", "Sound", "Keys"};

TEST(MidiPortNames, AChoiceIsFoundByItsNameAndItsPlaceAmongDevicesOfThatName) {
    const std::vector<std::string> then{"Synth:Synth MIDI 1 24:0", "Desk", "Synth:Synth MIDI 1 28:0"};
    const midiportnames::Choice second = midiportnames::choiceOf(then, 2, 4);
    EXPECT_EQ(second, (midiportnames::Choice{4, "Synth:Synth MIDI 1", 1}));
    const struct {
        const char* what;
        std::vector<std::string> now;
        std::optional<int> at;
    } cases[] = {
        {"the same list", then, 2},
        {"plugged in again with new numbers, another device first",
         {"Bridge", "Synth:Synth MIDI 1 20:0", "Synth:Synth MIDI 1 32:0"}, 2},
        {"only one of the two is there yet", {"Desk", "Synth:Synth MIDI 1 20:0"}, std::nullopt},
        {"renamed", {"Synth:Synth MIDI 2 24:0", "Desk", "Synth:Synth MIDI 2 28:0"}, std::nullopt},
        {"nothing listed", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(midiportnames::find(c.now, second), c.at) << c.what;
}

class MidiPortNamesTest : public MidiOutTest {
protected:
    void SetUp() override {
        MidiOutTest::SetUp();
        show().showPath = QStringLiteral("/shows/tonight.zel");
    }
    // The operator's choice at the settings, as OK stores it.
    void choose(int16_t a, int16_t b, const std::vector<std::string>& from) {
        show().midiOutA = a;
        show().midiOutB = b;
        midiportnames::choose(Port::OutA, a, from, a - 2);
        midiportnames::choose(Port::OutB, b, from, b - 2);
    }
    int positionNotices() {
        int n = 0;
        for (const PromptRecord& r : prompter().notices())
            n += r.text.startsWith(QStringLiteral("No device has been chosen by name"));
        return n;
    }
};

// The devices come one by one after the server answers, each listed where
// the server puts it (the end of the list, or anywhere): at every moment
// each port is closed or on its own device, never on the other's, and each
// ends on its own, its Note On at its device.
TEST_F(MidiPortNamesTest, EachPortEndsOnTheDeviceOfItsNameWhateverOrderAndMomentTheyComeIn) {
    struct Arrival {
        std::string device;
        int at;  // ms after the open
    };
    std::vector<std::vector<Arrival>> evenings{
        // B's device 2 s after the server, A's 6 s after.
        {{"Sound", 2000}, {"Lights", 6000}},
        {{"Keys", 0}, {"Sound", 0}, {"Lights", 3000}},
    };
    for (int a = 0; a <= 6000; a += 1000)
        for (int b = 0; b <= 6000; b += 1000) evenings.push_back({{"Lights", a}, {"Sound", b}, {"Keys", (a + b) / 2}});
    std::mt19937 random(127);
    for (int n = 0; n < 40; ++n) {
        std::vector<Arrival> e;
        for (const std::string& d : kChosenFrom) e.push_back({d, 250 * int(random() % 28)});
        evenings.push_back(e);
    }
    choose(2, 3, kChosenFrom);
    for (std::size_t n = 0; n < evenings.size(); ++n) {
        const std::vector<Arrival>& evening = evenings[n];
        SCOPED_TRACE(testing::Message() << "evening " << n << ": Lights at " << evening[0].at << ", "
                                        << evening[1].device << " at " << evening[1].at);
        std::vector<std::string> listed;
        const auto arrive = [&](int t) {
            for (const Arrival& a : evening)
                if (a.at == t) {
                    // The first evenings append; the random ones put it anywhere.
                    const std::size_t at = n < 51 ? listed.size() : random() % (listed.size() + 1);
                    listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(at), a.device);
                }
            midi().setDevices(listed);
        };
        out().closeMIDI();
        prompter().clear();
        arrive(0);
        out().OpenMIDI();
        for (int t = 250; t <= 9000; t += 250) {
            arrive(t);
            time().advance(250);
            QCoreApplication::processEvents();
            ASSERT_THAT(openOn(PortId::A), testing::AnyOf("", "Lights")) << "at " << t;
            ASSERT_THAT(openOn(PortId::B), testing::AnyOf("", "Sound")) << "at " << t;
        }
        EXPECT_EQ(openOn(PortId::A), "Lights");
        EXPECT_EQ(openOn(PortId::B), "Sound");
        midi().clear();
        out().MIDISendNow(0x90, 60, 100, "A");
        out().MIDISendNow(0x91, 62, 100, "B");
        EXPECT_EQ(midi().wire(), (std::vector<std::pair<PortId, Bytes>>{{PortId::A, {0x90, 60, 100}},
                                                                        {PortId::B, {0x91, 62, 100}}}));
        EXPECT_EQ(positionNotices(), 0);
        // The show keeps its positions: only the settings change them.
        EXPECT_EQ(show().midiOutA, 2);
        EXPECT_EQ(show().midiOutB, 3);
    }
}

// Where no name is known for the port here (a show set up on another
// machine, or an older one), or the one known was chosen at another
// position (the show edited elsewhere), the position decides, and the log
// and the port's notice name the device it opened on. A device that was
// renamed is not the device chosen: the port waits for it, with its box.
TEST_F(MidiPortNamesTest, WhereNoNameIsKnownThePositionDecidesAndSaysWhichDevice) {
    const struct Case {
        const char* what;
        std::optional<std::vector<std::string>> chosenFrom;  // none: no choice made here
        int16_t chosenA, chosenB;                            // the settings the choice was made at
        int16_t a, b;
        std::vector<std::string> tonight;
        std::string onA, onB;
        int notices, boxes;
    } cases[] = {
        {"a show from another machine", std::nullopt, 0, 0, 2, 3, {"Sound", "Lights"}, "Sound", "Lights", 2, 0},
        {"chosen at other positions", std::vector<std::string>{"Keys", "Lights", "Sound"}, 3, 4, 2, 3,
         {"Sound", "Lights"}, "Sound", "Lights", 2, 0},
        {"A's device renamed", kChosenFrom, 2, 3, 2, 3, {"Lights MkII", "Sound"}, "", "Sound", 0, 1},
        {"the mapper names no device", kChosenFrom, 2, 3, 1, 3, {"Sound", "Lights"}, "Sound", "Sound", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        midiportnames::reset();
        show().showPath = QString::fromLatin1(c.what);
        if (c.chosenFrom) choose(c.chosenA, c.chosenB, *c.chosenFrom);
        // The positions the show file holds now.
        show().midiOutA = c.a;
        show().midiOutB = c.b;
        out().closeMIDI();
        prompter().clear();
        log().clear();
        midi().setDevices(c.tonight);
        out().OpenMIDI();
        pastTheSettle();
        EXPECT_EQ(openOn(PortId::A), c.onA);
        EXPECT_EQ(openOn(PortId::B), c.onB);
        EXPECT_EQ(positionNotices(), c.notices);
        EXPECT_EQ(portBoxes(), c.boxes);
        int lines = 0;
        for (const auto& r : log().lines()) lines += r.text.startsWith(QStringLiteral("No device has been chosen by name"));
        EXPECT_EQ(lines, c.notices);
        if (c.notices > 0)
            EXPECT_TRUE(prompter().notices()[0].text.contains(QString::fromStdString("\"" + c.onA + "\"")));
    }
}

// The choice belongs to the show's file: kept in the store under its path,
// read back when the show is opened again, taken along by a save under
// another name, and none for another show.
TEST_F(MidiPortNamesTest, TheChoiceIsKeptPerShowFileAndFollowsASaveUnderAnotherName) {
    choose(2, 3, kChosenFrom);
    midiportnames::reset();
    ASSERT_TRUE(midiportnames::chosen(Port::OutA, 2).has_value());
    EXPECT_EQ(midiportnames::chosen(Port::OutA, 2)->name, "Lights");
    EXPECT_FALSE(midiportnames::chosen(Port::OutA, 3).has_value()) << "chosen at another position";
    show().showPath = QStringLiteral("/shows/other.zel");
    EXPECT_FALSE(midiportnames::chosen(Port::OutB, 3).has_value());
    // A new show, chosen before its first save, saved under a name.
    show().showPath.clear();
    emit showEvents().replaced();
    choose(2, 3, {"Keys", "Lights", "Sound"});
    show().showPath = QStringLiteral("/shows/new.zel");
    emit showEvents().saved();
    midiportnames::reset();
    EXPECT_EQ(midiportnames::chosen(Port::OutB, 3)->name, "Lights");
}

// The show is the file, however its path is typed: opened again from its
// folder by its name alone, by a path with "..", or through a link, it
// finds the names chosen with its full path; another file finds none.
TEST_F(MidiPortNamesTest, TheChoiceIsFoundByTheFileWhateverPathNamesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString full = dir.filePath(QStringLiteral("show.zel"));
    for (const QString& file : {full, dir.filePath(QStringLiteral("other.zel"))}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(full, dir.filePath(QStringLiteral("link.zel"))));
    show().showPath = full;
    choose(2, 3, kChosenFrom);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const struct {
        QString path;
        bool found;
    } cases[] = {
        {QStringLiteral("show.zel"), true},
        {QStringLiteral("./sub/../show.zel"), true},
        {dir.filePath(QStringLiteral("link.zel")), true},
        {QStringLiteral("link.zel"), true},
        {QStringLiteral("other.zel"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        midiportnames::reset();
        show().showPath = c.path;
        const std::optional<midiportnames::Choice> a = midiportnames::chosen(Port::OutA, 2);
        EXPECT_EQ(a.has_value(), c.found);
        if (a) EXPECT_EQ(a->name, "Lights");
    }
    ASSERT_TRUE(QDir::setCurrent(before));
}

// Names chosen with the version before, which kept them under the show's
// path as it was opened (through a linked folder, the link's): found there,
// so the port opens on the chosen device and says no false "not chosen",
// and carried over to the file's own key, where they are found from then on
// whatever path opens the file. The earlier value stays as it was; one
// already under the file's own key is the one used.
TEST_F(MidiPortNamesTest, NamesKeptUnderThePathAsOpenedByAnEarlierVersionAreFoundAndCarriedOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shows")));
    const QString real = dir.filePath(QStringLiteral("shows/show.zel"));
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("shows")), dir.filePath(QStringLiteral("linked"))));
    const QString asOpened = dir.filePath(QStringLiteral("linked/show.zel"));
    // The earlier version's value name: the path as opened, hashed.
    const auto earlierName = [](const QString& path, const char* port) {
        return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex()) +
               u'-' + QLatin1String(port);
    };
    const auto write = [](const QString& name, const QString& value) {
        std::unique_ptr<RegKey> key = RegKey::open(midiportnames::kKey);
        if (!key) key = RegKey::create(midiportnames::kKey);
        ASSERT_TRUE(key);
        key->writeText(name, value);
        ASSERT_TRUE(key->close());
    };
    const auto read = [](const QString& name) {
        const std::unique_ptr<RegKey> key = RegKey::open(midiportnames::kKey);
        return key ? key->readText(name) : RegRead<QString>{};
    };
    // Lights chosen for A at setting 2 and Sound for B at 3, tonight listed
    // the other way round: by position each would be on the other's device.
    const std::vector<std::string> tonight{"Sound", "Lights"};
    const struct Case {
        const char* what;
        bool alsoUnderTheFile;  // a later choice under the file's own key
        std::string onA, onB;
    } cases[] = {
        // In this order: the first leaves the file's own key holding what it carried over.
        {"only the earlier key holds them", false, "Lights", "Sound"},
        {"the file's own key holds a later choice", true, "Sound", "Lights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(earlierName(asOpened, "OutA"), QStringLiteral("2\t0\tLights"));
        write(earlierName(asOpened, "OutB"), QStringLiteral("3\t0\tSound"));
        if (c.alsoUnderTheFile) {
            write(midiportnames::valueName(real, Port::OutA), QStringLiteral("2\t0\tSound"));
            write(midiportnames::valueName(real, Port::OutB), QStringLiteral("3\t0\tLights"));
        }
        midiportnames::reset();
        show().showPath = asOpened;
        show().midiOutA = 2;
        show().midiOutB = 3;
        out().closeMIDI();
        prompter().clear();
        midi().setDevices(tonight);
        out().OpenMIDI();
        pastTheSettle();
        EXPECT_EQ(openOn(PortId::A), c.onA);
        EXPECT_EQ(openOn(PortId::B), c.onB);
        EXPECT_EQ(positionNotices(), 0);
        EXPECT_EQ(portBoxes(), 0);
        // Under the file's own key from now on: opened by its own path.
        midiportnames::reset();
        show().showPath = real;
        ASSERT_TRUE(midiportnames::chosen(Port::OutA, 2).has_value());
        EXPECT_EQ(midiportnames::chosen(Port::OutA, 2)->name, c.onA);
        EXPECT_EQ(midiportnames::chosen(Port::OutB, 3)->name, c.onB);
        EXPECT_EQ(read(earlierName(asOpened, "OutA")).value, QStringLiteral("2\t0\tLights"));
    }
}

// A damaged store that names one device for both outputs (the settings
// never choose one device for both): neither name is used, each output
// opens by its position, on devices of their own, the notices name them,
// and the log says why.
TEST_F(MidiPortNamesTest, AStoreNamingOneDeviceForBothOutputsUsesNeitherNameAndSaysSo) {
    {
        std::unique_ptr<RegKey> key = RegKey::create(midiportnames::kKey);
        ASSERT_TRUE(key);
        key->writeText(midiportnames::valueName(show().showPath, Port::OutA), QStringLiteral("2\t0\tLights"));
        key->writeText(midiportnames::valueName(show().showPath, Port::OutB), QStringLiteral("3\t0\tLights"));
        ASSERT_TRUE(key->close());
    }
    midiportnames::reset();
    show().midiOutA = 2;
    show().midiOutB = 3;
    midi().setDevices({"Sound", "Lights", "Keys"});
    out().OpenMIDI();
    pastTheSettle();
    EXPECT_EQ(openOn(PortId::A), "Sound");
    EXPECT_EQ(openOn(PortId::B), "Lights");
    EXPECT_EQ(positionNotices(), 2);
    EXPECT_EQ(portBoxes(), 0);
    const auto lines = log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& r) {
        return r.level == LogLevel::Warning &&
               r.text.contains(QLatin1String("names one device, \"Lights\", for both MIDI Out A and MIDI Out B"));
    }));
}

}  // namespace
}  // namespace zel::test
