#include "ui/sessionlink.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zel::sessionLink {

namespace {

std::function<void()> onLost;
IceIOErrorHandler previousHandler = nullptr;
bool handlerSet = false;

extern "C" void lostManager(IceConn conn) {
    // The socket stays readable at its end: Qt's notifier on it would call
    // back here for ever. An event counter nobody writes to takes its
    // number, so that nothing reads as ready there again, and a late write
    // of Qt's (its goodbye at the program's end) fails without harm.
    const int fd = IceConnectionNumber(conn);
    if (fd >= 0) {
        const int quiet = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (quiet >= 0) {
            ::dup2(quiet, fd);
            ::close(quiet);
        }
    }
    if (onLost) {
        auto call = std::move(onLost);
        onLost = nullptr;
        call();
    }
}

// Qt's request-to-save handler, and whether the last request ended the session.
SmcSaveYourselfProc qtSaveYourself = nullptr;
std::atomic<int> lastShutdown{-1};
std::atomic<bool> openedHere{false};
// Why the session library's own open could not be found, once a call for it
// did not find it; else empty.
char whyNotFound[256] = {};
std::atomic<bool> notFound{false};

using Open = SmcConn (*)(char*, SmPointer, int, int, unsigned long, SmcCallbacks*, const char*, char**, int, char*);

// The session library's own open, found in that library itself, however it
// came into the process: linked by the executable (a linker that keeps every
// library named) or only by Qt's display plugin, loaded apart from the
// executable's libraries (a linker that drops the libraries the executable
// calls nothing in). A search after the executable (RTLD_NEXT) sees only the
// first. Loaded here if no one has loaded it yet.
Open libraryOpen() {
    static const Open found = [] {
        constexpr const char* kLibrary = "libSM.so.6";
        void* library = ::dlopen(kLibrary, RTLD_LAZY | RTLD_NOLOAD);
        if (!library) library = ::dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
        // The handle's own search starts at the library, never at the
        // executable's wrapper of the same name. The handle stays open.
        const auto open = library ? reinterpret_cast<Open>(::dlsym(library, "SmcOpenConnection")) : nullptr;
        if (!open) {
            const char* error = ::dlerror();
            std::snprintf(whyNotFound, sizeof whyNotFound, "%s", error ? error : kLibrary);
        }
        return open;
    }();
    return found;
}

extern "C" void noteSaveYourself(SmcConn conn, SmPointer data, int saveType, Bool shutdown, int interactStyle,
                                 Bool fast) {
    lastShutdown = shutdown ? 1 : 0;
    if (qtSaveYourself) qtSaveYourself(conn, data, saveType, shutdown, interactStyle, fast);
}

}  // namespace

void handleLostManager(std::function<void()> lost) {
    onLost = std::move(lost);
    if (!handlerSet) previousHandler = IceSetIOErrorHandler(lostManager);
    handlerSet = true;
}

void restoreDefault() {
    if (handlerSet) IceSetIOErrorHandler(previousHandler);
    handlerSet = false;
    onLost = nullptr;
}

bool lastRequestEndsSession() { return lastShutdown.load() != 0; }

bool openedThroughLink() { return openedHere.load(); }

const char* openNotFound() { return notFound.load() ? whyNotFound : nullptr; }

}  // namespace zel::sessionLink

// Qt's display plugin opens the session's connection by this name; the
// program's executable exports it, so the plugin's call comes here and goes
// on to the session library's own with the request-to-save handler wrapped:
// the shutdown flag it carries is what tells a checkpoint from the
// session's end, which Qt does not pass on.
extern "C" __attribute__((visibility("default"))) SmcConn SmcOpenConnection(
    char* networkIds, SmPointer context, int major, int minor, unsigned long mask, SmcCallbacks* callbacks,
    const char* previousId, char** clientIdRet, int errorLength, char* errorStringRet) {
    zel::sessionLink::openedHere = true;
    const auto real = zel::sessionLink::libraryOpen();
    if (!real) {
        zel::sessionLink::notFound = true;
        if (errorStringRet && errorLength > 0) {
            const char why[] = "the session library's own open was not found";
            int n = 0;
            for (; n + 1 < errorLength && why[n]; ++n) errorStringRet[n] = why[n];
            errorStringRet[n] = '\0';
        }
        return nullptr;
    }
    if (callbacks && (mask & SmcSaveYourselfProcMask) && callbacks->save_yourself.callback) {
        zel::sessionLink::qtSaveYourself = callbacks->save_yourself.callback;
        callbacks->save_yourself.callback = zel::sessionLink::noteSaveYourself;
    }
    return real(networkIds, context, major, minor, mask, callbacks, previousId, clientIdRet, errorLength,
                errorStringRet);
}
