// The evdev controller read through a FIFO fed with the records a kernel
// input device sends: buttons, axes in a stated range, a flood, a device
// path that vanishes and comes back.

#include "platform/joystick/joystick.h"
#include "support/zeltest.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <vector>

namespace zel::test {
namespace {

using namespace zel::joy;

TEST(JoystickScaling, AxesAndButtonCodes) {
    const struct {
        // The last row spans the whole 32-bit range, a width that a signed 32-bit subtraction
        // would overflow. In the middle row 128 of 0..255 gives 128 * 65535 / 255 = 32896.
        std::int64_t value, min, max;
        std::uint32_t scaled;
    } axes[] = {
        {-32768, -32768, 32767, 0},  {32767, -32768, 32767, 65535}, {0, 0, 255, 0},   {255, 0, 255, 65535},
        {128, 0, 255, 32896},        {999, 0, 255, 65535},          {-5, 0, 255, 0},  // clamped
        {7, 10, 10, kAxisCentre},    {7, 20, 10, kAxisCentre},                        // no range at all
        {INT32_MAX, INT32_MIN, INT32_MAX, 65535},
    };
    for (const auto& a : axes) {
        SCOPED_TRACE(testing::Message() << a.value << " in " << a.min << ".." << a.max);
        EXPECT_EQ(scaleAxis(a.value, a.min, a.max), a.scaled);
    }
    // The joystick names and the gamepad names both count from bit 0, so either kind of device
    // fills the same four bits. Keyboard and mouse codes give -1.
    const std::pair<int, int> codes[] = {{BTN_TRIGGER, 0}, {BTN_THUMB, 1}, {BTN_THUMB2, 2}, {BTN_TOP, 3},
                                         {BTN_SOUTH, 0},   {BTN_EAST, 1},  {BTN_C, 2},      {BTN_NORTH, 3},
                                         {KEY_A, -1},      {BTN_LEFT, -1}};
    for (const auto& [code, bit] : codes) EXPECT_EQ(buttonBitOfCode(code), bit) << code;
}

TEST(FakeJoystick, ScriptedPerReadThenKeepsTheLast) {
    FakeJoystick j;
    EXPECT_EQ(j.read(), kNeutral);
    j.script({{true, 0, 0, 1}, {false, 0, 0, 1}, {true, 5, 6, 2}});
    EXPECT_EQ(j.read(), (JoyState{true, 0, 0, 1}));
    EXPECT_EQ(j.read(), (JoyState{false, 0, 0, 1}));
    EXPECT_EQ(j.read(), (JoyState{true, 5, 6, 2}));
    EXPECT_EQ(j.read(), (JoyState{true, 5, 6, 2}));
    // One read came before the script and four after it, the last of them repeating the final
    // state.
    EXPECT_EQ(j.reads(), 5);
}

class EvdevFifoTest : public ZelTest {
public:
    QTemporaryDir dir;
    QString path;
    int writer = -1;
    std::unique_ptr<Joystick> joy;

