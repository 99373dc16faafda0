#pragma once
#include "api/windowof.h"

namespace zel {

// The button box (a joystick port) that can take GO and stop.
class IButtonBox {
public:
    virtual ~IButtonBox() = default;
    virtual void joyEnable() = 0;
    virtual void joyDisable() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IButtonBox> = WindowId::joystick;

}  // namespace zel
