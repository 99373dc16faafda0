/*
 * Reads the platform's steady clock for measuring time and Qt's local date and time for the wall
 * clock.
 */
#include "platform/clock.h"

namespace zel {

Clock::~Clock() = default;

std::chrono::nanoseconds SteadyClock::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

QDateTime SteadyClock::wallTime() const { return QDateTime::currentDateTime(); }

}  // namespace zel
