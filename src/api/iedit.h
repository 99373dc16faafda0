#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Cue editor.
class IEdit {
public:
    virtual ~IEdit() = default;
    virtual void buildActNames() = 0;
    // Loads the cue editor, hidden, so its first opening is quick.
    virtual void Preload() = 0;
    virtual void updatePC() = 0;
    // Opens the editor for the mode the cue list set in editState().
    virtual void showedit() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IEdit> = WindowId::Edit;

}  // namespace zel
