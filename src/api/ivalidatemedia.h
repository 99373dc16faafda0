#pragma once
#include "api/windowof.h"

namespace zel {

// Show validation: checks every wave and media file of the open show.
class Ivalidatemedia {
public:
    virtual ~Ivalidatemedia() = default;
    // Shows the window modally over the main window; returns once it has
    // closed, whatever the outcome (paths may have been rewritten and
    // entries removed by then).
    virtual void showModal() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Ivalidatemedia> = WindowId::validatemedia;

}  // namespace zel
