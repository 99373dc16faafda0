/*
 * Exercises a registry-like store that is kept in one ini file, where each key is a group and each
 * value a line. Tests reach it through RegKey: create or open a key, read or write by name, then
 * close, whose result tells whether the writes reached the file. The fixture works on the same
 * file from outside, planting raw text before a key is opened and reading the text after a close.
 * Because parsed files are cached by path, a test that must see what is really on disk drops the
 * cache before it reopens a key.
 */
#include "platform/registry.h"
#include "support/inifile.h"
#include "support/zeltest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zel;
using zel::test::ZelTest;
using zel::test::forgetIniCache;
using zel::test::iniFileText;
using zel::test::writeIniFile;

namespace {

// Only the last part names the group. The middle parts become the file, Quorrin/Zel Show Control
// 2.4.ini, and "Software" appears nowhere in it.
const QString kGeneral = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\General");
const QString kNetwork = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\Network");
const QString kAppearance = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\Appearance");

class RegistryStoreTest : public ZelTest {
protected:
    // Spelled out by hand rather than asked of RegKey, so that the first test can hold
    // RegKey::filePath against it.
    QString iniPath() const { return settingsFolder() + "/Quorrin/Zel Show Control 2.4.ini"; }
    void writeIni(const QByteArray& text) { writeIniFile(iniPath(), text); }
    QByteArray iniText() const { return iniFileText(iniPath()); }
    void forgetCache() { forgetIniCache(iniPath()); }
};

TEST_F(RegistryStoreTest, KeysAreGroupsOfOneIniFileUnderTheVendorFolder) {
    EXPECT_EQ(RegKey::filePath(kGeneral), iniPath());
    EXPECT_FALSE(RegKey::exists(kGeneral));
    EXPECT_EQ(RegKey::open(kGeneral), nullptr);

    // Both keys get the same name and number, so the text checks below show that each group holds
    // its own copy.
    for (const QString& path : {kGeneral, kNetwork}) {
        auto key = RegKey::create(path);
        ASSERT_NE(key, nullptr);
        key->writeDword("netport", 680);
        EXPECT_TRUE(key->close());
    }
    EXPECT_TRUE(RegKey::exists(kGeneral));
    EXPECT_TRUE(RegKey::exists(kNetwork));
    // The file exists by now: a key exists by its group, not by its file.
    EXPECT_FALSE(RegKey::exists(kAppearance));
    // Qt writes a group named General as [%General].
    EXPECT_TRUE(iniText().contains("[%General]\nnetport=680\n"));
    EXPECT_TRUE(iniText().contains("[Network]\nnetport=680\n"));
}

TEST_F(RegistryStoreTest, DwordsAreWholeNumbersThatFit32Bits) {
    // Raw text, since writeDword could not produce most of these forms.
    writeIni("[Network]\n"
             "a=17000\nb=-1\nc=4294967295\nd=2147483648\ne=-2147483648\n"
             "f=4294967296\ng=-2147483649\nh=abc\ni=\nj=12abc\nk=1, 2\nl=0x10\n");
    struct Case {
        const char* name;
        RegValueState state;
        std::int32_t value;
    };
    // The accepted range runs from -2147483648 to 4294967295, and f and g lie one past each end.
    // Above 2147483647 the low 32 bits are taken as signed, so d, 2147483648, reads as the
    // minimum. A value that is Unfit or Missing reads as 0.
    const Case cases[] = {
        {"a", RegValueState::Found, 17000},
        {"b", RegValueState::Found, -1},
        {"c", RegValueState::Found, -1},  // the unsigned form of the same bits
        {"d", RegValueState::Found, std::numeric_limits<std::int32_t>::min()},
        {"e", RegValueState::Found, std::numeric_limits<std::int32_t>::min()},
        {"f", RegValueState::Unfit, 0},
        {"g", RegValueState::Unfit, 0},
        {"h", RegValueState::Unfit, 0},
        {"i", RegValueState::Unfit, 0},
        {"j", RegValueState::Unfit, 0},
        {"k", RegValueState::Unfit, 0},
        {"l", RegValueState::Unfit, 0},
        {"missing", RegValueState::Missing, 0},
    };
    auto key = RegKey::open(kNetwork);
    ASSERT_NE(key, nullptr);
    for (const Case& c : cases) {
        const RegRead<std::int32_t> read = key->readDword(c.name);
        EXPECT_EQ(read.state, c.state) << c.name;
        EXPECT_EQ(read.value, c.value) << c.name;
    }
    // The file stores no type: the same entry is a number or a text depending on the call, so i is
    // Unfit as a dword yet Found as a text.
    EXPECT_EQ(key->readText("a").value, "17000");
    EXPECT_EQ(key->readText("i").state, RegValueState::Found);
    EXPECT_EQ(key->readText("k").state, RegValueState::Unfit);  // a list, not one text
    EXPECT_EQ(key->readText("missing").state, RegValueState::Missing);
}

TEST_F(RegistryStoreTest, ValuesRoundTripThroughTheFile) {
    // Each holds something ini syntax could change: backslashes, a comma that would split a list,
    // non-ASCII letters, a leading @, quotes and semicolons, outer spaces.
    const QString texts[] = {"", "C:\\Shows\\Act 1, Scene 2.zel", "/home/jörg/Schöne Show.zel", "@start",
                             "\"quoted\" ; semi = eq # hash", "  padded  "};
    const std::int32_t dwords[] = {0, 1, -1, 32767, -32768, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};
    {
        auto key = RegKey::create(kGeneral);
        ASSERT_NE(key, nullptr);
        for (int i = 0; i < std::ssize(texts); ++i) key->writeText(QString("text%1").arg(i), texts[i]);
        for (int i = 0; i < std::ssize(dwords); ++i) key->writeDword(QString("dword%1").arg(i), dwords[i]);
        EXPECT_TRUE(key->close());
    }
    // Negative numbers are written signed, not as 4294967295.
    EXPECT_TRUE(iniText().contains("dword2=-1\n"));
    // Without this the reads below could be answered from memory and miss a value spoiled on its
    // way to disk.
    forgetCache();
    auto key = RegKey::open(kGeneral);
    ASSERT_NE(key, nullptr);
    for (int i = 0; i < std::ssize(texts); ++i) {
        const RegRead<QString> read = key->readText(QString("text%1").arg(i));
        EXPECT_EQ(read.state, RegValueState::Found) << i;
        EXPECT_EQ(read.value, texts[i]) << i;
    }
    for (int i = 0; i < std::ssize(dwords); ++i) {
        const RegRead<std::int32_t> read = key->readDword(QString("dword%1").arg(i));
        EXPECT_EQ(read.state, RegValueState::Found) << i;
        EXPECT_EQ(read.value, dwords[i]) << i;
    }
}

TEST_F(RegistryStoreTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
    {
        auto key = RegKey::create(kGeneral);
        key->writeDword("optionsLoadStartup", 1);
        key->close();
    }
    {
        auto key = RegKey::open(kGeneral);
        ASSERT_NE(key, nullptr);
        // Differs from the first spelling only in the capital U, and must land on the existing
        // entry instead of adding a second.
        key->writeDword("optionsLoadStartUp", 0);
        EXPECT_TRUE(key->close());
    }
    EXPECT_TRUE(iniText().contains("optionsLoadStartup=0\n"));
    EXPECT_FALSE(iniText().contains("optionsLoadStartUp"));
    forgetCache();
    const RegRead<std::int32_t> read = RegKey::open(kGeneral)->readDword("OPTIONSLOADSTARTUP");
    EXPECT_EQ(read.state, RegValueState::Found);
    EXPECT_EQ(read.value, 0);
}

TEST_F(RegistryStoreTest, ADamagedLineIsSkippedAndDroppedByTheNextWrite) {
    // The damaged line sits between two good ones, so finding netmaster shows that reading goes on
    // past it.
    writeIni("[Network]\nnetport=681\na line without its equals sign\nnetmaster=1\n");
    auto key = RegKey::open(kNetwork);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readDword("netport").value, 681);
    EXPECT_EQ(key->readDword("netmaster").value, 1);
    key->writeDword("nonet", 0);
    EXPECT_TRUE(key->close());
    // The write rewrites the whole file: untouched values survive, and names come out sorted,
    // netmaster now before netport.
    EXPECT_EQ(iniText(), "[Network]\nnetmaster=1\nnetport=681\nnonet=0\n");
}

// Each way the store can be unusable, one test each: Qt caches a parsed file
// by its path, so the cases must not share one.
enum class Broken { VendorFolderIsAFile, FileIsAFolder };

class BrokenStoreTest : public RegistryStoreTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenStoreTest, KeysCanBeNeitherOpenedNorWritten) {
    if (GetParam() == Broken::VendorFolderIsAFile) {
        // A plain file takes the vendor folder's name, so no ini file can be made beneath it.
        QFile f(settingsFolder() + "/Quorrin");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(QDir().mkpath(iniPath()));
    }
    EXPECT_EQ(RegKey::open(kNetwork), nullptr);
    EXPECT_FALSE(RegKey::exists(kGeneral));
    // Either outcome of create is accepted, null or a key, but a key must then report the failure
    // at close.
    if (std::unique_ptr<RegKey> key = RegKey::create(kNetwork)) {
        key->writeDword("netport", 680);
        EXPECT_FALSE(key->close());
    }
    // Asked again because the failed write must not leave a key behind that a later open would
    // find.
    EXPECT_EQ(RegKey::open(kNetwork), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Store, BrokenStoreTest,
                         ::testing::Values(Broken::VendorFolderIsAFile, Broken::FileIsAFolder));

}  // namespace
