#pragma once
// Binds an interface to the window (or module) whose operations it holds.
// Each api header specialises the trait next to its interface:
//   template <> inline constexpr WindowId kWindowOf<IDSplayer> = WindowId::DSplayer;
// and callers reach the operations with win<IDSplayer>() (core/win.h).

#include "api/windowid.h"

namespace zel {

// WindowId::Count: the interface is bound to no window.
template <class I>
inline constexpr WindowId kWindowOf = WindowId::Count;

}  // namespace zel
