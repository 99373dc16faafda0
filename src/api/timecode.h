/*
 * Lets callers have the timecode table rebuilt without knowing the window's concrete class.
 */
#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

class Itimecode {
public:
    virtual ~Itimecode() = default;
    virtual void buildTCTable() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Itimecode> = WindowId::timecode;

}  // namespace zel