    void SetUp() override {
        ZelTest::SetUp();
        path = dir.filePath(QStringLiteral("pad"));
        makeFifo();
        joy = createEvdevJoystick(time(), {.path = path, .fallbackMin = 0, .fallbackMax = 255});
    }
    void TearDown() override {
        // The joystick was built on time(), so it goes before the base class takes its own things
        // down.
        joy.reset();
        if (writer >= 0) ::close(writer);
        ZelTest::TearDown();
    }
    void makeFifo() { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }
    void openWriter() {
        // A non-blocking open for writing fails while nobody has the FIFO open for reading, so a
        // test must call read() on the joystick first.
        writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0) << "no reader holds the FIFO";
    }
    void send(std::vector<input_event> events) {
        // A kernel device closes each group of changes with this record, so the tests list only
        // the changes themselves.
        events.push_back({{}, EV_SYN, SYN_REPORT, 0});
        const auto bytes = static_cast<ssize_t>(events.size() * sizeof(input_event));
        ASSERT_EQ(::write(writer, events.data(), static_cast<size_t>(bytes)), bytes);
    }
    static input_event key(int code, int down) { return {{}, EV_KEY, static_cast<__u16>(code), down}; }
    static input_event abs(int axis, int v) { return {{}, EV_ABS, static_cast<__u16>(axis), v}; }
    int linesWith(const char* text) {
        int n = 0;
        for (const auto& l : log().lines()) n += l.text.contains(QLatin1String(text));
        return n;
    }
};

TEST_F(EvdevFifoTest, ButtonsAndAxesReadAsTheDeviceSendsThem) {
    EXPECT_EQ(joy->read(), (JoyState{true}));  // opened; nothing sent yet: centred, no buttons
    openWriter();
    send({key(BTN_TRIGGER, 1), key(BTN_TOP, 1), abs(ABS_X, 0), abs(ABS_Y, 255)});
    // Trigger is bit 0 and top is bit 3, hence 0b1001.
    EXPECT_EQ(joy->read(), (JoyState{true, 0, 65535, 0b1001}));
    EXPECT_EQ(joy->read(), (JoyState{true, 0, 65535, 0b1001})) << "held buttons stay down between records";
    // Y is not sent again and must keep its 65535; KEY_A has no button bit and must change
    // nothing.
    send({key(BTN_TRIGGER, 0), abs(ABS_X, 128), key(KEY_A, 1)});
    EXPECT_EQ(joy->read(), (JoyState{true, 32896, 65535, 0b1000}));
    // A tap shorter than a poll is still seen once.
    send({key(BTN_THUMB, 1), key(BTN_THUMB, 0)});
    // Bit 1 is the tap, reported although its release has already arrived; bit 3 is the top
    // button, still held. The next read shows only the held one.
    EXPECT_EQ(joy->read().buttons, 0b1010u);
    EXPECT_EQ(joy->read().buttons, 0b1000u);
    EXPECT_EQ(linesWith("found"), 1);
}

TEST_F(EvdevFifoTest, AFloodIsReadInBoundedSlicesAndEndsInTheLastState) {
    joy->read();
    openWriter();
    ::fcntl(writer, F_SETPIPE_SZ, 1 << 20);
    // With the closing report this makes 3002 records, 72048 bytes at the 24 bytes a record takes
    // on 64-bit Linux. That is more than a pipe's usual 64 KiB, and send() needs the whole write
    // to fit, hence the larger pipe.
    std::vector<input_event> flood;
    for (int i = 0; i < 3000; ++i) flood.push_back(abs(ABS_Y, i % 256));
    flood.push_back(abs(ABS_Y, 0));
    send(flood);
    // Counts the read that ends the loop too, so a count above 1 means that the first read did not
    // finish. The limit of 50 keeps a failure from looping for ever.
    int reads = 1;
    while (joy->read().y != 0) ASSERT_LT(++reads, 50);
    EXPECT_GT(reads, 1) << "a flood takes more than one poll";
}

TEST_F(EvdevFifoTest, AVanishedDeviceReadsNeutralAndIsFoundAgainAfterTwoSeconds) {
    joy->read();
    openWriter();
    send({key(BTN_TRIGGER, 1), abs(ABS_X, 0)});
    EXPECT_EQ(joy->read().buttons, 1u);
    ::close(writer);
    // Keeps TearDown from closing the same descriptor a second time.
    writer = -1;
    ::unlink(QFile::encodeName(path).constData());
    EXPECT_EQ(joy->read(), kNeutral);
    EXPECT_EQ(linesWith("lost"), 1);
    time().advance(1000);
    EXPECT_EQ(joy->read(), kNeutral);
    // The path is back 1000 ms after the loss, yet at 1500 ms the joystick has not looked again.
    // At 2100 ms the two seconds are over and it is found.
    makeFifo();
    time().advance(500);
    EXPECT_EQ(joy->read(), kNeutral) << "looked for only every 2 s";
    EXPECT_EQ(linesWith("found"), 1);
    time().advance(600);
    // The trigger was down when the device went, and its release was never sent; it must not come
    // back as held.
    EXPECT_EQ(joy->read(), (JoyState{true})) << "back, and nothing held from before";
    EXPECT_EQ(linesWith("found"), 2);
    EXPECT_EQ(linesWith("lost"), 1);
    EXPECT_EQ(linesWith("no joystick"), 0);
}

TEST_F(EvdevFifoTest, AMissingDeviceIsReportedOnce) {
    ::unlink(QFile::encodeName(path).constData());
    auto missing = createEvdevJoystick(time(), {.path = path});
    // Each round passes another two seconds, so the search is repeated, but the log gets a single
    // line.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(missing->read(), kNeutral);
        time().advance(2000);
    }
    EXPECT_EQ(linesWith("no joystick found"), 1);
}

TEST_F(EvdevFifoTest, DiscoveryTakesTheFirstJoystickByIdBeforeOthers) {
    QTemporaryDir input;
    ASSERT_TRUE(QDir(input.path()).mkdir(QStringLiteral("by-id")));
    const QString linked = input.filePath(QStringLiteral("by-id/usb-Box-event-joystick"));
    ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(linked).constData()), 0);
    // With an empty path the joystick searches the input folder. The link there leads to the
    // fixture's FIFO, so openWriter() and send() serve this joystick as well.
    auto found = createEvdevJoystick(time(), {.path = {}, .inputFolder = input.path(), .fallbackMin = 0, .fallbackMax = 255});
    EXPECT_TRUE(found->read().ok);
    openWriter();
    send({key(BTN_SOUTH, 1)});
    EXPECT_EQ(found->read().buttons, 1u);
    // The log names the link and not the FIFO "pad" behind it, which shows that the by-id folder
    // was used.
    EXPECT_EQ(linesWith("usb-Box-event-joystick found"), 1);
}

}  // namespace
}  // namespace zel::test
