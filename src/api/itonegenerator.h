#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Line-up tone generator.
class ItoneGenerator {
public:
    virtual ~ItoneGenerator() = default;
    // The operator has switched the tone on (it may be silenced by stopTone).
    virtual bool activeON() const = 0;
    // Silences the tone; activeON stays.
    virtual void stopTone() = 0;
    // Switches the tone off as ACTIVATE does.
    virtual void stopFromSettings() = 0;
    // Rebuilds the output list from the busses in use.
    virtual void reEnumGen() = 0;
};

template <>
inline constexpr WindowId kWindowOf<ItoneGenerator> = WindowId::toneGenerator;

}  // namespace zel
