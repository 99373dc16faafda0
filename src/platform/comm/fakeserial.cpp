/*
 * Plays serial hardware in memory: opening a port marks its record and registers the device under
 * the port number, and what is written is appended to that record. Flags in the record steer open,
 * write and stillThere, while release and fail find the open device and call the handlers its
 * holder has set. Devices refer back to the system, so it must outlive them.
 */
#include "platform/comm/fakeserial.h"

namespace zel::comm {

class FakeSerialSystem::Device final : public SerialDevice {
public:
    Device(FakeSerialSystem& system, int n) : system_(system), n_(n) {}
    ~Device() override {
        // The record stays, so its writes can still be read after the close; the raw pointer must
        // leave the map before it dangles.
        system_.ports_[n_].open = false;
        system_.devices_.erase(n_);
    }
    qint64 write(const char* data, qint64 size) override {
        PortRecord& p = system_.ports_[n_];
        if (p.gone) throw SerialError("the device has gone");
        if (p.takesNothing) return 0;
        p.writes.push_back(QByteArray(data, size));
        return size;
    }
    qint64 waiting() const override { return 0; }
    void discard() override {}
    bool stillThere() const override { return !system_.ports_[n_].gone; }

private:
    FakeSerialSystem& system_;
    int n_;
};

QByteArray FakeSerialSystem::PortRecord::bytes() const {
    QByteArray all;
    for (const QByteArray& w : writes) all += w;
    return all;
}

std::unique_ptr<SerialDevice> FakeSerialSystem::open(int n, const PortOptions& options) {
    PortRecord& p = ports_[n];
    if (p.failOpen || p.gone) throw SerialError(QStringLiteral("%1: no such device").arg(devicePath(n)).toStdString());
    if (p.open) throw SerialError(QStringLiteral("%1: the device is busy").arg(devicePath(n)).toStdString());
    p.open = true;
    ++p.opens;
    p.options = options;
    auto device = std::make_unique<Device>(*this, n);
    devices_[n] = device.get();
    return device;
}

void FakeSerialSystem::release(int n) {
    ports_[n].takesNothing = false;
    auto it = devices_.find(n);
    if (it != devices_.end() && it->second->progressed) it->second->progressed();
}

void FakeSerialSystem::fail(int n, const QString& why) {
    auto it = devices_.find(n);
    if (it != devices_.end() && it->second->failed) it->second->failed(why);
}

}  // namespace zel::comm
