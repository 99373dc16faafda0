/*
 * Checks how settings travel between the RegistrySettings the program holds and an ini file with
 * the sections General, Appearance and Network. Loading a section that does not exist writes its
 * defaults and reads them back; in a section that exists, a missing value reads as zero or empty,
 * and one that does not fit reads as its default. The tests write or parse the file's text
 * themselves, so the stored form is checked apart from what the loader makes of it. The last two
 * tests block the file and check how the failure is reported.
 */
#include "core/mainwindowbase.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "support/inifile.h"
#include "support/zeltest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <limits>

using namespace zel;
using namespace zel::registrycontrols;
using zel::test::ZelTest;
using zel::test::forgetIniCache;
using zel::test::iniFileText;
using zel::test::writeIniFile;

namespace {

using Ini = QMap<QString, QMap<QString, QString>>;  // section -> value name -> stored text

// Sections and "name=text" lines; Qt writes the group General as [%General].
Ini parseIni(const QString& text) {
    Ini ini;
    QString section;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('[')) {
            // Drops the brackets and Qt's percent sign: "[%General]" becomes "General", the name
            // the expected text uses.
            section = line.mid(1, line.size() - 2).remove('%');
            // The bare lookup inserts the section, so one without values still counts when two
            // files are compared.
            ini[section];
        } else {
            // Splits at the first equals sign, so a value may hold more of them. Values stay as
            // stored, with Qt's escapes not decoded.
            const qsizetype eq = line.indexOf('=');
            ini[section][line.left(eq)] = line.mid(eq + 1);
        }
    }
    return ini;
}

// What a first start writes.
const char* const kFirstStart = R"([General]
recent1=
recent2=
recent3=
recent4=
recentopen=0
optionsCueGrid=0
optionsHoldShift=1
optionsLoadStartup=1
optionsAudioSearch=0
optionsCueStop=0
optionsForcePlayer=0
optionsLoadSpace=1
expandedView=0
dsUseProgress=1
joyControl=0
joyControlEx=0
cancelGo=0
fireNext=0
softwareSync=1
showNextCue=0
showBoldExpanded=0
allowBackup=0
useWaveNames=0
cancelAuto=0
smoothStop=0
sendCC=0
button1=0
button2=1
button3=2
button4=3
button5=10
button6=11
button7=12
button8=13
noteTrig1=0
noteTrig2=0
noteTrig3=0
noteTrig4=0
noteTrig5=0
noteTrig6=0
noteTrig7=0
noteTrig8=0
pcTrig1=0
pcTrig2=0
pcTrig3=0
pcTrig4=0
pcTrig5=0
pcTrig6=0
pcTrig7=0
pcTrig8=0
systemPC0=1
cuePC0=1
optimize=1
defaultLevel=1
mixerPC=16
mixerPort=1
systemLevel=0
goDebounce=200
midiThru=0
joyAxisThreshold=17000
[Appearance]
cuelistfont=Tahoma
messagefont=Tahoma
notepadfont=Tahoma
cuelistsize=14
messagesize=12
notepadsize=14
cuelistBackground=16777215
notesBackground=16777215
colCue=1
colLink=1
colTime=0
colPage=0
colMem=0
cuelistbold=0
cuelistitalic=0
messagebold=0
messageitalic=0
notepadbold=0
notepaditalic=0
sysLevelLeft=0
sysLevelTop=0
showSysLevel=0
[Network]
netport=680
netfiltercall=1
netfiltercue=1
netfiltermessage=1
netfilterupdate=1
netfilterwave=1
netmaster=0
nonet=1
)";

