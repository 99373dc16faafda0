/*
 * Parses line settings and runs a port's output queue. Bytes go from write() into the queue, and
 * pump() moves them to the device in small portions, called by write(), by the device's progressed
 * handler and by the watch timer. The watch measures time since lastProgress_ and drops a stalled
 * batch; the presence timer finds a device that has gone and tries to open it again. Device
 * failures end in loseDevice(), which empties the queue and leaves the port away until
 * checkPresence() succeeds.
 */
#include "platform/comm/serialport.h"

#include "platform/log.h"

#include <QStringList>
#include <algorithm>

namespace zel::comm {

namespace {

void say(LogLevel level, const QString& text) { writeLog("zel.platform", level, text); }

[[noreturn]] void refuse(const QString& why) { throw SerialError(why.toStdString()); }

// The watch ticks while bytes wait, to see whether the device still takes them.
constexpr int kWatchMs = 100;
// While a port is open, this often it looks whether its device is still
// there, or, gone, whether it is back.
constexpr int kPresenceMs = 500;

}  // namespace

SerialDevice::~SerialDevice() = default;
SerialSystem::~SerialSystem() = default;

LineSettings parseSettings(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    // Empty parts count, so "9600,N,8" is refused for having three parts and "9600,,8,1" passes
    // here but fails at the parity.
    if (parts.size() != 4) refuse(QStringLiteral("the settings \"%1\" are not speed,parity,data,stop").arg(text));
    LineSettings s;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || std::find(kBaudRates.begin(), kBaudRates.end(), baud) == kBaudRates.end())
        refuse(QStringLiteral("unknown speed \"%1\"").arg(parts[0]));
    s.baud = baud;
    const QString parity = parts[1].trimmed().toUpper();
    // The order of the letters must match the values of Parity, as the index is cast to it: "e"
    // becomes "E", index 2, Parity::Even.
    static const QString kLetters = QStringLiteral("NOEMS");
    const qsizetype at = parity.size() == 1 ? kLetters.indexOf(parity[0]) : -1;
    if (at < 0) refuse(QStringLiteral("unknown parity \"%1\"").arg(parts[1]));
    s.parity = static_cast<Parity>(at);
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) refuse(QStringLiteral("unknown data bits \"%1\"").arg(parts[2]));
    s.stopBits = parts[3].trimmed().toInt(&ok);
    if (!ok || (s.stopBits != 1 && s.stopBits != 2)) refuse(QStringLiteral("unknown stop bits \"%1\"").arg(parts[3]));
    return s;
}

QString defaultDevicePath(int portNumber) { return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1); }

// ---- SerialPort -----------------------------------------------------------------

SerialPort::SerialPort(SerialSystem& system, TimerFactory& timers)
    : system_(system), clock_(timers.clock()), watchTimer_(timers.createPeriodic()),
      presenceTimer_(timers.createPeriodic()) {
    watchTimer_->setInterval(kWatchMs);
    watchTimer_->setHandler([this] { watch(); });
    presenceTimer_->setInterval(kPresenceMs);
    presenceTimer_->setHandler([this] { checkPresence(); });
}

SerialPort::~SerialPort() {
    watchTimer_->setEnabled(false);
    presenceTimer_->setEnabled(false);
    if (device_) {
        // The device is destroyed only after this body, with the members; its handlers use this
        // port, so they are cut first.
        device_->progressed = nullptr;
        device_->failed = nullptr;
    }
}

void SerialPort::open(int portNumber, const PortOptions& options) {
    // Closing comes before anything that can throw, so a refused number or a failed open leaves
    // the port closed.
    close();
    if (portNumber < 1) refuse(QStringLiteral("there is no port %1").arg(portNumber));
    device_ = system_.open(portNumber, options);
    portNumber_ = portNumber;
    options_ = options;
    attach();
}

void SerialPort::attach() {
    device_->progressed = [this] { pump(); };
    device_->failed = [this](const QString& why) { loseDevice(why); };
    // A new device starts with nothing counted; a figure from the one before would look like
    // progress.
    lastWaiting_ = 0;
    presenceTimer_->setEnabled(true);
}

void SerialPort::close() {
    // Done while portNumber_ is still set, since the report names the port.
    clearQueue("the port closed");
    watchTimer_->setEnabled(false);
    presenceTimer_->setEnabled(false);
    if (device_) {
        device_->progressed = nullptr;
        device_->failed = nullptr;
        device_.reset();
    }
    retired_.reset();
    away_ = false;
    portNumber_ = 0;
}

void SerialPort::loseDevice(const QString& why) {
    // One failure can be reported more than once, by a write and by the device's own handler; the
    // first call moves device_ away and later ones stop here.
    if (!device_) return;
    // What the device holds goes with it.
    clearQueue("the device has gone", device_->waiting());
    device_->progressed = nullptr;
    device_->failed = nullptr;
    // Not destroyed here: this may run inside one of the device's own handlers, called through
    // pump().
    retired_ = std::move(device_);
    lastWaiting_ = 0;
    away_ = true;
    awayDroppedBatch_ = 0;
    watchTimer_->setEnabled(false);
    const QString path = system_.devicePath(portNumber_);
    say(LogLevel::Warning, QStringLiteral("Serial port %1: the device %2 has gone (%3); nothing is sent until it is back, "
                                          "and it is opened again then")
                               .arg(portNumber_)
                               .arg(path, why));
    if (lost) lost(QStringLiteral("Port %1 (%2)").arg(portNumber_).arg(path));
}

