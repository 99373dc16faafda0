/*
 * Implements serial devices on QSerialPort, together with the system that picks a path for a port
 * number and opens it. Construction does all the setup: line settings, open, a check of the speed,
 * then DTR, RTS and the signal connections; a failure that matters throws, so no half-open device
 * is handed out. Afterwards Qt's signals drive the device's progressed and failed handlers from
 * the event loop. The node behind the path is noted at construction, so that a path that later
 * names something else can be told apart.
 */
#include "platform/comm/qtserial.h"

#include "platform/log.h"

#include <QFile>
#include <QSerialPort>
#include <QSet>
#include <optional>
#include <sys/stat.h>
#include <termios.h>

namespace zel::comm {

namespace {

QSerialPort::Parity qtParity(Parity p) {
    switch (p) {
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::Mark: return QSerialPort::MarkParity;
    case Parity::Space: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

// DTR and RTS a device refuses are said once per device path.
void sayRefusedLine(const QString& path, const char* line, const QString& why) {
    // Kept for the life of the program and keyed by path and line, as in "/dev/ttyS0/DTR", so a
    // device opened again and again does not repeat the message.
    static QSet<QString> said;
    const QString key = path + QLatin1Char('/') + QLatin1String(line);
    if (said.contains(key)) return;
    said.insert(key);
    writeLog("zel.platform", LogLevel::Info,
             QStringLiteral("Serial %1: the device does not set %2 (%3); the port works without it")
                 .arg(path, QLatin1String(line), why));
}

// What a path names now: the device node behind it (links followed).
struct NodeId {
    // Device and inode tell which node it is; rdev is the device number that node stands for. All
    // three must match, so a node made anew under the same path can be noticed.
    dev_t dev = 0;
    ino_t ino = 0;
    dev_t rdev = 0;
    bool operator==(const NodeId&) const = default;
};
std::optional<NodeId> nodeOf(const QString& path) {
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return NodeId{st.st_dev, st.st_ino, st.st_rdev};
}

// Errors after which the device takes nothing more: it has gone.
bool meansGone(QSerialPort::SerialPortError e) {
    // Any other error leaves the device in use and is not passed on to the port.
    return e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError ||
           e == QSerialPort::PermissionError || e == QSerialPort::WriteError;
}

class QtSerialDevice final : public SerialDevice {
public:
    // The node is looked up before the port is opened; without one, stillThere() answers false
    // from the start.
    QtSerialDevice(const QString& path, const PortOptions& o) : port_(path), path_(path), node_(nodeOf(path)) {
        port_.setBaudRate(o.line.baud);
        port_.setDataBits(static_cast<QSerialPort::DataBits>(o.line.dataBits));
        port_.setParity(qtParity(o.line.parity));
        port_.setStopBits(o.line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
        const bool hardware = o.handshake == Handshake::RtsCts || o.handshake == Handshake::RtsCtsXonXoff;
        port_.setFlowControl(hardware                             ? QSerialPort::HardwareControl
                             : o.handshake == Handshake::XonXoff ? QSerialPort::SoftwareControl
                                                                  : QSerialPort::NoFlowControl);
        if (!port_.open(QIODevice::WriteOnly))
            throw SerialError(QStringLiteral("%1: %2").arg(path, port_.errorString()).toStdString());
        // Qt sets each value on the device and says when the device refused one.
        const auto check = [&](bool ok, const char* what) {
            if (!ok) throw SerialError(QStringLiteral("%1: %2 refused (%3)").arg(path, QLatin1String(what),
                                                                                 port_.errorString())
                                           .toStdString());
        };
        check(port_.baudRate() == o.line.baud, "speed");
        if (o.handshake == Handshake::RtsCtsXonXoff) {
            // Both at once, which Qt's flow control values do not name.
            termios t{};
            check(::tcgetattr(static_cast<int>(port_.handle()), &t) == 0, "XON/XOFF");
            // Qt has set RTS/CTS already; reading the flags first and adding only these two bits
            // keeps the rest of its setup. This needs the handle of an open port.
            t.c_iflag |= IXON | IXOFF;
            check(::tcsetattr(static_cast<int>(port_.handle()), TCSANOW, &t) == 0, "XON/XOFF");
        }
        if (!port_.setDataTerminalReady(o.dtr)) sayRefusedLine(path, "DTR", port_.errorString());
        // A refusal leaves its error on the port; it is cleared so that it is not taken for a
        // later failure. The error signal is connected only further down, so a refused line never
        // reaches failed.
        port_.clearError();
        // Under hardware flow control RTS belongs to the handshake and is not set by hand, so the
        // rts option has no effect there.
        if (!hardware && !port_.setRequestToSend(o.rts)) sayRefusedLine(path, "RTS", port_.errorString());
        port_.clearError();
        QObject::connect(&port_, &QSerialPort::bytesWritten, [this] {
            if (progressed) progressed();
        });
        // Reported after the port's own handler has returned: the receiver
        // may let the device go.
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_, [this](QSerialPort::SerialPortError e) {
            if (!meansGone(e)) return;
            // The text is taken now, as the port's error may have changed by the time the queued
            // call runs. With port_ as the context, a call still queued when the device is
            // destroyed is dropped.
            const QString why = port_.errorString();
            QMetaObject::invokeMethod(
                &port_, [this, why] {
                    if (failed) failed(why);
                },
                Qt::QueuedConnection);
        });
    }
    ~QtSerialDevice() override {
        // Signals are cut first so that closing calls no handler, and unsent output is discarded
        // so that the close has nothing left to pass on.
        port_.disconnect();
        port_.clear(QSerialPort::Output);
        port_.close();
    }

    qint64 write(const char* data, qint64 size) override {
        const qint64 n = port_.write(data, size);
        if (n < 0) throw SerialError(port_.errorString().toStdString());
        return n;
    }
    qint64 waiting() const override { return port_.bytesToWrite(); }
    // A path that is gone gives no node and one that was made anew gives a different node; both
    // compare unequal to the one noted at construction.
    bool stillThere() const override { return port_.isOpen() && node_ && nodeOf(path_) == node_; }
    void discard() override { port_.clear(QSerialPort::Output); }

private:
    QSerialPort port_;
    QString path_;
    std::optional<NodeId> node_;
};

class QtSerialSystem final : public SerialSystem {
public:
    explicit QtSerialSystem(std::function<QString(int)> pathOf) : pathOf_(std::move(pathOf)) {}
    QString devicePath(int n) const override {
        const QString named = pathOf_ ? pathOf_(n) : QString();
        return named.isEmpty() ? defaultDevicePath(n) : named;
    }
    std::unique_ptr<SerialDevice> open(int n, const PortOptions& options) override {
        // The path is asked for at each open, so a changed answer from pathOf_ takes effect at the
        // next open, including one that brings a lost device back.
        return std::make_unique<QtSerialDevice>(devicePath(n), options);
    }

private:
    std::function<QString(int)> pathOf_;
};

}  // namespace

std::unique_ptr<SerialSystem> createQtSerialSystem(std::function<QString(int)> pathOf) {
    return std::make_unique<QtSerialSystem>(std::move(pathOf));
}

}  // namespace zel::comm
