#pragma once
// The real serial ports: Qt SerialPort on the UI thread's event loop (the
// device is opened non-blocking; what it does not take at once is written
// when the device is ready).

#include "platform/comm/serialport.h"

#include <functional>
#include <memory>

namespace zel::comm {

// pathOf(n): the device of port n as the settings store names it, or an
// empty text for the default.
std::unique_ptr<SerialSystem> createQtSerialSystem(std::function<QString(int)> pathOf = {});

}  // namespace zel::comm
