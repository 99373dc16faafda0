#pragma once
// Calls into a sound or MIDI server that may hang (a server stopped or stuck
// answers nothing, and its client library waits for as long as it hangs):
// the call runs on a thread of its own while the caller waits for it no
// longer than a deadline. A call that misses it is left to finish whenever
// the server answers, or never; what it uses must be owned by what it
// captures, never borrowed from the caller.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

// True when work finished within the deadline (what it threw is thrown
// here); false when it was left running (what it throws later is logged).
bool finishWithin(std::chrono::milliseconds deadline, std::function<void()> work);

// work's result when it came within the deadline.
template <class T>
std::optional<T> resultWithin(std::chrono::milliseconds deadline, std::function<T()> work) {
    struct Box {
        std::optional<T> value;
    };
    auto box = std::make_shared<Box>();
    if (!finishWithin(deadline, [box, work = std::move(work)] { box->value = work(); })) return std::nullopt;
    return std::move(box->value);
}

// Calls left running since the process started that have not finished yet.
// At its end the process does not wait for them (nor for the library state
// they hold): it ends at once.
int callsLeftRunning();

// Held by a thread that works on for a caller who no longer waits for it (a
// helper that gave its answer and still lets go of what it used, or one
// given up on): it counts among the calls left running while it is held.
class RunningCall {
public:
    RunningCall();
    ~RunningCall();
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;
};

// The program's end: from its making, the process ends with exit code rc
// once deadline has passed, whatever the thread that closes the program's
// devices is waiting for (a server that does not answer a request that has
// no deadline of its own). Its destruction, in time, calls that off.
class ExitDeadline {
public:
    ExitDeadline(std::chrono::milliseconds deadline, int rc);
    ~ExitDeadline();
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;

private:
    struct Watch;
    std::shared_ptr<Watch> watch_;
};

// Ends the process at once with exit code rc, without waiting for calls
// left running or the library state they hold (the servers free the
// clients of a process that ended). The log is written first.
[[noreturn]] void endProcessNow(int rc);

}  // namespace zel
