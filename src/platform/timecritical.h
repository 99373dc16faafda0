#pragma once
// A time-critical handler (the stream tick, the fade tick, the link
// countdown, MIDI input, ...) holds a TimeCriticalScope for its whole body.
// While one is held on a thread, the Prompter refuses every box and dialog
// asked for on that thread: a box's own loop would hold the handler, and with
// it every other player, sequence and timer, until the operator answers.
// Such a handler posts its box, with the object it acts on as context, so
// the box opens once the handler has returned.

#include <string>

namespace zel {

class TimeCriticalScope {
public:
    // `handler` names the handler in the log ("stream tick"); it must
    // outlive the scope (a string literal).
    explicit TimeCriticalScope(const char* handler) noexcept;
    ~TimeCriticalScope();
    TimeCriticalScope(const TimeCriticalScope&) = delete;
    TimeCriticalScope& operator=(const TimeCriticalScope&) = delete;

    // The innermost handler running on this thread; nullptr outside any.
    static const char* current() noexcept;
    // How many handlers are running on this thread, one inside another.
    static int depth() noexcept;
    // The handlers running on this thread, innermost first:
    // "fade tick, inside the stream tick"; empty outside any.
    static std::string chain();

private:
    const char* handler_;
    TimeCriticalScope* outer_;
};

}  // namespace zel
