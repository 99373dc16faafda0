#include "platform/joystick/joystick.h"

#include <linux/input.h>

#include <algorithm>
#include <cstdlib>

namespace zel::joy {

JoyState FakeJoystick::read() {
    ++reads_;
    if (!script_.empty()) {
        last_ = script_.front();
        script_.pop_front();
    }
    return last_;  // as scripted, a failed read's leftovers too: the engine must not trust them
}

QString joystickDeviceFromEnvironment() { return QString::fromLocal8Bit(qgetenv("ZEL_JOYSTICK_DEVICE")).trimmed(); }

std::uint32_t scaleAxis(std::int64_t value, std::int64_t min, std::int64_t max) {
    if (max <= min) return kAxisCentre;
    value = std::clamp(value, min, max);
    // 64-bit products: a range of the full 32 bits must not overflow.
    return static_cast<std::uint32_t>(((value - min) * 65535 + (max - min) / 2) / (max - min));
}

int buttonBitOfCode(int code) {
    // Joysticks number their buttons from BTN_TRIGGER, gamepads from BTN_SOUTH.
    if (code >= BTN_JOYSTICK && code < BTN_JOYSTICK + 16) return code - BTN_JOYSTICK;
    if (code >= BTN_GAMEPAD && code <= BTN_THUMBR) return code - BTN_GAMEPAD;
    if (code >= BTN_TRIGGER_HAPPY1 && code <= BTN_TRIGGER_HAPPY40) return 16 + (code - BTN_TRIGGER_HAPPY1) % 16;
    return -1;
}

}  // namespace zel::joy
