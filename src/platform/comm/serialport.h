#pragma once
// Serial output ports. A port is opened by its number (1, 2, ...): the
// settings store's value "port<n>" of the key Serial names the device for
// port n (a USB adapter, say /dev/ttyUSB0), else it is /dev/ttyS<n-1>.
//
// Writing never waits for the device. Each port keeps a queue of the bytes
// handed to it and feeds the device as it takes them, in the order they
// were written. Bytes are written in batches (a cue's events share one):
// when bytes wait and the device takes none for kStallLimit (a reader that
// stopped, a missing CTS under RTS/CTS), the rest of the batch in front is
// dropped, with one log line and the port's dropped() report, and the next
// batch gets its own time.
//
// A device that goes away (a USB adapter pulled, a pseudo-terminal closed)
// is noticed by its errors, a failed write, or its path no longer naming
// the device that was opened: the port reports it once (lost), drops and
// logs what waited, and opens the device by its path again when it is
// back (back, logged). Meanwhile the port counts as open, and what is
// written is dropped and logged.
//
// Null discard means nothing to the Linux serial driver on output: the
// option is accepted and ignored. DTR and RTS that a device refuses (a
// pseudo-terminal has neither line) are logged once per device; the port
// still opens.

#include "platform/clock.h"
#include "platform/timers.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zel::comm {

// A port that cannot be opened or written, with the reason.
struct SerialError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Parity : int { None = 0, Odd, Even, Mark, Space };
// The handshaking modes by their numbers: 0 none, 1 XON/XOFF, 2 RTS/CTS,
// 3 RTS/CTS and XON/XOFF.
enum class Handshake : int { None = 0, XonXoff = 1, RtsCts = 2, RtsCtsXonXoff = 3 };

struct LineSettings {
    int32_t baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;
    bool operator==(const LineSettings&) const = default;
};

// The line speeds a port takes.
inline constexpr std::array<int32_t, 19> kBaudRates = {110,   300,    600,    1200,   2400,   4800,   9600,
                                                       14400, 19200,  28800,  38400,  56000,  57600,  115200,
                                                       128000, 230400, 256000, 460800, 921600};

// Reads a settings text "9600,N,8,1": the speed, the parity letter (N, O,
// E, M, S, either case), the data bits (5 to 8), the stop bits (1 or 2).
// Throws SerialError naming the part it cannot take.
LineSettings parseSettings(const QString& text);

struct PortOptions {
    LineSettings line;
    Handshake handshake = Handshake::None;
    bool dtr = false;
    bool rts = false;
    bool nullDiscard = false;  // accepted, no effect (see above)
};

// The settings store's key that maps port numbers to devices.
inline const QString kSerialKey = QStringLiteral("Software\\Quorrin\\Zel Show Control\\2.4\\Serial");
// The device of port n when the store names none.
QString defaultDevicePath(int portNumber);

// One open device. Made and used on the UI thread only; never waits.
class SerialDevice {
public:
    virtual ~SerialDevice();
    // Takes what it can of the bytes now; how many it took (0 when none).
    // Throws SerialError when the device failed.
    virtual qint64 write(const char* data, qint64 size) = 0;
    // Bytes taken but not yet passed on to the line.
    virtual qint64 waiting() const = 0;
    // Drops the bytes taken but not yet passed on.
    virtual void discard() = 0;
    // Whether the path it was opened by still names this device (false: the
    // path is gone, or names another device now).
    virtual bool stillThere() const { return true; }
    // Called (on the UI thread) when bytes went on to the line or the device
    // can take more.
    std::function<void()> progressed;
    // Called (on the UI thread) when the device failed for good, with why.
    std::function<void(const QString&)> failed;
};

class SerialSystem {
public:
    virtual ~SerialSystem();
    // The device path port n opens.
    virtual QString devicePath(int portNumber) const = 0;
    // Opens port n with the options; throws SerialError saying why not.
    virtual std::unique_ptr<SerialDevice> open(int portNumber, const PortOptions& options) = 0;
};

// How long a batch may wait on a device that takes nothing.
inline constexpr std::chrono::milliseconds kStallLimit{2000};
// At most this much is handed to the device ahead of the line; the rest
// waits in the port's queue, where a stalled batch can be dropped.
inline constexpr qint64 kDeviceAhead = 1024;

// One port slot: opens, closes and writes through the system's devices.
class SerialPort {
public:
    SerialPort(SerialSystem& system, TimerFactory& timers);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens port n (closing first when open). Throws SerialError; the port
    // is closed then.
    void open(int portNumber, const PortOptions& options);
    // Drops what still waits (logged) and closes. Harmless when closed.
    void close();
    // Open: on its device, or waiting for it to come back.
    bool isOpen() const { return device_ != nullptr || away_; }
    // Open, but its device has gone.
    bool deviceAway() const { return away_; }
    int portNumber() const { return portNumber_; }

    // Queues the bytes as part of a batch; false, nothing queued, when closed
    // or while its device is away (the batch's drop is logged once).
    bool write(const QByteArray& bytes, uint64_t batch);
    // Bytes queued or in the device, not yet on the line.
    qint64 waiting() const;

    // Called when bytes of a batch were dropped, with a line for the operator.
    std::function<void(const QString&)> dropped;
    // Called once when the device goes, and when it is back and open again,
    // with a line for the operator. Possibly inside a device's handler: a
    // box is the receiver's to post.
    std::function<void(const QString&)> lost;
    std::function<void(const QString&)> back;

private:
    struct Chunk {
        QByteArray bytes;
        qint64 offset = 0;
        uint64_t batch = 0;
    };
    void pump();
    void watch();
    void checkPresence();
    void loseDevice(const QString& why);
    void attach();
    void dropFront(const char* why);
    // inDevice: bytes the device held that go with it.
    void clearQueue(const char* why, qint64 inDevice = 0);

    SerialSystem& system_;
    const Clock& clock_;
    std::unique_ptr<PeriodicTimer> watchTimer_;
    std::unique_ptr<PeriodicTimer> presenceTimer_;
    std::unique_ptr<SerialDevice> device_;
    // A device given up while its own handler may be running: destroyed at
    // the next tick of the presence watch.
    std::unique_ptr<SerialDevice> retired_;
    int portNumber_ = 0;
    PortOptions options_;
    bool away_ = false;
    uint64_t awayDroppedBatch_ = 0;
    std::deque<Chunk> queue_;
    qint64 queued_ = 0;  // bytes in queue_ not yet handed on
    qint64 lastWaiting_ = 0;
    std::chrono::nanoseconds lastProgress_{0};
};

}  // namespace zel::comm
