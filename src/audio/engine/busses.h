#pragma once
// Matching the show's output busses to the machine's sound devices, free of
// any device object.
//
// A buss table is indexed 0..n+1 for n busses: element 0 stays empty and
// element n+1 is an empty spare, so a table of two or fewer elements holds
// no buss.

#include "core/records.h"
#include "platform/sound/soundtypes.h"

#include <QString>
#include <vector>

namespace zel::ZelDSound {

// The name a new show gives buss 1: the machine's first (default) device.
inline constexpr char kPrimarySoundDriver[] = "Primary Sound Driver";

// Number of busses in a table (0 when it holds none).
int bussCount(const std::vector<BussEntry>& table);

// The device (0-based in devices) whose description is exactly this one
// (case-sensitive); "Primary Sound Driver", when no device is called so,
// names the first device. -1 when none.
int findDeviceByName(const QString& description, const std::vector<sound::DeviceInfo>& devices);

// The device a buss with a device of its own opens (0-based in devices): the
// one its stored description names when that device is present, so a buss
// plays where the show was set up even when the devices are numbered
// differently now; its stored number only when the description is absent.
// -1 when neither is there.
int deviceForBuss(const BussEntry& buss, const std::vector<sound::DeviceInfo>& devices);

// Busses 1..n with a device of their own whose stored description names no
// present device; -1 when there is none.
int countMissingDevices(const std::vector<BussEntry>& table, const std::vector<sound::DeviceInfo>& devices);

}  // namespace zel::ZelDSound
