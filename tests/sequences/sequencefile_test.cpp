// The sequence file: its bytes, the reader's refusals and the writer.
#include "core/binarycodec.h"
#include "sequences/sequencefile.h"
#include "sequences/seqbuilder.h"
#include "support/zeltest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

class SeqFile : public test::ZelTest {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QByteArray readAll(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeAll(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    int readBoxes() {
        int n = 0;
        for (const PromptRecord& r : prompter().boxes())
            n += r.text == kReadFailedText && r.title == kReadFailedTitle && r.icon == MsgIcon::Critical;
        return n;
    }
};

// One event with an empty comment saved as a.zms: version, N = 21, 21 header
// records (four with their texts) and one event of 31 bytes; read back as written.
TEST_F(SeqFile, TheExampleLayoutIsWrittenAndReadBackByteForByte) {
    std::vector<SeqEvent> records = test::records({{1500, 0xC2, 7, 0}});
    records[21].comment.clear();
    ASSERT_TRUE(saveToFile("a.zms", path("a.zms"), records));
    const QByteArray bytes = readAll(path("a.zms"));
    EXPECT_EQ(qFromLittleEndian<int16_t>(bytes.constData()), 2);
    EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + 2), 21);
    std::optional<SequenceRead> read = readSequenceFile(path("a.zms"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), 22u);
    const QString date = read->records[4].comment;
    EXPECT_THAT(date.toStdString(), ::testing::MatchesRegex("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_EQ(bytes.size(), 6 + 22 * 31 + 5 + 5 + 3 + date.size());
    EXPECT_EQ(read->records[1].comment, "ZMS 1");
    EXPECT_EQ(read->records[2].comment, "a.zms");
    EXPECT_EQ(read->records[3].comment, "120");
    EXPECT_EQ(read->records[21], records[21]);
    EXPECT_EQ(read->fileSize, bytes.size());
    // Record 21 at the end: Integers, texts, Longs and Bytes in their order.
    const QByteArray last = bytes.right(31);
    EXPECT_EQ(last.toHex().toStdString(),
              "0000" "0000" "0100" "f401" "0300" "0000" "0000" "0000" "0000" "00000000" "dc050000" "c2" "07" "00" "0000");

    // Written again from what was read: the same bytes.
    EXPECT_EQ(encodeSequenceFile(read->records), bytes);
    // Saving over a longer file leaves none of its bytes.
    writeAll(path("b.zms"), QByteArray(5000, 'x'));
    ASSERT_TRUE(saveToFile("a.zms", path("b.zms"), read->records));
    EXPECT_EQ(readAll(path("b.zms")).size(), bytes.size());
    EXPECT_EQ(readBoxes(), 0);
}

TEST_F(SeqFile, FilesThatLieOrEndEarlyAreRefusedAndChangeNothing) {
    const QByteArray good = encodeSequenceFile(test::records({{0, 0x90, 60, 100}, {250, 0x80, 60, 0}}));
    auto withLong = [&](int at, int32_t v) {
        QByteArray b = good;
        qToLittleEndian<int32_t>(v, b.data() + at);
        return b;
    };
    auto withInteger = [&](int at, int16_t v) {
        QByteArray b = good;
        qToLittleEndian<int16_t>(v, b.data() + at);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    } const cases[] = {
        {"version 1", withInteger(0, 1)},
        {"version 3", withInteger(0, 3)},
        {"negative N", withLong(2, -1)},
        {"huge N", withLong(2, 0x7FFFFFFF)},
        {"N one too many", withLong(2, 23)},
        {"cut short", good.left(good.size() - 1)},
        {"only the version", good.left(2)},
        {"empty", QByteArray()},
        // Record 0's comment claims more bytes than remain.
        {"a text longer than the file", withInteger(6 + 16, 30000)},
    };
    show().seqDirectory.reserve(4);
    const Show before = show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeSequenceFile(c.bytes));
        writeAll(path("bad.zms"), c.bytes);
        const int boxes = readBoxes();
        const AddResult r = sequences::addSequence(show(), "bad.zms", path("bad.zms"), readSequenceFile);
        EXPECT_EQ(r, AddResult::Unreadable);
        EXPECT_EQ(readBoxes(), boxes + 1);
        EXPECT_EQ(show(), before);
    }
    EXPECT_FALSE(readSequenceFile(path("missing.zms")));
    EXPECT_EQ(show(), before);

    // What the reader does not check: the header's texts; a file of fewer
    // than 21 records is a sequence without events.
    std::vector<SeqEvent> few(3);
    few[1].comment = "not ZMS";
    const auto read = decodeSequenceFile(encodeSequenceFile(few));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, few);
}

TEST_F(SeqFile, AFailedSaveLeavesTheOldFileAsItWas) {
    const QByteArray old = encodeSequenceFile(test::records({{0, 0x90, 60, 100}}));
    writeAll(path("keep.zms"), old);
    std::vector<SeqEvent> records = test::records({{0, 0x90, 61, 100}});
    records[21].comment = QString(70000, 'c');  // more than a text's count holds
    EXPECT_FALSE(saveToFile("keep.zms", path("keep.zms"), records));
    EXPECT_FALSE(saveToFile("x.zms", dir.filePath("no/such/folder/x.zms"), test::records({})));
    EXPECT_EQ(readAll(path("keep.zms")), old);
    ASSERT_EQ(prompter().boxes().size(), 2u);
    for (const PromptRecord& r : prompter().boxes()) {
        EXPECT_EQ(r.text, kSaveFailedText);
        EXPECT_EQ(r.title, kSaveFailedTitle);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.zms"});
}

}  // namespace
}  // namespace zel::sequences
