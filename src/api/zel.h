#pragma once
#include "api/windowof.h"

namespace zel {

// The main window's operations that other windows run.
class IZel {
public:
    virtual ~IZel() = default;
    // File > Save As; false when the show was not saved.
    virtual bool mnuSaveas_Click() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IZel> = WindowId::Zel;

}  // namespace zel
