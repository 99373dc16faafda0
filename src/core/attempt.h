#pragma once
// Routines whose design skips a failing statement run each statement through
// attempt(): a step that fails is dropped and the next one runs.

namespace zel {

template <class F>
void attempt(F&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace zel
