#include "platform/realtime.h"

#include <cstring>
#include <pthread.h>
#include <sched.h>

namespace zel {

int runRealTime(int priority) noexcept {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param);
}

QString realTimeRefusal(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace zel
