#pragma once
// Calls between subsystems: win<IDSplayer>().cuePlay(cue). The interface names
// its window (api/windowof.h); the registry hands out the object carrying
// its operations: the registered component, else the window, loaded on
// first use. An object that does not implement the interface throws
// WindowMismatch, so a step that calls it fails instead of reaching null.

#include "api/idsplayer.h"
#include "core/windowregistry.h"

namespace zel {

template <class I>
I& win() {
    static_assert(kWindowOf<I> != WindowId::Count, "bind the interface to its window with kWindowOf in its api header");
    return registry().operations<I>(kWindowOf<I>);
}

}  // namespace zel
