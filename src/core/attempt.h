#pragma once
// Routines whose design skips a failing statement run each statement through
// attempt(): a step that fails is dropped and the next one runs. The skip is
// recorded in the log with the step's source line and the exception's text.

#include "platform/log.h"

#include <concepts>
#include <source_location>

namespace zel {

// Runs step; when it throws, records the skip and then runs onFailure (the
// box that tells the operator). A failure of onFailure goes to the caller.
template <std::invocable F, std::invocable G>
void attempt(F&& step, G&& onFailure, std::source_location where = std::source_location::current()) {
    bool failed = false;
    try {
        step();
    } catch (...) {
        logSkipped(where);
        failed = true;
    }
    if (failed) onFailure();
}

template <std::invocable F>
void attempt(F&& step, std::source_location where = std::source_location::current()) noexcept {
    attempt(std::forward<F>(step), [] {}, where);
}

}  // namespace zel
