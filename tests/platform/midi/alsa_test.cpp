// MIDI output through the ALSA sequencer, where the machine has one. The
// device is a virtual input port of the test's own sequencer client.

#include "platform/clock.h"
#include "platform/midi/alsamidi.h"
#include "platform/sound/servertest.h"

#include <RtMidi.h>

#include <gmock/gmock.h>
#include <mutex>
#include <unistd.h>

namespace zel::midi {
namespace {

using namespace zel::sound::test;
using Bytes = std::vector<std::uint8_t>;

// Virtual input port that keeps each message whole and in order of arrival. RtMidi calls back on
// its own thread, so the mutex guards the list and messages() hands out a copy.
class Recorder {
public:
    explicit Recorder(const std::string& client) : in_(RtMidi::LINUX_ALSA, client) {
        // RtMidi drops system exclusive, timing and active sensing by default; without this the
        // MMC message would never arrive.
        in_.ignoreTypes(false, false, false);
        in_.setCallback(&Recorder::received, this);
        in_.openVirtualPort("in");
    }
    std::vector<Bytes> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    static void received(double, std::vector<unsigned char>* message, void* self) {
        auto* r = static_cast<Recorder*>(self);
        std::lock_guard lock(r->mutex_);
        r->messages_.emplace_back(message->begin(), message->end());
    }
    RtMidiIn in_;
    std::mutex mutex_;
    std::vector<Bytes> messages_;
};

TEST(AlsaMidi, APortDeliversShortAndSystemExclusiveMessagesToTheDevice) {
    if (::access("/dev/snd/seq", F_OK) != 0) GTEST_SKIP() << "no ALSA sequencer on this machine";
    // The process id keeps runs side by side from finding each other's port.
    const std::string client = "zeltest-midi-" + std::to_string(getpid());
    Recorder device(client);
    AlsaMidiSystem midi(std::make_shared<SteadyClock>());
    const std::vector<std::string> names = midi.outputNames();
    // Only the start of the name is matched, so whatever follows client and port name does not
    // matter.
    const auto at = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(client + ":in"); });
    ASSERT_NE(at, names.end());
    for (const std::string& n : names) EXPECT_FALSE(isOwnPort(n)) << n;

    MidiOutPort& a = midi.port(PortId::A);
    // The device number is the index into the list outputNames() returned.
    a.selectDevice(static_cast<int>(at - names.begin()));
    a.open();
    const Bytes mmcStop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};
    EXPECT_TRUE(a.sendShort(0x90, 60, 100));
    // A program change has one data byte, so the third argument is not sent: the device gets C0
    // 07.
    EXPECT_TRUE(a.sendShort(0xC0, 7, 0));
    EXPECT_TRUE(a.sendSysEx(mmcStop));
    // Delivery is asynchronous, hence the wait.
    ASSERT_TRUE(waitFor([&] { return device.messages().size() >= 3; }, 10000));
    EXPECT_THAT(device.messages(), ::testing::ElementsAre(Bytes{0x90, 60, 100}, Bytes{0xC0, 7}, mmcStop));
}

}  // namespace
}  // namespace zel::midi