// Every value differs from its default, so a value that is not written or
// not read back shows.
RegistrySettings unusual() {
    // A setting added to RegistrySettings needs a value here too: left at its default, it may pass
    // the round trip without being stored.
    RegistrySettings s;
    // The four names hold what an ini file has to escape or quote: a comma, backslashes, a letter
    // outside ASCII, a leading @, the signs = ; and #, and blanks at both ends.
    s.recentFile1 = "/shows/Act 1, Scene 2.zel";
    s.recentFile2 = "C:\\Shows\\Schöne Show.zel";
    s.recentFile3 = "@odd=name;#.zel";
    s.recentFile4 = "  padded  ";
    s.recentOpen = s.optionsCueGrid = s.optionsAudioSearch = s.optionsCueStop = s.optionsForcePlayer = true;
    // These five are true by default, so false is their unusual value.
    s.optionsHoldShift = s.optionsLoadStartup = s.optionsLoadSpace = s.dsUseProgress = s.softwareSync = false;
    s.expandedView = s.joyControl = s.joyControlEx = s.cancelGo = s.fireNext = s.showNextCue = true;
    s.showBoldExpanded = s.allowBackup = s.useWaveNames = s.cancelAuto = s.smoothStop = s.sendCC = true;
    // Includes -1 and both ends of the 16-bit range, to show that the sign survives storage.
    s.button1 = -1, s.button2 = -32768, s.button3 = 32767, s.button4 = 4;
    s.button5 = 5, s.button6 = 6, s.button7 = 7, s.button8 = 8;
    s.noteTrig1 = 11, s.noteTrig2 = 12, s.noteTrig3 = 13, s.noteTrig4 = 14;
    s.noteTrig5 = 15, s.noteTrig6 = 16, s.noteTrig7 = 17, s.noteTrig8 = 18;
    s.pcTrig1 = 21, s.pcTrig2 = 22, s.pcTrig3 = 23, s.pcTrig4 = 24;
    s.pcTrig5 = 25, s.pcTrig6 = 26, s.pcTrig7 = 27, s.pcTrig8 = 128;
    s.systemPC0 = 0, s.cuePC0 = 0, s.optimize = 2, s.defaultLevel = 3, s.mixerPC = 9, s.mixerPort = 255;
    // The level is stored in tenths, so -12.5 becomes -125 and comes back exactly. A value with
    // more decimals would not equal itself after the round trip.
    s.masterLevel = -12.5, s.goDebounce = 150, s.midiThru = 2;
    s.joyAxisThreshold = std::numeric_limits<std::int32_t>::min();
    s.cuelistfont = "DejaVu Sans", s.messagefont = "Liberation Mono", s.notepadfont = "";
    s.cuelistsize = 9, s.messagesize = -3, s.notepadsize = std::numeric_limits<std::int32_t>::max();
    s.cuelistBackground = 0x00FF8040, s.notesBackground = 0;
    s.colCue = 0, s.colLink = 0, s.colTime = 1, s.colPage = 1, s.colMem = 1;
    s.cuelistbold = s.cuelistitalic = s.messagebold = s.messageitalic = s.notepadbold = s.notepaditalic = true;
    s.sysLevelLeft = -1500, s.sysLevelTop = 123456, s.showSysLevel = true;
    s.netport = 9999;
    s.netfiltercall = s.netfiltercue = s.netfiltermessage = s.netfilterupdate = s.netfilterwave = false;
    s.netmaster = true, s.nonet = false;
    return s;
}

class RegistryControlsTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // The settings are shared by the whole program; they are reset before and after each test
        // so that no value leaks into the next.
        settings() = RegistrySettings{};
    }
    void TearDown() override {
        settings() = RegistrySettings{};
        ZelTest::TearDown();
    }

    // The three sections share one file, so the path of the General key serves for them all.
    QString iniPath() const { return RegKey::filePath(kGeneralKey); }
    void writeIni(const QByteArray& text) { writeIniFile(iniPath(), text); }
    QByteArray iniText() const { return iniFileText(iniPath()); }
    void forgetCache() { forgetIniCache(iniPath()); }
    static void loadAll() {
        loadGeneralSettings();
        loadAppearanceSettings();
        loadNetworkSettings();
    }
    static void saveAll() {
        saveGeneralSettings();
        saveAppearanceSettings();
        saveNetworkSettings();
    }
};

