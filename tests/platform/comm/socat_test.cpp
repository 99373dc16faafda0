// The Qt SerialPort backend on pseudo-terminal pairs that socat joins: the
// port opens the first end of a pair as its port number's device, and the
// test reads the other end. A pseudo-terminal keeps the speed, the stop
// bits and the odd/mark bits of a port's termios but always reports eight
// data bits without parity (and Qt sets each value on what it reads back),
// so the data bits and the parity asked for are taken from the tcsetattr
// calls of the open, which this binary records.

#include "platform/comm/qtserial.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>
#include <QProcess>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <termios.h>
#include <unistd.h>

#include "support/qstringprint.h"

namespace {
std::vector<termios> g_sets;
}  // namespace

// What the port asks of the kernel, then the kernel's own call.
extern "C" int tcsetattr(int fd, int action, const termios* t) {
    using Real = int (*)(int, int, const termios*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    g_sets.push_back(*t);
    return real(fd, action, t);
}

namespace zel::test {
namespace {

using namespace zel::comm;

class SocatPair : public ZelTest {
public:
    void SetUp() override {
        ZelTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) GTEST_SKIP() << "socat is not installed";
        near = dir.filePath(QStringLiteral("near"));
        far = dir.filePath(QStringLiteral("far"));
        startPair();
        system = createQtSerialSystem([this](int n) { return n == 1 ? near : QString(); });
        port.emplace(*system, platform().timers());
    }
    void TearDown() override {
        port.reset();
        stopPair();
        ZelTest::TearDown();
    }

    // The pair at near and far, and the reader on far.
    void startPair() {
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + near,
                                              QStringLiteral("pty,raw,echo=0,link=") + far});
        QElapsedTimer waited;
        waited.start();
        while (!(QFileInfo::exists(near) && QFileInfo::exists(far)) && waited.elapsed() < 10000)
            QThread::msleep(10);
        ASSERT_TRUE(QFileInfo::exists(far)) << "socat made no pair";
        reader = ::open(QFile::encodeName(far).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    // Both ends go, and their paths with them.
    void stopPair() {
        if (reader >= 0) ::close(reader);
        reader = -1;
        if (socat.state() != QProcess::NotRunning) {
            socat.terminate();
            socat.waitForFinished(5000);
        }
    }

    // Lets the port's watches run (virtual time, events) until done, for at
    // most 20 s of the machine's time.
    bool watchUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 20000) return false;
            time().advance(100);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }

    // Reads the far end until `count` bytes came or 20 s passed, letting
    // the port write meanwhile.
    QByteArray readFar(qsizetype count) {
        QByteArray got;
        QElapsedTimer waited;
        waited.start();
        char buffer[4096];
        while (got.size() < count && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, n);
        }
        return got;
    }

    QTemporaryDir dir;
    QString near, far;
    QProcess socat;
    std::unique_ptr<SerialSystem> system;
    std::optional<SerialPort> port;
    int reader = -1;
};

TEST_F(SocatPair, TheSettingsTextReachesTheDevice) {
    struct Case {
        const char* settings;
        speed_t speed;
        tcflag_t csize;
        bool parity, odd, stick, twoStop;  // stick: mark or space
    };
    const Case cases[] = {
        {"9600,N,8,1", B9600, CS8, false, false, false, false},
        {"19200,E,7,2", B19200, CS7, true, false, false, true},
        {"300,O,5,1", B300, CS5, true, true, false, false},
        {"115200,M,6,2", B115200, CS6, true, true, true, true},
        {"57600,S,8,1", B57600, CS8, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        PortOptions o;
        o.line = parseSettings(QString::fromLatin1(c.settings));
        g_sets.clear();
        port->open(1, o);
        ASSERT_TRUE(port->isOpen());
        const auto asked = [](auto&& test) { return std::any_of(g_sets.begin(), g_sets.end(), test); };
        EXPECT_TRUE(asked([&](const termios& t) { return (t.c_cflag & CSIZE) == c.csize; }));
        EXPECT_EQ(asked([](const termios& t) { return (t.c_cflag & PARENB) != 0; }), c.parity);
        // What the device holds.
        const int fd = ::open(QFile::encodeName(near).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios held{};
        ASSERT_EQ(::tcgetattr(fd, &held), 0);
        ::close(fd);
        EXPECT_EQ(cfgetospeed(&held), c.speed);
        EXPECT_EQ((held.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ((held.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ((held.c_cflag & CMSPAR) != 0, c.stick);
        port->close();
    }
}

TEST_F(SocatPair, BytesAndTheCrArriveExactly) {
    port->open(1, {});
    const QByteArray hex = QByteArray::fromHex("1B40000DFF80");
    port->write("A1", 1);
    port->write("\r", 1);
    port->write(hex, 2);
    EXPECT_EQ(readFar(9), QByteArray("A1\r") + hex);
}

TEST_F(SocatPair, APortWhoseDeviceIsMissingDoesNotOpen) {
    auto missing = createQtSerialSystem([](int) { return QStringLiteral("/nonexistent/ttyZEL"); });
    SerialPort p(*missing, platform().timers());
    try {
        p.open(3, {});
        ADD_FAILURE() << "opened";
    } catch (const SerialError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("/nonexistent/ttyZEL"));
    }
    EXPECT_FALSE(p.isOpen());
    EXPECT_EQ(missing->devicePath(2), QStringLiteral("/nonexistent/ttyZEL"));
    EXPECT_EQ(createQtSerialSystem()->devicePath(2), QStringLiteral("/dev/ttyS1"));
}

TEST_F(SocatPair, AReaderThatStopsHoldsTheBytesInOrderUntilItReadsAgain) {
    port->open(1, {});
    // Far more than the two pseudo-terminals and socat hold between them.
    QByteArray all;
    for (int batch = 1; batch <= 64; ++batch) {
        QByteArray chunk(4096, '\0');
        for (int i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((batch * 7 + i) & 0xFF);
        ASSERT_TRUE(port->write(chunk, static_cast<uint64_t>(batch)));
        all += chunk;
    }
    QCoreApplication::processEvents();
    EXPECT_GT(port->waiting(), 0);  // the writes returned with bytes still queued
    port->write("LATER", 65);
    all += "LATER";
    const QByteArray got = readFar(all.size());
    EXPECT_EQ(got.size(), all.size());
    EXPECT_TRUE(got == all);
}

// A pseudo-terminal removed mid-show (an adapter pulled) and made again at
// the same path: the port reports it once, and the next bytes reach the
// new device.
TEST_F(SocatPair, ADeviceRemovedAndMadeAgainAtItsPathIsReportedOnceAndServedAgain) {
    QStringList lost, back;
    port->lost = [&](const QString& text) { lost << text; };
    port->back = [&](const QString& text) { back << text; };
    port->open(1, {});
    port->write("A1", 1);
    EXPECT_EQ(readFar(2), QByteArray("A1"));

    stopPair();
    ASSERT_TRUE(watchUntil([&] { return !lost.isEmpty(); })) << "the device's going was not noticed";
    EXPECT_FALSE(port->write("gone", 2));
    EXPECT_TRUE(port->isOpen());

    startPair();
    ASSERT_TRUE(watchUntil([&] { return !back.isEmpty(); })) << "the device was not opened again";
    EXPECT_EQ(lost, QStringList{"Port 1 (" + near + ")"});
    EXPECT_EQ(back, QStringList{"Port 1 (" + near + ")"});
    port->write("B2", 3);
    EXPECT_EQ(readFar(2), QByteArray("B2"));
}

}  // namespace
}  // namespace zel::test
