#include "platform/timecritical.h"

namespace zel {

namespace {

// The innermost scope of this thread; each scope keeps the one it is inside.
thread_local TimeCriticalScope* innermost = nullptr;
thread_local int nesting = 0;

}  // namespace

TimeCriticalScope::TimeCriticalScope(const char* handler) noexcept : handler_(handler), outer_(innermost) {
    innermost = this;
    ++nesting;
}

TimeCriticalScope::~TimeCriticalScope() {
    innermost = outer_;
    --nesting;
}

const char* TimeCriticalScope::current() noexcept { return innermost ? innermost->handler_ : nullptr; }

int TimeCriticalScope::depth() noexcept { return nesting; }

std::string TimeCriticalScope::chain() {
    std::string text;
    for (const TimeCriticalScope* s = innermost; s; s = s->outer_) {
        if (!text.empty()) text += ", inside the ";
        text += s->handler_;
    }
    return text;
}

}  // namespace zel
