#pragma once
#include "api/windowof.h"

namespace zel {

// The Media Files In Show window: lists, prints and copies the show's files.
class Imediafiles {
public:
    virtual ~Imediafiles() = default;
    // Selects the view by cue and rebuilds the list with both totals.
    virtual void refresh_Click() = 0;
    // The copy-only run: build the list, copy, offer the remap, close.
    virtual void justCopy() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Imediafiles> = WindowId::mediafiles;

}  // namespace zel
