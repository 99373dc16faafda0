#include "control/networkwire.h"

#include <gtest/gtest.h>

namespace zel::netwire {
namespace {

QString describe(const Message& m) {
    switch (m.kind) {
    case Kind::masterLink: return QStringLiteral("link");
    case Kind::go: return QStringLiteral("go ") + m.text;
    case Kind::stop: return QStringLiteral("stop");
    case Kind::restart: return QStringLiteral("restart");
    case Kind::dataOnly: return QStringLiteral("data ") + m.text;
    case Kind::chat: return QStringLiteral("chat ") + m.text;
    case Kind::call: return QStringLiteral("call");
    case Kind::update: return QStringLiteral("update");
    case Kind::forceUpdate: return QStringLiteral("force");
    case Kind::trigger: return QStringLiteral("trig %1 %2").arg(m.list).arg(m.position);
    }
    return {};
}

// Feeds the reads one after another, then flushes as a quiet link would.
QStringList readAll(const QList<QByteArray>& reads, bool flushAtEnd = true) {
    WireReader r;
    QStringList out;
    for (const QByteArray& read : reads) {
        r.feed(read);
        while (auto m = r.next()) out << describe(*m);
    }
    if (flushAtEnd) {
        r.flush();
        while (auto m = r.next()) out << describe(*m);
    }
    return out;
}

TEST(NetworkWire, EveryMessageEncodesAsTheOtherMachinesSendIt) {
    const struct {
        Message m;
        const char* wire;
    } rows[] = {
        {Message::of(Kind::masterLink), "ZELMASTERLINK"},
        {Message::of(Kind::go, "Q12.50"), "ZEL11Q12.50"},
        {Message::of(Kind::stop), "ZEL13"},
        {Message::of(Kind::restart), "ZEL14"},
        {Message::of(Kind::dataOnly, "Q3.00"), "ZEL15Q3.00"},
        {Message::of(Kind::chat, "[desk] hello"), "ZEL2[desk] hello"},
        {Message::of(Kind::call), "ZEL3"},
        {Message::of(Kind::update), "ZEL5"},
        {Message::of(Kind::forceUpdate), "ZEL6"},
        {Message::trigger(2, 15), "ZEL7215"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(encode(row.m), QByteArray(row.wire));
        EXPECT_EQ(readAll({row.wire}), QStringList{describe(row.m)}) << row.wire;
    }
}

TEST(NetworkWire, ReadsAreCutIntoWholeMessagesWhereverTheyFall) {
    const struct {
        QList<QByteArray> reads;
        QStringList expected;
    } rows[] = {
        // two GOs in one read both fire
        {{"ZEL11Q1.00ZEL11Q2.00"}, {"go Q1.00", "go Q2.00"}},
        // a GO split in every possible place
        {{"ZE", "L1", "1Q1", "2.", "5", "0"}, {"go Q12.50"}},
        // the link notice followed at once by a message
        {{"ZELMASTERLINKZEL13"}, {"link", "stop"}},
        {{"ZELMASTER", "LINKZEL14ZEL5ZEL6ZEL3"}, {"link", "restart", "update", "force", "call"}},
        // garbage before a keyword is dropped
        {{"xx\r\nZEL13", "junkZEL15Q4.00"}, {"stop", "data Q4.00"}},
        // a chat line ends at the next keyword, or when the link goes quiet
        {{"ZEL2[a] hi thereZEL11Q1.00"}, {"chat [a] hi there", "go Q1.00"}},
        {{"ZEL2[a] hi", " there"}, {"chat [a] hi there"}},
        // a trigger's position ends at the next keyword or when quiet
        {{"ZEL7215ZEL13"}, {"trig 2 15", "stop"}},
        {{"ZEL7", "2", "15"}, {"trig 2 15"}},
        // malformed messages are dropped, what follows still read
        {{"ZEL11Qx.00ZEL13"}, {"stop"}},
        {{"ZEL11Q1.0xZEL13"}, {"stop"}},
        {{"ZEL12ZEL14"}, {"restart"}},
    };
    for (const auto& row : rows) EXPECT_EQ(readAll(row.reads), row.expected) << row.reads.join('|').constData();
}

// Every message a machine acts on, as text someone might type into a chat line.
const char* const kKeywordTexts[] = {"ZELMASTERLINK", "ZEL11Q1.00", "ZEL13",    "ZEL14",    "ZEL15Q2.50",
                                     "ZEL2[x] y",     "ZEL3",       "ZEL5",     "ZEL6",     "ZEL7215",
                                     "ZELFINDM",      "ZELMLOC:10.0.0.9", "ZEL1",  "ZZEL3Z",   "zel3 ZEL"};

TEST(NetworkWire, ChatTextCarryingAKeywordStaysChatAndTheMessageBehindItStillActs) {
    for (const char* keyword : kKeywordTexts) {
        for (const QString& text : {QStringLiteral("[desk] see %1 now").arg(keyword), QStringLiteral("[desk] %1").arg(keyword)}) {
            const QByteArray line = encode(Message::of(Kind::chat, text));
            // No keyword on the wire but the line's own, and the text reads
            // as typed once the invisible marks are left out.
            EXPECT_EQ(line.indexOf("ZEL", 1), -1) << line.constData();
            EXPECT_EQ(QString::fromLatin1(line.mid(4)).remove(QChar(0xAD)), text);
            // A GO in the same read, right behind the line, and a line at
            // the end of a read taken once the link is quiet.
            EXPECT_EQ(readAll({line + "ZEL11Q2.50"}), (QStringList{"chat " + text, "go Q2.50"})) << line.constData();
            EXPECT_EQ(readAll({line}), QStringList{"chat " + text}) << line.constData();
        }
    }
    // Marks never make a line longer than a reader takes.
    const QString full = QStringLiteral("[desk] ") + QString(kChatCap, QLatin1Char('Z')).replace(QStringLiteral("ZZZ"), QStringLiteral("ZEL"));
    const QByteArray line = encode(Message::of(Kind::chat, full));
    EXPECT_LE(line.size() - 4, kChatCap);
    WireReader r;
    r.feed(line + "ZEL13");
    const auto chat = r.next();
    ASSERT_TRUE(chat);
    EXPECT_TRUE(full.startsWith(chat->text));
    EXPECT_EQ(r.next(), Message::of(Kind::stop));
}

// What a machine that does not mark the keywords in its chat sends: each
// line in a read of its own, typed keywords and all.
TEST(NetworkWire, ChatFromAMachineThatDoesNotMarkKeywordsIsTextToTheEndOfItsRead) {
    const QByteArray marked = encode(Message::of(Kind::chat, "[a] see ZEL11Q1.00"));
    const struct {
        QList<QByteArray> reads;
        QStringList expected;
    } rows[] = {
        {{"ZEL2[LX] see ZEL11Q5.00 now"}, {"chat [LX] see ZEL11Q5.00 now"}},
        {{"ZEL2[LX] press ZEL13"}, {"chat [LX] press ZEL13"}},
        {{"ZEL2[LX] cue ZEL11Q5.00"}, {"chat [LX] cue ZEL11Q5.00"}},
        {{"ZEL2[LX] z ZEL3 ZEL14 ZEL15Q1.00 ZEL5 ZEL6 ZEL7215 ZEL2[x] y"}, {"chat [LX] z ZEL3 ZEL14 ZEL15Q1.00 ZEL5 ZEL6 ZEL7215 ZEL2[x] y"}},
        {{"ZEL2[LX] (ZEL13) or x-ZEL11Q5.00 then"}, {"chat [LX] (ZEL13) or x-ZEL11Q5.00 then"}},
        // the next read begins the next message; one that begins with text
        // goes on with the line
        {{"ZEL2[LX] press ZEL13", "ZEL11Q2.50"}, {"chat [LX] press ZEL13", "go Q2.50"}},
        {{"ZEL2[LX] see ZEL1", "1Q5.00 now"}, {"chat [LX] see ZEL11Q5.00 now"}},
        // a line and what was sent right behind it, read together by a late
        // reader: every message still counts
        {{"ZEL2[desk] readyZEL11Q5.00ZEL13ZEL2[desk] nextZEL3"},
         {"chat [desk] ready", "go Q5.00", "stop", "chat [desk] next", "call"}},
        {{"ZEL2[desk] readyZEL11Q5.", "00"}, {"chat [desk] ready", "go Q5.00"}},
        // a line that carries a mark shows that its machine marks them all
        {{marked + "ZEL2[a] press ZEL13"}, {"chat [a] see ZEL11Q1.00", "chat [a] press ", "stop"}},
        {{marked, "ZEL2[a] see ZEL11Q5.00 now"}, {"chat [a] see ZEL11Q1.00", "chat [a] see ", "go Q5.00"}},
    };
    for (const auto& row : rows) EXPECT_EQ(readAll(row.reads), row.expected) << row.reads.join('|').constData();
    // A line beyond the cap is cut, and what follows it is still read.
    for (const QByteArray& text : {QByteArray(kChatCap + 500, 'a'), QByteArray(kChatCap + 500, 'a') + " ZEL13 " + QByteArray(20, 'b')}) {
        WireReader r;
        r.feed("ZEL2" + text);
        r.feed("ZEL11Q2.50");
        EXPECT_EQ(r.next(), Message::of(Kind::chat, QString(kChatCap, QLatin1Char('a'))));
        EXPECT_EQ(r.next(), Message::of(Kind::go, "Q2.50"));
        EXPECT_FALSE(r.next());
    }
}

TEST(NetworkWire, TriggerMovesOutsideTheListsOrTheirRangeAreDropped) {
    // list 0 and 9, a sign, a position beyond 16 bits: nothing reaches a list
    for (const char* wire : {"ZEL7015", "ZEL7915", "ZEL72-1", "ZEL7299999", "ZEL7"})
        EXPECT_TRUE(readAll({wire}).isEmpty()) << wire;
    EXPECT_EQ(readAll({"ZEL7432767"}), QStringList{"trig 4 32767"});
}

TEST(NetworkWire, AReadOfAnySizeIsTakenMessageByMessage) {
    // A reader that was late takes everything that has come meanwhile: many
    // GOs, long chat lines between them.
    QByteArray read;
    QStringList expected;
    const QString filler = QString(kChatCap - 16, QLatin1Char('x'));
    for (int i = 1; i <= 200; ++i) {
        read += encode(Message::of(Kind::chat, "[desk] " + filler)) + encode(Message::of(Kind::go, QStringLiteral("Q%1.00").arg(i)));
        expected << "chat [desk] " + filler << QStringLiteral("go Q%1.00").arg(i);
    }
    ASSERT_GT(read.size(), 512 * 1024);
    EXPECT_EQ(readAll({read}, false), expected);
    // However a chat line without end comes, the reader holds at most one.
    WireReader endless;
    endless.feed("ZEL2[desk] ");
    for (int i = 0; i < 200; ++i) {
        endless.feed(QByteArray(4096, i % 2 ? 'x' : 'Z'));
        while (endless.next()) {
        }
        EXPECT_LE(endless.pendingBytes(), kPendingCap);
    }
    // Garbage alone never piles up: it is dropped as it comes.
    WireReader garbage;
    for (int i = 0; i < 100; ++i) {
        garbage.feed(QByteArray(4096, 'x'));
        EXPECT_FALSE(garbage.next());
    }
    EXPECT_FALSE(garbage.hasPartial());
}

TEST(NetworkWire, DatagramsAndAddresses) {
    EXPECT_EQ(parseDatagram("ZELFINDM")->kind, Datagram::Kind::find);
    const auto answer = parseDatagram(locationDatagram("192.168.1.20"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Datagram::Kind::location);
    EXPECT_EQ(answer->address, "192.168.1.20");
    EXPECT_FALSE(parseDatagram("ZELFIND"));
    EXPECT_FALSE(parseDatagram("hello"));
    for (const char* good : {"10.0.0.1", "255.255.255.255"}) EXPECT_TRUE(isDottedIPv4(good)) << good;
    for (const char* bad : {"", "10.0.0", "10.0.0.256", "host.example", "1.2.3.4 ", "1..2.3"})
        EXPECT_FALSE(isDottedIPv4(bad)) << bad;
}

}  // namespace
}  // namespace zel::netwire
