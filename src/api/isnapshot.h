#pragma once
#include "api/windowof.h"

namespace zel {

// The WavPlayer Snapshot List.
class Isnapshot {
public:
    virtual ~Isnapshot() = default;
    // Captures the players into the snapshot in memory and shows it.
    virtual void takeSnapShot() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Isnapshot> = WindowId::snapshot;

}  // namespace zel
