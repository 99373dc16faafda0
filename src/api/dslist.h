#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// Wave player overview.
class Idslist {
public:
    virtual ~Idslist() = default;
    virtual void updatedslist() = 0;
    virtual void redrawDSlist() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Idslist> = WindowId::dslist;

}  // namespace zel
