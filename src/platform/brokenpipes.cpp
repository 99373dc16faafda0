/*
 * Sets the process-wide action for SIGPIPE to ignore, with an empty signal mask.
 */
#include "platform/brokenpipes.h"

#include <csignal>

namespace zel {

void ignoreBrokenPipes() noexcept {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace zel
