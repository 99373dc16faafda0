#pragma once
#include "api/windowof.h"

#include <QString>

namespace zel {

// The cue list's operations that other windows and modules run.
class Iclist {
public:
    virtual ~Iclist() = default;
    // GO: sends the next cue (auto-follow and link timers end here too).
    virtual void cueadvance() = 0;
    // Every module window shows the selected cue.
    virtual void updateModules() = 0;
    // Rebuilds every row from the running order.
    virtual void UpdateCuelist() = 0;
    // The description column's text of row `row` (1-based); empty when the
    // list has no such row.
    virtual QString rowDescription(int row) = 0;
};

template <>
inline constexpr WindowId kWindowOf<Iclist> = WindowId::clist;

}  // namespace zel
