/*
 * Thin calls into the kernel and glibc; the two requests for the calling thread give 0 or an error
 * number, which realTimeRefusal turns into text.
 */
#include "platform/realtime.h"

#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <sys/prctl.h>
#include <pthread.h>
#include <sched.h>

namespace zel {

int runRealTime(int priority) noexcept {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param);
}

int lowerTimerSlack(unsigned long nanoseconds) noexcept {
    // prctl fails with -1 and leaves the reason in errno, whereas pthread_setschedparam returns
    // the error number itself.
    return ::prctl(PR_SET_TIMERSLACK, nanoseconds, 0, 0, 0) == 0 ? 0 : errno;
}

bool keepFreedMemory() noexcept {
    // Setting either fixes both, ending glibc's own adjustment of them.
    return mallopt(M_MMAP_THRESHOLD, 16 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
}

QString realTimeRefusal(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace zel
