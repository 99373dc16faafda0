#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Device and buss remapper.
class IbussRemap {
public:
    virtual ~IbussRemap() = default;
    virtual void mapTest() = 0;
    // Shows the prepared window modally; returns once it has closed.
    virtual void showModal() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IbussRemap> = WindowId::bussRemap;

}  // namespace zel
