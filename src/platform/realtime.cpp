#include "platform/realtime.h"

#include <cerrno>
#include <cstring>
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
    return ::prctl(PR_SET_TIMERSLACK, nanoseconds, 0, 0, 0) == 0 ? 0 : errno;
}

QString realTimeRefusal(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace zel
