#pragma once
#include "api/windowof.h"

namespace zel {

// The splash window the program start puts in front of the main window.
class Isplash {
public:
    virtual ~Isplash() = default;
    // Arms the first of its two timed stages: the last step of the start.
    virtual void arm() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Isplash> = WindowId::splash;

}  // namespace zel