TEST_F(RegistryControlsTest, FirstStartWritesTheDefaultsAndReadsThemBack) {
    // Starts from values that are not defaults, so the defaults found afterwards must have come
    // from the load.
    settings() = unusual();
    loadAll();
    EXPECT_EQ(settings(), RegistrySettings{});
    EXPECT_EQ(iniPath(), settingsFolder() + "/Quorrin/Zel Show Control 2.4.ini");
    const Ini written = parseIni(iniText());
    const Ini expected = parseIni(kFirstStart);
    EXPECT_EQ(written["General"].size(), 60);
    EXPECT_EQ(written["Appearance"].size(), 22);
    EXPECT_EQ(written["Network"].size(), 8);
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(prompter().boxes().empty());

    // The saver spells optionsLoadStartUp, the loader sysLeveltop and
    // showsyslevel: each still addresses the value a first start created.
    settings().optionsLoadStartup = false;
    settings().sysLevelTop = 300;
    settings().showSysLevel = true;
    saveAll();
    Ini resaved = parseIni(iniText());
    // The map tells upper from lower case, so a save under another spelling would show up as an
    // additional name instead of passing unnoticed.
    EXPECT_EQ(resaved["General"].keys(), expected["General"].keys());
    EXPECT_EQ(resaved["Appearance"].keys(), expected["Appearance"].keys());
    EXPECT_EQ(resaved["General"]["optionsLoadStartup"], "0");
    // Without this the load could be answered from the values Qt still holds in memory instead of
    // from the file.
    forgetCache();
    settings() = RegistrySettings{};
    loadAll();
    EXPECT_FALSE(settings().optionsLoadStartup);
    EXPECT_EQ(settings().sysLevelTop, 300);
    EXPECT_TRUE(settings().showSysLevel);
}

TEST_F(RegistryControlsTest, EveryValueRoundTrips) {
    settings() = unusual();
    saveAll();
    const Ini written = parseIni(iniText());
    EXPECT_EQ(written["General"]["button1"], "-1");  // widened with its sign: FFFFFFFF
    EXPECT_EQ(written["General"]["mixerPort"], "255");
    // The text is the signed number: the lowest 32-bit value is stored with its minus sign, not as
    // 2147483648.
    EXPECT_EQ(written["General"]["joyAxisThreshold"], "-2147483648");
    EXPECT_EQ(written["General"]["recentopen"], "1");
    forgetCache();
    settings() = RegistrySettings{};
    loadAll();
    EXPECT_EQ(settings(), unusual());
}

// The level times ten is rounded, and a half goes to the even neighbour: -12.25 gives -122.5 and
// is stored as -122, while -12.75 gives -127.5 and is stored as -128. The range applies on reading
// alone: -150.04 is stored as -1500 but comes back as -100, and 6.04 is stored as 60 but comes
// back as 0.
TEST_F(RegistryControlsTest, MasterLevelIsStoredInTenthsRoundedHalfToEven) {
    struct Case {
        double level;
        const char* stored;
        double readBack;  // read back within full level .. silence
    };
    const Case cases[] = {
        {-12.25, "-122", -12.2}, {-12.75, "-128", -12.8}, {0.25, "2", 0.0},
        {-100.0, "-1000", -100.0}, {6.04, "60", 0.0}, {-150.04, "-1500", -100.0},
    };
    for (const Case& c : cases) {
        settings().masterLevel = c.level;
        saveGeneralSettings();
        EXPECT_EQ(parseIni(iniText())["General"]["systemLevel"], c.stored) << c.level;
        // 99 lies outside the range a load can return, so a load that leaves the setting alone is
        // noticed.
        settings().masterLevel = 99;
        loadGeneralSettings();
        EXPECT_DOUBLE_EQ(settings().masterLevel, c.readBack) << c.level;
    }
}

