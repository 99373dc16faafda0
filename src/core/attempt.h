#pragma once
// Routines whose design skips a failing statement run each statement through
// attempt(): a step that fails is dropped and the next one runs.

#include "core/windowid.h"
#include "core/windowregistry.h"

#include <stdexcept>

namespace zel {

template <class F>
void attempt(F&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

// A window's operations (one of the interfaces of core/windowapi.h), loading
// the window on first use; a window without them is a failure of the step.
template <class I>
I& win(WindowId id) {
    I* w = registry().get<I>(id);
    if (!w) throw std::runtime_error("window without the expected operations: " + windowName(id).toStdString());
    return *w;
}

}  // namespace zel
