#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Notepad.
class IComments {
public:
    virtual ~IComments() = default;
    virtual void UpdateComments() = 0;
    // Takes the machine settings' font and back colour at once.
    virtual void applyAppearance() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IComments> = WindowId::Comments;

}  // namespace zel