TEST_F(RegistryControlsTest, OnlyAStoredOneReadsAsTrue) {
    // The numbers are picked to catch a loose test for true: 2 and -1 are not zero, 4294967295 has
    // all 32 bits set, and 257 has a low byte of 1. Each must read as false, even where the
    // default is true, as with optionsHoldShift and nonet.
    writeIni("[%General]\noptionsCueGrid=1\noptionsAudioSearch=0\noptionsCueStop=2\n"
             "optionsForcePlayer=-1\nexpandedView=4294967295\njoyControl=257\n"
             "optionsHoldShift=2\n[Network]\nnetmaster=1\nnonet=-1\n");
    struct Case {
        bool RegistrySettings::*value;
        bool expected;
    };
    const Case cases[] = {
        {&RegistrySettings::optionsCueGrid, true},      {&RegistrySettings::optionsAudioSearch, false},
        {&RegistrySettings::optionsCueStop, false},     {&RegistrySettings::optionsForcePlayer, false},
        {&RegistrySettings::expandedView, false},       {&RegistrySettings::joyControl, false},
        {&RegistrySettings::optionsHoldShift, false},  // default true, stored 2
        {&RegistrySettings::netmaster, true},           {&RegistrySettings::nonet, false},
    };
    loadGeneralSettings();
    loadNetworkSettings();
    // A failure prints the index of its case, taken from the distance to the start of the table.
    for (const Case& c : cases) EXPECT_EQ(settings().*c.value, c.expected) << (&c - cases);
}

TEST_F(RegistryControlsTest, AValueMissingFromAnExistingKeyReadsAsZeroAndTheKeyIsLeftAlone) {
    // Each section holds one value, which is enough for it to exist; otherwise a load would fill
    // it with defaults.
    const QByteArray text = "[%General]\nrecent1=/shows/a.zel\n\n[Appearance]\ncolCue=1\n\n[Network]\nnetmaster=1\n";
    writeIni(text);
    // The test never calls loadGeneralSettings(), yet it expects General values below, so they
    // have to arrive through the calls made here.
    createGeneralDefaults();  // an existing key is never touched by its creator
    loadAppearanceSettings();
    loadNetworkSettings();
    // Compares the bytes, so even a rewrite with the same values in another layout would fail.
    EXPECT_EQ(iniText(), text);
    const RegistrySettings& s = settings();
    EXPECT_EQ(s.recentFile1, "/shows/a.zel");
    // Zero, not the default of 200 that SetUp left in the setting: the load replaces a value even
    // when the file lacks it.
    EXPECT_EQ(s.goDebounce, 0);
    EXPECT_FALSE(s.optionsHoldShift);
    EXPECT_EQ(s.mixerPC, 0);
    EXPECT_EQ(s.mixerPort, 0);
    EXPECT_EQ(s.button8, 0);
    EXPECT_EQ(s.joyAxisThreshold, 0);
    EXPECT_EQ(s.cuelistfont, "");
    EXPECT_EQ(s.cuelistBackground, 0);
    EXPECT_EQ(s.colCue, 1);
    EXPECT_EQ(s.netport, 0);
    EXPECT_FALSE(s.nonet);
    EXPECT_TRUE(s.netmaster);
}

