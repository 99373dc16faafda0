#pragma once
// A recording serial system for tests: every port number exists unless a
// test makes its open fail; each port keeps the options it was opened with,
// its writes as the device took them, and can stop taking bytes.

#include "platform/comm/serialport.h"

#include <QList>
#include <map>
#include <memory>

namespace zel::comm {

class FakeSerialSystem final : public SerialSystem {
public:
    struct PortRecord {
        bool failOpen = false;     // the next opens throw
        bool takesNothing = false; // the device takes no bytes
        bool gone = false;         // the device has gone: writes fail, opens fail, its path names nothing
        bool open = false;
        int opens = 0;
        PortOptions options;
        QList<QByteArray> writes;  // each write the device took, in order
        QByteArray bytes() const;  // all of them joined
    };

    QString devicePath(int n) const override { return QStringLiteral("/fake/ttyS%1").arg(n - 1); }
    std::unique_ptr<SerialDevice> open(int n, const PortOptions& options) override;

    PortRecord& port(int n) { return ports_[n]; }
    // The device takes bytes again and says so to its port.
    void release(int n);
    // The open device of port n reports that it failed (as from its own handler).
    void fail(int n, const QString& why);

private:
    class Device;
    std::map<int, PortRecord> ports_;
    std::map<int, Device*> devices_;
};

}  // namespace zel::comm
