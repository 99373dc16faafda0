// The serial layer's rules on the recording system under virtual time: the
// settings text, the order of writes, a device that takes nothing, close.

#include "platform/comm/fakeserial.h"
#include "platform/comm/serialport.h"
#include "support/zeltest.h"

#include <gmock/gmock.h>
#include <functional>
#include <optional>

#include "support/qstringprint.h"

namespace zel::test {
namespace {

using namespace zel::comm;

// Good rows cover the five parity letters, and "19200,e,7,2" shows that a small letter is accepted
// as well.
TEST(SerialSettings, ATextReadsAsItsLineOrSaysWhatItCannotTake) {
    const std::pair<const char*, LineSettings> good[] = {
        {"9600,N,8,1", {9600, Parity::None, 8, 1}},     {"19200,e,7,2", {19200, Parity::Even, 7, 2}},
        {"300,O,5,1", {300, Parity::Odd, 5, 1}},        {"115200,M,8,2", {115200, Parity::Mark, 8, 2}},
        {"57600,S,6,1", {57600, Parity::Space, 6, 1}},
    };
    for (const auto& [text, line] : good) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseSettings(QString::fromLatin1(text)), line);
    }
    // The first four rows each spoil one field, and the error must quote that field's text. The
    // last two have the wrong number of fields, one and three instead of four.
    const std::pair<const char*, const char*> bad[] = {
        {"9601,N,8,1", "unknown speed \"9601\""},  {"9600,X,8,1", "unknown parity \"X\""},
        {"9600,N,9,1", "unknown data bits \"9\""}, {"9600,N,8,3", "unknown stop bits \"3\""},
        {"close", "not speed,parity,data,stop"},   {"9600,N,8", "not speed,parity,data,stop"},
    };
    for (const auto& [text, why] : bad) {
        SCOPED_TRACE(text);
        try {
            parseSettings(QString::fromLatin1(text));
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining rows still run.
            ADD_FAILURE() << "taken";
        } catch (const SerialError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(why));
        }
    }
    // Ports count from 1 and the device names from 0.
    EXPECT_EQ(defaultDevicePath(1), QStringLiteral("/dev/ttyS0"));
}

class SerialQueueTest : public ZelTest {
public:
    FakeSerialSystem system;
    // Optional because the port is built on time(): it is made after the base SetUp and destroyed
    // before the base TearDown.
    std::optional<SerialPort> queue;
    QStringList drops;
    void SetUp() override {
        ZelTest::SetUp();
        queue.emplace(system, time());
        queue->dropped = [this](const QString& text) { drops << text; };
        queue->open(1, {});
    }
    void TearDown() override {
        queue.reset();
        ZelTest::TearDown();
    }
};

// The second argument of write() is the batch. "a1" and "a2" share batch 1, so they are dropped
// together as 4 bytes, while the 2 bytes of "b1" in batch 2 stay.
TEST_F(SerialQueueTest, WritesLeaveInOrderAndAStalledBatchAloneIsDropped) {
    system.port(1).takesNothing = true;
    queue->write("a1", 1);
    queue->write("a2", 1);
    queue->write("b1", 2);
    EXPECT_EQ(queue->waiting(), 6);
    // One millisecond short of the two-second limit nothing may be dropped; the next step goes to
    // 2099 ms, past it.
    time().advance(1999);
    EXPECT_TRUE(drops.isEmpty());
    time().advance(100);
    EXPECT_EQ(drops, QStringList{"Port 1: 4 bytes of a cue dropped (the device took nothing for 2 s)"});
    EXPECT_EQ(queue->waiting(), 2);  // the next batch has its own two seconds
    // "b2" joins a batch that is already waiting, and must leave after "b1" and before the newer
    // batch 3.
    queue->write("b2", 2);
    queue->write("c1", 3);
    system.release(1);
    EXPECT_EQ(system.port(1).bytes(), QByteArray("b1b2c1"));
    EXPECT_EQ(queue->waiting(), 0);
    // An emptied queue must not report a stall later, so the one drop from before stays the only
    // one.
    time().advance(5000);
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(SerialQueueTest, CloseDropsWhatWaitsAndSaysSo) {
    system.port(1).takesNothing = true;
    queue->write("abc", 1);
    queue->close();
    EXPECT_FALSE(queue->isOpen());
    EXPECT_FALSE(system.port(1).open);
    EXPECT_EQ(drops, QStringList{"Port 1: 3 bytes dropped (the port closed)"});
    EXPECT_FALSE(queue->write("x", 2));
    // Opening again on a device that fails leaves the port closed.
    system.port(2).failOpen = true;
    EXPECT_THROW(queue->open(2, {}), SerialError);
    EXPECT_FALSE(queue->isOpen());
}

// However the device's going shows (a failed write, an error of its own,
// its path naming nothing), it is reported once, what waited is dropped and
// logged, and the port opens it again by itself once it is back.
TEST_F(SerialQueueTest, ADeviceThatGoesIsReportedOnceAndOpenedAgainWhenBack) {
    struct Case {
        const char* how;
        std::function<void()> go;
    };
    const Case cases[] = {
        {"a write fails", [&] { system.release(1); }},
        {"it reports an error", [&] { system.fail(1, QStringLiteral("Resource error")); }},
        {"its path names nothing", [&] { time().advance(500); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Closing comes before the fake, the log and the drops are reset, so nothing it leaves
        // there counts in this round.
        queue->close();
        system.port(1) = {};
        log().clear();
        drops.clear();
        QStringList lost, back;
        queue->lost = [&](const QString& text) { lost << text; };
        queue->back = [&](const QString& text) { back << text; };
        queue->open(1, {});
        system.port(1).takesNothing = true;
        queue->write("abc", 1);
        // Set after the write, so that "abc" is already waiting when the device goes.
        system.port(1).gone = true;
        c.go();
        EXPECT_EQ(lost, QStringList{"Port 1 (/fake/ttyS0)"});
        EXPECT_EQ(drops, QStringList{"Port 1: 3 bytes dropped (the device has gone)"});
        // The port stays open for its user while the device is away, but it refuses writes instead
        // of queueing them.
        EXPECT_TRUE(queue->isOpen() && queue->deviceAway());
        EXPECT_FALSE(queue->write("lost", 2));
        time().advance(5000);
        EXPECT_EQ(lost.size(), 1);
        EXPECT_TRUE(back.isEmpty());

        system.port(1).gone = false;
        system.port(1).takesNothing = false;
        time().advance(500);
        EXPECT_EQ(back, QStringList{"Port 1 (/fake/ttyS0)"});
        // One open came from the test and the second from the port itself; the count began afresh
        // with the reset fake.
        EXPECT_EQ(system.port(1).opens, 2);
        EXPECT_TRUE(queue->write("xyz", 3));
        // Neither the dropped "abc" nor the refused "lost" is sent to the returned device.
        EXPECT_EQ(system.port(1).bytes(), QByteArray("xyz"));
        int goneLines = 0, backLines = 0;
        for (const LogRecord& r : log().lines()) {
            goneLines += r.text.contains(QLatin1String("/fake/ttyS0 has gone")) ? 1 : 0;
            backLines += r.text.contains(QLatin1String("/fake/ttyS0 is back and open again")) ? 1 : 0;
        }
        EXPECT_EQ(goneLines, 1);
        EXPECT_EQ(backLines, 1);
        // Both callbacks refer to lists local to this round, and the port outlives them.
        queue->lost = nullptr;
        queue->back = nullptr;
    }
}

}  // namespace
}  // namespace zel::test
