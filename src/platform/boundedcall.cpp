/*
 * Keeps work that may never return from holding up the caller or the program's end. finishWithin
 * gives the work its own thread and waits up to the deadline: in time, it joins the thread and
 * passes on any exception; too late, it detaches the thread, which stays counted until its work
 * ends. ExitDeadline works the other way round: its watcher thread ends the process unless the
 * object is destroyed first.
 */
#include "platform/boundedcall.h"

#include "platform/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zel {

namespace {

std::atomic<int> leftRunning{0};

// Shared by both sides through shared_ptr, since a detached thread still uses it after
// finishWithin has returned.
struct Call {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr failure;
};

}  // namespace

// Whatever the work refers to must outlive a late call, as the thread goes on with it after false
// is returned.
bool finishWithin(std::chrono::milliseconds deadline, std::function<void()> work) {
    auto call = std::make_shared<Call>();
    std::thread thread([call, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(call->mutex);
        call->failure = failure;
        // Nobody waits for a late one: its failure is the log's.
        if (failure && call->abandoned) {
            try {
                std::rethrow_exception(failure);
            } catch (...) {
                logSkipped();
            }
        }
        call->done = true;
        if (call->abandoned) leftRunning.fetch_sub(1);
        call->finished.notify_all();
    });
    std::unique_lock lock(call->mutex);
    if (call->finished.wait_for(lock, deadline, [&] { return call->done; })) {
        const std::exception_ptr failure = call->failure;
        lock.unlock();
        thread.join();
        if (failure) std::rethrow_exception(failure);
        return true;
    }
    call->abandoned = true;
    // Counted before the mutex is released: the worker takes the same mutex before it reads
    // abandoned, so its decrement cannot come first.
    leftRunning.fetch_add(1);
    lock.unlock();
    thread.detach();
    return false;
}

int callsLeftRunning() { return leftRunning.load(); }

RunningCall::RunningCall() { leftRunning.fetch_add(1); }
RunningCall::~RunningCall() { leftRunning.fetch_sub(1); }

struct ExitDeadline::Watch {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

ExitDeadline::ExitDeadline(std::chrono::milliseconds deadline, int rc) : watch_(std::make_shared<Watch>()) {
    watch_->thread = std::thread([watch = watch_, deadline, rc] {
        std::unique_lock lock(watch->mutex);
        if (watch->done.wait_for(lock, deadline, [&] { return watch->finished; })) return;
        writeLog("zel.platform", LogLevel::Warning,
                 QStringLiteral("The devices did not close within %1 ms (a server does not answer): the program ends without them")
                     .arg(deadline.count()));
        endProcessNow(rc);
    });
}

ExitDeadline::~ExitDeadline() {
    {
        std::lock_guard lock(watch_->mutex);
        watch_->finished = true;
    }
    watch_->done.notify_all();
    watch_->thread.join();
}

void endProcessNow(int rc) {
    // _Exit runs no destructors or exit handlers and need not flush open streams, hence the flush
    // first.
    std::fflush(nullptr);
    std::_Exit(rc);
}

}  // namespace zel
