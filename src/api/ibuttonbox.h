#pragma once
#include "api/windowof.h"

#include <functional>

namespace zel {

// The button box: a game controller whose buttons (and, extended, the two
// directions of each axis) run the operator's chosen actions: GO, stop,
// standby, wind, the trigger lists ...
class IButtonBox {
public:
    virtual ~IButtonBox() = default;
    // Polling starts (every 50 ms) or stops at once.
    virtual void joyEnable() = 0;
    // Also ends the GO guard: stopping its timer must not leave GO blocked.
    virtual void joyDisable() = 0;
    virtual bool polling() const = 0;
    // The GO guard takes the new goDebounce; a guard running ends.
    virtual void updateDebounceTime() = 0;
    // The axis threshold from the held button 5, with its result box.
    virtual void calibrateEx() = 0;
    // Buttons 1..8 going down (true) and up (false). While one is set (the
    // settings dialog is open) a button lights its lamp and runs nothing.
    using LampTest = std::function<void(int button, bool lit)>;
    virtual void setLampTest(LampTest lamps) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IButtonBox> = WindowId::joystick;

}  // namespace zel
