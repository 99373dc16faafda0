// The input port on the recording backend, and its queue: what the backend
// hands over is taken whole and in order, once; the port's states decide
// what is kept.

#include "platform/midi/fakemidi.h"
#include "platform/virtualtime.h"

#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace zel::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The members depend on their order: `midi` is built on `time`, `in` refers into `midi`, and
// `context`, declared last, is destroyed first, which cuts the connection while `notices` still
// exists.
class MidiInput : public ::testing::Test {
protected:
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>();
    FakeMidiSystem midi{time, {"Out"}};
    MidiInPort& in = midi.input();
    int notices = 0;
    QObject context;

    void SetUp() override {
        midi.setInputs({"Keys", "Timecode"});
        QObject::connect(&in.notifier(), &InputNotifier::messagesArrived, &context, [this] { ++notices; });
    }
    // Takes until the queue reports itself empty, so the result is in queue order and the next
    // message finds a drained queue.
    std::vector<InMessage> takeAll() {
        std::vector<InMessage> out;
        InMessage m;
        while (in.take(m)) out.push_back(m);
        return out;
    }
};

TEST_F(MidiInput, StatesDecideWhatIsKeptAndStampsAreTheGivenOnes) {
    EXPECT_EQ(in.state(), MidiInPort::Closed);
    EXPECT_FALSE(midi.inject({0x90, 1, 1}, 5)) << "nothing comes from a closed input";
    // Two inputs are set, so 0 and 1 are valid and 2 is the first index past the end.
    in.selectDevice(2);
    EXPECT_THROW(in.open(), MidiError);
    EXPECT_EQ(in.state(), MidiInPort::Closed);
    in.selectDevice(1);
    in.open();
    EXPECT_EQ(in.deviceName(), "Timecode");
    // An open input accepts the message, hence true, yet keeps nothing until it is started.
    EXPECT_TRUE(midi.inject({0x90, 1, 1}, 5));
    EXPECT_TRUE(takeAll().empty()) << "open but not receiving";
    in.start();
    midi.inject({0x90, 60, 0}, 10);
    midi.inject({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0, 0, 0, 0xF7}, 11);
    midi.inject({0xFE}, 12);  // filtered
    in.setActiveSensingFilter(false);
    midi.inject({0xFE}, 13);
    midi.inject({0xC5, 9}, 14);
    // No event loop runs here, so the notifier's posted events are delivered by hand before
    // counting.
    QCoreApplication::sendPostedEvents(&in.notifier());
    EXPECT_EQ(notices, 1) << "one notification while the queue stays non-empty";
    const std::vector<InMessage> got = takeAll();
    // Five were injected since the start; the one stamped 12 was filtered out, which leaves stamps
    // 10, 11, 13 and 14.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].bytes, (Bytes{0x90, 60, 0}));
    EXPECT_EQ(got[0].stamp, 10u);
    EXPECT_EQ(got[1].status(), 0xF0);
    EXPECT_EQ(got[1].bytes.size(), 10u);
    EXPECT_EQ(got[1].data1(), 0) << "a SysEx has no data values";
    EXPECT_EQ(got[2].bytes, Bytes{0xFE});
    EXPECT_EQ(got[3].status(), 0xC5);
    EXPECT_EQ(got[3].data1(), 9);
    EXPECT_EQ(got[3].data2(), 0);

    midi.inject({0x80, 1, 1}, 20);
    QCoreApplication::sendPostedEvents(&in.notifier());
    EXPECT_EQ(notices, 2) << "a drained queue notifies again";
    in.stop();
    EXPECT_EQ(in.state(), MidiInPort::Stopped);
    midi.inject({0x80, 2, 2}, 21);
    // The one left is stamped 20: stopping keeps what already waited, while 21 came after the stop
    // and was not kept.
    EXPECT_EQ(takeAll().size(), 1u);
    in.start();
    midi.inject({0x80, 3, 3}, 22);
    in.close();
    EXPECT_TRUE(takeAll().empty()) << "closing forgets what waited";

    time->advance(1500);
    EXPECT_EQ(in.currentTime(), 1500u);
}

TEST(MidiInputQueue, AProducerThreadFarAheadOfTheConsumerLosesNothing) {
    InputQueue q;
    constexpr int kMessages = 200000;
    std::thread producer([&] {
        for (int i = 0; i < kMessages; ++i) {
            // Now and then a long one, crossing chunks and larger than one.
            const std::size_t size = i % 5000 == 0 ? 70000 : 3 + i % 7;
            // The fill byte follows from the index, e.g. message 130 is filled with 2, so the
            // consumer can work out what to expect without sharing data with this thread.
            Bytes b(size, static_cast<std::uint8_t>(i & 0x7F));
            q.push(b, static_cast<std::uint32_t>(i));
        }
    });
    InMessage m;
    // Only a successful pop advances `i`; an empty queue just means the producer is behind.
    for (int i = 0; i < kMessages;) {
        if (!q.pop(m)) {
            std::this_thread::yield();
            continue;
        }
        // Must stay the same formula as the producer's: 3 to 9 bytes, and 70000 at 0, 5000, 10000
        // and so on.
        const std::size_t size = i % 5000 == 0 ? 70000 : 3 + i % 7;
        ASSERT_EQ(m.stamp, static_cast<std::uint32_t>(i));
        ASSERT_EQ(m.bytes.size(), size) << i;
        ASSERT_EQ(m.bytes.back(), static_cast<std::uint8_t>(i & 0x7F)) << i;
        ++i;
    }
    producer.join();
    // With the producer joined nothing more can arrive, so a message here would be a surplus one.
    EXPECT_FALSE(q.pop(m));
}

}  // namespace
}  // namespace zel::midi
