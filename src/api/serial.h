/*
 * Abstract serial operations, bound at the end to the serial window's id, so that callers depend
 * on no concrete window class.
 */
#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Serial window.
class Iserial {
public:
    virtual ~Iserial() = default;
    virtual void cueSerial() = 0;
    virtual void updateSerial() = 0;
    // Needs an int16_t variable: a non-const reference takes no literal.
    virtual void killcue(int16_t& group) = 0;
    virtual void deleteQEvent(int row, int16_t& cue) = 0;
    virtual void openSerial() = 0;
    virtual void closeSerial() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Iserial> = WindowId::serial;

}  // namespace zel
