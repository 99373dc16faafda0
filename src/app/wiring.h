#pragma once

namespace zel {

// Registers the real class of every window that is built; the rest stay stubs.
void registerWindows();

}  // namespace zel
