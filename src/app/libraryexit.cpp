// The executable's own exit(). A library that gives up on the process ends it
// by this call: Qt's X11 display plugin does once the display's connection
// is lost, whatever it says first and whether or not its words are shown.
// The executable exports it, so such a call comes here first: the unsaved
// edits are kept while all of the program still stands, and the C library's
// exit() then runs the process's exit handlers and destructors as it would
// have. (A handler registered with atexit() runs after destructors of
// objects made later, which the copy may need.)
#include "ui/sessionend.h"

#include <cstdlib>
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) void exit(int status) noexcept {
    zel::SessionEnd::endingByExit(status, __builtin_return_address(0));
    using Exit = void (*)(int);
    static const auto libraryExit = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
    if (libraryExit) libraryExit(status);
    std::_Exit(status);
}