TEST_F(RegistryControlsTest, AValueThatDoesNotFitItsSettingReadsAsItsDefault) {
    // The misfits are of several kinds: text where a number belongs, a fraction, an empty value,
    // and numbers just past their range, such as -32769 for 16 bits, 256 for a byte and 4294967296
    // for 32 bits. Qt reads the font with its bare comma as a list of two texts, and @Invalid() as
    // no value.
    writeIni("[%General]\ngoDebounce=abc\noptimize=70000\nbutton5=-32769\nmixerPort=256\n"
             "joyAxisThreshold=4294967296\nsystemLevel=1.5\noptionsHoldShift=yes\nmixerPC=\n"
             "[Appearance]\ncuelistfont=Arial, Bold\ncuelistsize=@Invalid()\n"
             "[Network]\nnetport=99999\nnonet=true\n");
    // With unusual values in place, a default seen below was set by the load and is not a
    // leftover.
    settings() = unusual();
    loadAll();
    const RegistrySettings def;
    const RegistrySettings& s = settings();
    EXPECT_EQ(s.goDebounce, def.goDebounce);
    EXPECT_EQ(s.optimize, def.optimize);
    EXPECT_EQ(s.button5, def.button5);
    EXPECT_EQ(s.mixerPort, def.mixerPort);
    EXPECT_EQ(s.joyAxisThreshold, def.joyAxisThreshold);
    EXPECT_EQ(s.masterLevel, def.masterLevel);
    EXPECT_EQ(s.optionsHoldShift, def.optionsHoldShift);
    EXPECT_EQ(s.mixerPC, def.mixerPC);
    EXPECT_EQ(s.cuelistfont, def.cuelistfont);  // a list, not one text
    EXPECT_EQ(s.cuelistsize, def.cuelistsize);
    EXPECT_EQ(s.netport, def.netport);
    EXPECT_EQ(s.nonet, def.nonet);
    EXPECT_EQ(s.cancelGo, false);  // missing, not unfit
}

TEST_F(RegistryControlsTest, AStoreThatCannotBeWrittenFailsOnceAndKeepsTheValues) {
    {
        // Opening creates a plain file where the folder should go, and it stays there after the
        // block closes it, so making the folder fails.
        QFile blocker(settingsFolder() + "/Quorrin");  // the vendor folder cannot be made
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString file = iniPath();
    struct Case {
        std::function<void()> call;
        QString routine, key;
    };
    const Case cases[] = {
        {loadGeneralSettings, "loadGeneralSettings", "General"},
        {loadAppearanceSettings, "loadAppearanceSettings", "Appearance"},
        {loadNetworkSettings, "loadNetworkSettings", "Network"},
        {createGeneralDefaults, "createGeneralDefaults", "General"},
        {createAppearanceDefaults, "createAppearanceDefaults", "Appearance"},
        {createNetworkDefaults, "createNetworkDefaults", "Network"},
    };
    settings() = unusual();
    for (const Case& c : cases) {
        // Boxes of the case before are dropped, so the count below belongs to this call.
        prompter().clear();
        c.call();
        ASSERT_EQ(prompter().boxes().size(), 1u) << c.routine.toStdString();
        const PromptRecord box = prompter().boxes()[0];
        EXPECT_EQ(box.title, "Zel Show Control");
        // The box names the routine that was called: a failed load reports itself once, with no
        // second box from the creation of defaults.
        EXPECT_EQ(box.text, "An error has occurred!\r\nModule: registrycontrols " + c.routine +
                                "\r\nError: Unable to create settings key " + c.key + " in " + file);
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.buttons, MsgButtons::OK);
    }
    // Neither the failed loads nor the failed creators replaced the values held, so the program
    // can go on with them.
    EXPECT_EQ(settings(), unusual());
    EXPECT_FALSE(reg().mainWindowLoaded());  // start-up reads the keys before the main window exists

    prompter().clear();
    saveAll();  // a save that cannot be written is lost without a box
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(RegistryControlsTest, OnceTheMainWindowExistsTheFailureUsesTheStandardErrorBox) {
    {
        QFile blocker(settingsFolder() + "/Quorrin");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Has to come before the load, since the way a failure is reported depends on whether the main
    // window exists.
    MainWindowBase* main = reg().mainWindow();
    // Forgets what was recorded up to here, so the history below comes from the load alone.
    main->vbmod.clearHistory();
    loadNetworkSettings();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_TRUE(prompter().boxes()[0].text.startsWith("An error has occurred!\r\nModule: registrycontrols loadNetworkSettings\r\n"));
    // The standard error box leaves one detach followed by one attach; a missing attach or a
    // second pair would fail here.
    EXPECT_EQ(main->vbmod.history(), (QStringList{"detach", "attach"}));
}

}  // namespace