void SerialPort::checkPresence() {
    // A timer tick is not a call from the device, so it can be destroyed now.
    retired_.reset();
    if (device_) {
        if (!device_->stillThere()) loseDevice(QStringLiteral("its path names it no longer"));
        return;
    }
    if (!away_) return;
    try {
        device_ = system_.open(portNumber_, options_);
    } catch (const SerialError&) {
        return;  // not back yet: looked at again next tick
    }
    away_ = false;
    attach();
    const QString path = system_.devicePath(portNumber_);
    say(LogLevel::Info, QStringLiteral("Serial port %1: the device %2 is back and open again").arg(portNumber_).arg(path));
    if (back) back(QStringLiteral("Port %1 (%2)").arg(portNumber_).arg(path));
}

bool SerialPort::write(const QByteArray& bytes, uint64_t batch) {
    if (away_) {
        if (batch != awayDroppedBatch_)
            say(LogLevel::Warning, QStringLiteral("Serial: Port %1: bytes of a cue dropped (the device has gone)").arg(portNumber_));
        awayDroppedBatch_ = batch;
        return false;
    }
    if (!device_) return false;
    if (bytes.isEmpty()) return true;
    // Only an idle port restarts the time. Were it restarted with bytes waiting, steady writes to
    // a stuck device would put off the stall limit for good.
    if (waiting() == 0) lastProgress_ = clock_.now();  // the device's time starts now
    queue_.push_back({bytes, 0, batch});
    queued_ += bytes.size();
    pump();
    return true;
}

qint64 SerialPort::waiting() const { return queued_ + (device_ ? device_->waiting() : 0); }

void SerialPort::pump() {
    if (!device_) return;
    try {
        const qint64 inDevice = device_->waiting();
        // Fewer bytes in the device than at the last look means some went on, which counts as
        // progress even when nothing new is handed over.
        if (inDevice < lastWaiting_) lastProgress_ = clock_.now();
        lastWaiting_ = inDevice;
        while (!queue_.empty() && device_->waiting() < kDeviceAhead) {
            Chunk& c = queue_.front();
            // With 1000 bytes in the device and a chunk of 100, room is 24: 24 bytes go now,
            // offset becomes 24 and 76 wait.
            const qint64 room = kDeviceAhead - device_->waiting();
            const qint64 n = device_->write(c.bytes.constData() + c.offset, std::min(room, c.bytes.size() - c.offset));
            if (n <= 0) break;
            lastProgress_ = clock_.now();
            c.offset += n;
            queued_ -= n;
            if (c.offset >= c.bytes.size()) queue_.pop_front();
        }
        // Read again after the writes. If 0 were kept after handing over 500, a later fall to 300
        // would not show as progress.
        lastWaiting_ = device_->waiting();
    } catch (const SerialError& e) {
        loseDevice(QStringLiteral("a write failed: %1").arg(QString::fromStdString(e.what())));
    }
    const bool busy = waiting() > 0;
    if (busy != watchTimer_->enabled()) watchTimer_->setEnabled(busy);
}

void SerialPort::watch() {
    // Pumping first records any progress since the last tick, so that a device which has just
    // moved on is not judged stalled.
    pump();
    if (waiting() == 0) return;
    if (clock_.now() - lastProgress_ >= kStallLimit) dropFront("the device took nothing for 2 s");
}

void SerialPort::dropFront(const char* why) {
    if (!device_) return;
    const uint64_t batch = queue_.empty() ? 0 : queue_.front().batch;
    // The device's bytes carry no batch number and are discarded whole. With 1024 in it and 476 of
    // the front batch still queued, 1500 are reported.
    qint64 lost = device_->waiting();
    device_->discard();
    lastWaiting_ = 0;
    while (!queue_.empty() && queue_.front().batch == batch) {
        const qint64 left = queue_.front().bytes.size() - queue_.front().offset;
        lost += left;
        queued_ -= left;
        queue_.pop_front();
    }
    // The next batch starts its own 2 s here instead of inheriting the time already used up.
    lastProgress_ = clock_.now();
    const QString text = QStringLiteral("Port %1: %2 bytes of a cue dropped (%3)").arg(portNumber_).arg(lost).arg(
        QString::fromLatin1(why));
    say(LogLevel::Warning, QStringLiteral("Serial: ") + text);
    if (dropped) dropped(text);
    // Feeds the next batch at once. The dropped handler may have closed the port, in which case
    // pump() returns without doing anything.
    pump();
}

void SerialPort::clearQueue(const char* why, qint64 inDevice) {
    const qint64 lost = queued_ + inDevice;
    queue_.clear();
    queued_ = 0;
    // Silent when nothing was lost, as when open() closes a port that was idle or already closed.
    if (lost > 0) {
        const QString text = QStringLiteral("Port %1: %2 bytes dropped (%3)").arg(portNumber_).arg(lost).arg(
            QString::fromLatin1(why));
        say(LogLevel::Warning, QStringLiteral("Serial: ") + text);
        if (dropped) dropped(text);
    }
}

}  // namespace zel::comm
