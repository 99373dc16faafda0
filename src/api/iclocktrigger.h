/*
 * Lets callers refresh the clock trigger window without its class; kWindowOf ties interface to
 * window.
 */
#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

class IclockTrigger {
public:
    virtual ~IclockTrigger() = default;
    virtual void updateFromArray() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IclockTrigger> = WindowId::clockTrigger;

}  // namespace zel
