#pragma once
#include "api/windowof.h"

namespace zel {

// The cue list's operations that other windows and modules run.
class Iclist {
public:
    virtual ~Iclist() = default;
    // GO: sends the next cue (auto-follow and link timers end here too).
    virtual void cueadvance() = 0;
    // Every module window shows the selected cue.
    virtual void updateModules() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Iclist> = WindowId::clist;

}  // namespace zel
