/*
 * Looks up sound devices for output busses by stored description, falling back to a stored number,
 * over tables whose first and last elements are not busses, so a ten-element table counts eight.
 */
#include "audio/engine/busses.h"

namespace zel::ZelDSound {

int bussCount(const std::vector<BussEntry>& table) {
    const int n = static_cast<int>(table.size()) - 2;
    return n > 0 ? n : 0;
}

int findDeviceByName(const QString& description, const std::vector<sound::DeviceInfo>& devices) {
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (QString::fromStdString(devices[i].description) == description) return static_cast<int>(i);
    if (description == QLatin1String(kPrimarySoundDriver) && !devices.empty()) return 0;
    return -1;
}

int deviceForBuss(const BussEntry& buss, const std::vector<sound::DeviceInfo>& devices) {
    const int byName = findDeviceByName(buss.deviceName, devices);
    if (byName >= 0) return byName;
    // Stored numbers count from 1: with four devices, number 3 opens index 2.
    if (buss.deviceIndex >= 1 && buss.deviceIndex <= static_cast<int>(devices.size())) return buss.deviceIndex - 1;
    return -1;
}

int countMissingDevices(const std::vector<BussEntry>& table, const std::vector<sound::DeviceInfo>& devices) {
    int missing = 0;
    for (int b = 1; b <= bussCount(table); ++b) {
        const BussEntry& buss = table[static_cast<std::size_t>(b)];
        // A buss counts as missing here even if deviceForBuss would still place it by number.
        if (!buss.isVirtual && findDeviceByName(buss.deviceName, devices) < 0) ++missing;
    }
    return missing == 0 ? -1 : missing;
}

}  // namespace zel::ZelDSound
